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
    return std::any_of(entries.cbegin(), entries.cend(), [address](const QString& entry) {
        return SplitIPEntry(entry).first.compare(address, Qt::CaseInsensitive) == 0;
    });
}

bool IsIPEntryMatch(const QString& entry, const QString& address)
{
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
