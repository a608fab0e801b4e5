#pragma once

#include <QString>

// How one entry of the IP filter list matches a client address. An entry is a
// single address ("a.b.c.d"), a range (low and high end joined by the first of
// the separators "|,;- "), or a dotted wildcard pattern such as "10.*.*.*".
// Malformed entries never fail; they compare as text and match little or
// nothing.

// True when the entry holds a range separator; the file stores such an entry
// as IPRANGE, any other as IPADDRESS.
bool IsIPRangeEntry(const QString& entry);

// True when `address` matches `entry`: a low end containing "*" is matched as
// a dotted wildcard pattern (the high end is then ignored); anything else is
// the range test below, a single address being a range of one.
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
