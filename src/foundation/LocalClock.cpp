/*
 * Takes one reading of the system clock, splits it into local calendar fields and formats those as
 * stamps.
 */
#include "foundation/LocalClock.h"

#include <ctime>

CLocalTime LocalTimeNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    // The C library counts years from 1900 and months from 0. Nanoseconds are cut, not rounded:
    // 987,654,321 gives 987.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,         local.tm_hour,
            local.tm_min,         local.tm_sec,     int(now.tv_nsec / 1'000'000)};
}

QString DayStamp(const CLocalTime& time)
{
    return QString::asprintf("%02d/%02d/%02d ", time.nDay, time.nMonth, time.nYear);
}

QString ClockStamp(const CLocalTime& time)
{
    return QString::asprintf("%02d:%02d:%02d.%03d ", time.nHour, time.nMinute, time.nSecond,
                             time.nMillisecond);
}
