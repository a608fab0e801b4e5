#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// How one entry of the IP filter list matches a client address. An entry is a
// single address ("a.b.c.d"), a range (low and high end joined by the first of
// the separators "|,;- "), or a dotted wildcard pattern such as "10.*.*.*".
// Malformed entries never fail; they compare as text and match little or
// nothing.
//
// An entry whose low end is an IPv6 address or prefix is an IPv6 entry: one
// address ("2001:db8::1"), a range ("2001:db8::1-2001:db8::ff", with the same
// separators; ":" is none of them) or a prefix ("2001:db8::/32", whose high
// end, if any, is not looked at). It compares numerically, so every spelling
// of an address is that address, and it matches IPv6 addresses only; every
// other entry matches IPv4 addresses only, by the rules above. An IPv6 entry
// whose high end is not an IPv6 address matches nothing.

// True when the entry holds a range separator; the file stores such an entry
// as IPRANGE, any other as IPADDRESS.
bool IsIPRangeEntry(const QString& entry);

// The low and the high end of an entry: the texts before and after its first
// range separator; an entry without one is both ends.
std::pair<QString, QString> SplitIPEntry(const QString& entry);

// True when some entry's low end is `address` itself, compared without
// regard to case, or for IPv6 as a number. An entry that only covers the
// address (a range around it, a pattern, 10.0.0.10 for 10.0.0.1) does not
// count: this is how the security page and the automatic block after failed
// logins decide that an address is listed already.
bool HasEntryWithLowEnd(const QStringList& entries, QStringView address);

// True when `address` matches `entry`: an IPv6 entry as described above; a
// low end containing "*" is matched as a dotted wildcard pattern (the high
// end is then ignored); anything else is the range test below, a single
// address being a range of one.
bool IsIPEntryMatch(const QString& entry, const QString& address);

// True when `address` lies between `low` and `high` inclusive. Each text of
// four dotted parts is compared as its parts printed "%03d%03d%03d%03d", so
// 10.0.0.1 and 010.000.000.001 are the same address and numeric order holds;
// other texts compare unchanged, in plain character order. A range whose low
// end lies above its high end contains nothing.
bool IsIPInRange(const QString& low, const QString& high, const QString& address);

// True for an entry the list may take: no control character and no white
// space at either end, so that it reads back from iplist.xml exactly as
// written and matches the same addresses after a restart.
bool IsValidIPEntry(QStringView entry);

// An IPv6 entry as an operator types it (an address, a prefix, or a range of
// two addresses with one of the separators; a prefix may also be written
// twice, as the security page stores it), spelt the way the socket layer
// writes addresses: its low and its high end, the high end being the low end
// for an address or a prefix. Nothing when the text is not such an entry,
// including a range whose low end lies above its high end and a prefix
// length outside 0 to 128.
std::optional<std::pair<QString, QString>> CanonicalIPv6Entry(const QString& text);

// True when the two texts are the same entry: equal, or two IPv6 entries
// that CanonicalIPv6Entry spells alike ("2001:DB8::1" and "2001:db8:0::1
// 2001:db8::1"). SITE ADDIP and DELIP find the entry they replace or remove
// with it.
bool IsSameIPEntry(const QString& first, const QString& second);
