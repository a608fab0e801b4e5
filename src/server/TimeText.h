#pragma once

#include <QString>
#include <QtGlobal>

// A time as the C library's "%c" writes it in the C locale, in local time:
// "05/09/26 08:01:19" (month/day/two-digit year, then the time).
QString FormatCLocaleTime(qint64 nSecondsSince1970);
