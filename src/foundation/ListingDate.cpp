#include "foundation/ListingDate.h"

#include <algorithm>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 SECONDS_PER_DAY = 86400;
constexpr qint64 MAX_RECENT_DAYS = 350;
// A time this little ahead still counts as now: a file changed while the
// listing is built, or on a disk whose clock runs slightly ahead.
constexpr qint64 FUTURE_GRACE_SECONDS = 3600;

// Whether a time `nAgeSeconds` before now is shown with its hour rather
// than its year. A time in the future shows its year, as ls has it, so a
// file dated next June is not taken for one changed last June.
bool IsRecent(qint64 nAgeSeconds)
{
    return nAgeSeconds >= -FUTURE_GRACE_SECONDS && nAgeSeconds / SECONDS_PER_DAY <= MAX_RECENT_DAYS;
}

QString MonthAbbreviation(int month)
{
    static const QString names[12] = {u"Jan"_s, u"Feb"_s, u"Mar"_s, u"Apr"_s, u"May"_s, u"Jun"_s,
                                      u"Jul"_s, u"Aug"_s, u"Sep"_s, u"Oct"_s, u"Nov"_s, u"Dec"_s};
    return names[month - 1];
}

QString TwoDigits(int value)
{
    return u"%1"_s.arg(value, 2, 10, QChar(u'0'));
}

} // namespace

QString FormatListingDate(const QDateTime& fileTime, bool utc, const QDateTime& now)
{
    const QDateTime shown = utc ? fileTime.toUTC() : fileTime.toLocalTime();
    const QDate date = shown.date();
    const QString monthAndDay = MonthAbbreviation(date.month()) + u' ' + TwoDigits(date.day());
    if (IsRecent(fileTime.secsTo(now))) {
        const QTime time = shown.time();
        return u" %1 %2:%3 "_s.arg(monthAndDay, TwoDigits(time.hour()), TwoDigits(time.minute()));
    }
    return u" %1 %2 "_s.arg(monthAndDay, QString::number(date.year()));
}

QString FormatListingDate(const QFileInfo& entry, bool utc)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime changed = entry.lastModified();
    return FormatListingDate(changed.isValid() ? changed : now, utc, now);
}

namespace {

// 2037-12-31 23:59:59 UTC. Before 1970 and after 2037 QDateTime has had rules
// of its own (standard time only, a year moved into range), so it converts
// such times itself.
constexpr qint64 LAST_SYSTEM_CONVERTED_SECOND = 2145916799;

// Expects 0 to 99; 7 gives "07". Returns the position after the digits.
char* WriteTwoDigits(char* pOut, int nValue)
{
    *pOut++ = char('0' + nValue / 10);
    *pOut++ = char('0' + nValue % 10);
    return pOut;
}

} // namespace

CListingDateFormatter::CListingDateFormatter(bool utc)
    : m_bUtc(utc)
    , m_Now(QDateTime::currentDateTime())
    , m_nNowMs(m_Now.toMSecsSinceEpoch())
{
    // localtime_r is not required to read the zone settings itself, so they are loaded here.
    if (!utc)
        tzset(); // a changed zone shows from the next listing on
}

void CListingDateFormatter::Append(qint64 nTimeMs, QByteArray& out)
{
    const bool bRecent = IsRecent((m_nNowMs - nTimeMs) / 1000);
    const qint64 nSecond = nTimeMs >= 0 ? nTimeMs / 1000 : -1;
    if (nSecond < 0 || nSecond > LAST_SYSTEM_CONVERTED_SECOND) {
        out += FormatListingDate(QDateTime::fromMSecsSinceEpoch(nTimeMs), m_bUtc, m_Now).toLatin1();
        return;
    }
    if (nSecond != m_nFieldSecond || bRecent != m_bFieldRecent)
        Format(nSecond, bRecent);
    out.append(m_szField, m_nFieldLength);
}

void CListingDateFormatter::Format(qint64 nSecond, bool bRecent)
{
    static constexpr char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t nTime = time_t(nSecond);
    std::tm shown{};
    if (m_bUtc)
        gmtime_r(&nTime, &shown);
    else
        localtime_r(&nTime, &shown);
    char* pOut = m_szField;
    *pOut++ = ' ';
    pOut = std::copy_n(months[shown.tm_mon], 3, pOut);
    *pOut++ = ' ';
    pOut = WriteTwoDigits(pOut, shown.tm_mday);
    *pOut++ = ' ';
    if (bRecent) {
        pOut = WriteTwoDigits(pOut, shown.tm_hour);
        *pOut++ = ':';
        pOut = WriteTwoDigits(pOut, shown.tm_min);
    } else {
        // tm_year counts from 1900: 125 becomes 2025, written as 20 and 25.
        const int nYear = shown.tm_year + 1900;
        pOut = WriteTwoDigits(pOut, nYear / 100);
        pOut = WriteTwoDigits(pOut, nYear % 100);
    }
    *pOut++ = ' ';
    // 14 characters with a clock time, 13 with a year; the buffer has no terminating NUL, so
    // Append relies on this length.
    m_nFieldLength = int(pOut - m_szField);
    m_nFieldSecond = nSecond;
    m_bFieldRecent = bRecent;
}
