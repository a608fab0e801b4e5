/*
 * Decides whether a client address matches an entry of the filter list, and reduces IPv6 entries
 * to one spelling so that they can be compared. An entry is first cut into a low and a high end.
 * The low end then picks the rules: an IPv6 address or prefix becomes a span of 16-byte addresses
 * compared as numbers, while other text goes to the wildcard match or to a comparison of
 * zero-padded text. The IPv6 test has to come first, because the text rules accept any string. No
 * state is kept between calls.
 */
#include "accounts/IpFilterEntry.h"

#include "foundation/NetAddress.h"
#include "foundation/StringHelpers.h"

#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

constexpr QStringView kRangeSeparators = u"|,;- ";

qsizetype FindRangeSeparator(const QString& entry)
{
    const auto found = std::find_if(entry.cbegin(), entry.cend(),
                                    [](QChar c) { return kRangeSeparators.contains(c); });
    return found == entry.cend() ? -1 : found - entry.cbegin();
}

// The leading ASCII digits of one dotted part, 0 when there are none ("7x"
// reads 7). A run of digits too long for an int stops growing at INT_MAX
// instead of overflowing.
int LeadingNumber(QStringView part)
{
    qint64 value = 0;
    for (const QChar c : part) {
        if (c < u'0' || c > u'9')
            break;
        // The value is at most INT_MAX before each step, so ten times it plus a digit still fits
        // the 64-bit type.
        value = std::min<qint64>(value * 10 + (c.unicode() - u'0'), INT_MAX);
    }
    return static_cast<int>(value);
}

QString NormaliseForRange(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return text;
    return QString::asprintf("%03d%03d%03d%03d", LeadingNumber(parts[0]), LeadingNumber(parts[1]),
                             LeadingNumber(parts[2]), LeadingNumber(parts[3]));
}

// The addresses of an IPv6 entry, first to last; first above last covers
// nothing.
struct IPv6Span
{
    IPv6Bytes first;
    IPv6Bytes last;
};

IPv6Span EmptySpan()
{
    // The last address stays all zeros while the first becomes all ones, so no address can lie
    // between them.
    IPv6Span span{};
    span.first.fill(0xFF);
    return span;
}

struct IPv6Prefix
{
    IPv6Bytes address;
    int nLength;
};

// "address/length", the length being 0 to 128 in decimal digits.
std::optional<IPv6Prefix> ParseIPv6Prefix(QStringView text)
{
    constexpr int kBits = 128;
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    const QStringView lengthText = text.mid(slash + 1);
    // The limit of three digits keeps toInt from overflowing; signs, spaces and an empty length
    // are refused as well.
    const bool bDigits = !lengthText.isEmpty() && lengthText.size() <= 3
        && std::all_of(lengthText.begin(), lengthText.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // A malformed length becomes 129, which the range check below rejects together with lengths
    // such as 200.
    const int nLength = bDigits ? lengthText.toInt() : kBits + 1;
    const std::optional<IPv6Bytes> address = ParseIPv6Address(text.left(slash));
    if (!address || nLength > kBits)
        return std::nullopt;
    return IPv6Prefix{*address, nLength};
}

IPv6Span PrefixSpan(const IPv6Prefix& prefix)
{
    IPv6Span span{prefix.address, prefix.address};
    // Each bit past the prefix is cleared in the first address and set in the last. For fe80::/10
    // the second byte runs from 0x80 to 0xBF and the later bytes from 0x00 to 0xFF; a length of
    // 128 skips the loop and leaves a single address.
    for (int nBit = prefix.nLength; nBit < 128; ++nBit) {
        const auto mask = quint8(0x80 >> (nBit % 8));
        span.first[nBit / 8] &= quint8(~mask);
        span.last[nBit / 8] |= mask;
    }
    return span;
}

QString PrefixText(const IPv6Prefix& prefix)
{
    return IPv6AddressText(prefix.address) + u'/' + QString::number(prefix.nLength);
}

// The span of an IPv6 entry; nothing for an entry of the IPv4 rules.
std::optional<IPv6Span> IPv6EntrySpan(const QString& entry)
{
    const auto [low, high] = SplitIPEntry(entry);
    if (!low.contains(u':')) // every IPv4 entry leaves here
        return std::nullopt;
    if (const std::optional<IPv6Prefix> prefix = ParseIPv6Prefix(low))
        return PrefixSpan(*prefix);
    const std::optional<IPv6Bytes> first = ParseIPv6Address(low);
    if (!first)
        return std::nullopt;
    const std::optional<IPv6Bytes> last = ParseIPv6Address(high);
    // A bad high end gives an empty span rather than no span, since no span would send the entry
    // on to the text rules.
    return last ? IPv6Span{*first, *last} : EmptySpan();
}

} // namespace

bool IsIPRangeEntry(const QString& entry)
{
    return FindRangeSeparator(entry) >= 0;
}

std::pair<QString, QString> SplitIPEntry(const QString& entry)
{
    const qsizetype separator = FindRangeSeparator(entry);
    if (separator < 0)
        return {entry, entry};
    return {entry.left(separator), entry.mid(separator + 1)};
}

bool HasEntryWithLowEnd(const QStringList& entries, QStringView address)
{
    const std::optional<IPv6Bytes> ipv6 = ParseIPv6Address(address);
    return std::any_of(entries.cbegin(), entries.cend(), [address, &ipv6](const QString& entry) {
        const QString low = SplitIPEntry(entry).first;
        // Without the check of ipv6, two failed parses would compare equal, and any IPv4 entry
        // would count as listing any IPv4 address.
        return low.compare(address, Qt::CaseInsensitive) == 0 || (ipv6 && ParseIPv6Address(low) == ipv6);
    });
}

bool IsIPEntryMatch(const QString& entry, const QString& address)
{
    if (const std::optional<IPv6Span> span = IPv6EntrySpan(entry)) {
        const std::optional<IPv6Bytes> ipv6 = ParseIPv6Address(address);
        return ipv6 && span->first <= *ipv6 && *ipv6 <= span->last;
    }
    // As text an IPv6 address would fall inside wide IPv4 ranges and match
    // "*.*.*.*".
    if (IsIPv6AddressText(address))
        return false;
    const auto [low, high] = SplitIPEntry(entry);
    if (low.contains(u'*'))
        return MatchDottedPattern(address, low);
    return IsIPInRange(low, high, address);
}

bool IsIPInRange(const QString& low, const QString& high, const QString& address)
{
    // An empty end ("-10.0.0.9") would compare below every address and open
    // the range to the whole lower address space; a malformed entry must
    // match nothing instead.
    if (low.isEmpty() || high.isEmpty())
        return false;
    const QString normalisedAddress = NormaliseForRange(address);
    return NormaliseForRange(low) <= normalisedAddress && normalisedAddress <= NormaliseForRange(high);
}

bool IsValidIPEntry(QStringView entry)
{
    return IsTrimmedSingleLine(entry);
}

std::optional<std::pair<QString, QString>> CanonicalIPv6Entry(const QString& text)
{
    const auto [low, high] = SplitIPEntry(text);
    if (const std::optional<IPv6Prefix> prefix = ParseIPv6Prefix(low)) {
        const std::optional<IPv6Prefix> highPrefix = ParseIPv6Prefix(high);
        // A lone prefix arrives here as both ends and passes. Comparing the rewritten texts lets
        // the two ends differ in spelling but not in address or length.
        if (!highPrefix || PrefixText(*highPrefix) != PrefixText(*prefix))
            return std::nullopt;
        return std::pair{PrefixText(*prefix), PrefixText(*prefix)};
    }
    const std::optional<IPv6Bytes> first = ParseIPv6Address(low);
    const std::optional<IPv6Bytes> last = ParseIPv6Address(high);
    if (!first || !last || *last < *first)
        return std::nullopt;
    return std::pair{IPv6AddressText(*first), IPv6AddressText(*last)};
}

bool IsSameIPEntry(const QString& first, const QString& second)
{
    if (first == second)
        return true;
    const auto canonical = CanonicalIPv6Entry(first);
    // Two entries that are not IPv6 both give an empty result, and those compare equal, so the
    // first must hold a value before the comparison counts.
    return canonical && canonical == CanonicalIPv6Entry(second);
}
