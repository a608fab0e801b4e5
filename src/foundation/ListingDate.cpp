#include "foundation/ListingDate.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 SECONDS_PER_DAY = 86400;
constexpr qint64 MAX_RECENT_DAYS = 350;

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
    // Integer division truncates toward zero, so a time in the future has a
    // negative or zero age and counts as recent.
    const qint64 ageInDays = fileTime.secsTo(now) / SECONDS_PER_DAY;
    const QDateTime shown = utc ? fileTime.toUTC() : fileTime.toLocalTime();
    const QDate date = shown.date();
    const QString monthAndDay = MonthAbbreviation(date.month()) + u' ' + TwoDigits(date.day());
    if (ageInDays <= MAX_RECENT_DAYS) {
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
