#pragma once

#include <QString>

// The local wall-clock time of now, for time stamps written many thousand
// times a second (trace lines). The C library reads the time zone once per
// process here; QDateTime asks it to look at the zone files again at every
// conversion, which cost more than the rest of writing a trace line.
struct CLocalTime
{
    int nYear = 0;
    int nMonth = 0; // 1-12
    int nDay = 0;   // 1-31
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
    int nMillisecond = 0;
};

CLocalTime LocalTimeNow();
// "14/12/2026 ": day, month and year, and a space.
QString DayStamp(const CLocalTime& time);
// "22:45:21.123 ": the time to the millisecond, and a space.
QString ClockStamp(const CLocalTime& time);
