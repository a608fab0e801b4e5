/*
 * Checks and converts IP addresses held as text, and finds this machine's own IPv4 address. The
 * IPv6 helpers all go through one parser, so they agree on what counts as an address. The local
 * lookup is a chain: host name, resolver, then the first result that the dotted patterns do not
 * class as private. Nothing is cached, so each lookup asks the resolver again and may block.
 */
#include "foundation/NetAddress.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <memory>

using namespace Qt::StringLiterals;

bool MatchDottedPattern(const QString& address, const QString& pattern)
{
    const QStringList addressParts = address.split(u'.');
    const QStringList patternParts = pattern.split(u'.');
    for (qsizetype i = 0; i < addressParts.size(); ++i) {
        if (i >= patternParts.size())
            return false;
        const QString& wanted = patternParts.at(i);
        if (wanted != u"*"_s && wanted != addressParts.at(i))
            return false;
    }
    return true;
}

std::optional<IPv6Bytes> ParseIPv6Address(QStringView text)
{
    // Every spelling of an IPv6 address holds a colon, so a dotted IPv4 text
    // is turned away before the conversion; a NUL would end the text early
    // for inet_pton and let what follows it pass unread.
    if (!text.contains(u':') || text.contains(QChar(0)))
        return std::nullopt;
    IPv6Bytes address{};
    // inet_pton returns 0 for malformed text and -1 for an unsupported family, so only 1 means the
    // bytes were filled.
    if (inet_pton(AF_INET6, text.toLatin1().constData(), address.data()) != 1)
        return std::nullopt;
    return address;
}

QString IPv6AddressText(const IPv6Bytes& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, address.data(), text, sizeof text);
    return QString::fromLatin1(text);
}

// Gives different spellings one text, so they can be compared as strings: "2001:DB8:0:0:0:0:0:1"
// becomes "2001:db8::1".
std::optional<QString> CanonicalIPv6Text(QStringView text)
{
    const std::optional<IPv6Bytes> address = ParseIPv6Address(text);
    return address ? std::optional<QString>(IPv6AddressText(*address)) : std::nullopt;
}

bool IsIPv6AddressText(QStringView text)
{
    return ParseIPv6Address(text).has_value();
}

bool IsPrivateAddress(const QString& address)
{
    // Empty text counts as private, so FirstPublicAddress never returns it as a find.
    if (address.isEmpty() || address.compare(u"127.0.0.1"_s, Qt::CaseInsensitive) == 0)
        return true;
    static const QString privateNetworks[] = {u"10.*.*.*"_s, u"172.*.*.*"_s, u"192.168.*.*"_s,
                                              u"169.254.*.*"_s};
    for (const QString& network : privateNetworks) {
        if (MatchDottedPattern(address, network))
            return true;
    }
    return false;
}

QStringList ResolveIPv4Addresses(const QString& hostName)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName.toUtf8().constData(), nullptr, &hints, &found) != 0)
        return {};
    // Frees the whole list on return; the texts are copied out before that.
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);

    QStringList addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        // The cast holds because the hints ask for AF_INET only.
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) != nullptr)
            addresses.append(QString::fromLatin1(text));
    }
    return addresses;
}

QString FirstPublicAddress(const QStringList& addresses)
{
    for (const QString& candidate : addresses) {
        if (!IsPrivateAddress(candidate))
            return candidate;
    }
    return {};
}

QStringList LocalIPv4Addresses()
{
    char hostName[HOST_NAME_MAX + 1] = {};
    // The size passed leaves out the last zeroed byte, so even a cut-off name stays terminated.
    if (gethostname(hostName, sizeof hostName - 1) != 0)
        return {};
    return ResolveIPv4Addresses(QString::fromLocal8Bit(hostName));
}

bool GetLocalIPAddress(QString& address)
{
    // Overwrites the caller's text even on failure, leaving it empty.
    address = FirstPublicAddress(LocalIPv4Addresses());
    return !address.isEmpty();
}
