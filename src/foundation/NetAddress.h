#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The dotted wildcard rule of the IP filter: `address` and `pattern` are cut
// at "."; every part of the address must equal the pattern's part of the same
// number exactly, or that pattern part must be exactly "*". A pattern part
// that is missing matches nothing, and pattern parts beyond the address's are
// not looked at. So "192.168.*.*" matches every 192.168.x.y, while
// "192.168.*" and "*" match no four-part address.
bool MatchDottedPattern(const QString& address, const QString& pattern);

// The 16 bytes of an IPv6 address, most significant first, so that their
// order as arrays is the addresses' numeric order.
using IPv6Bytes = std::array<quint8, 16>;

// An IPv6 address in any spelling inet_pton takes ("2001:DB8:0::1",
// "2001:db8::1", "::ffff:10.0.0.1"); nothing for every other text, dotted
// IPv4 included.
std::optional<IPv6Bytes> ParseIPv6Address(QStringView text);

// The text the socket layer gives for the address: compressed and lower
// case, as inet_ntop writes it ("2001:db8::1").
QString IPv6AddressText(const IPv6Bytes& address);

// Any spelling of an IPv6 address in the form IPv6AddressText gives;
// nothing for every other text.
std::optional<QString> CanonicalIPv6Text(QStringView text);

// True for an address text of the IPv6 family. The socket layer writes IPv4
// clients dotted (mapped ones too), so for its texts this tells an IPv6
// client from an IPv4 one.
bool IsIPv6AddressText(QStringView text);

// True for addresses that other machines on the Internet cannot reach us at:
// the empty text, 127.0.0.1, and the networks 10.*.*.*, 172.*.*.* (the whole
// of 172, not only 172.16 to 172.31), 192.168.*.* and 169.254.*.*.
bool IsPrivateAddress(const QString& address);

// The IPv4 addresses of `hostName` in the order the resolver gives them;
// empty when it cannot be resolved.
QStringList ResolveIPv4Addresses(const QString& hostName);

// The IPv4 addresses of this machine's host name, as the resolver orders
// them; empty when it cannot be resolved.
QStringList LocalIPv4Addresses();

// The first of `addresses` that is not private; empty when there is none.
QString FirstPublicAddress(const QStringList& addresses);

// The first non-private IPv4 address of this machine's host name, as the
// resolver orders them. Sets `address` to it and returns true, or empties
// `address` and returns false when the host has no such address.
bool GetLocalIPAddress(QString& address);
