#include "server/TimeText.h"

#include <ctime>

QString FormatCLocaleTime(qint64 nSecondsSince1970)
{
    // localtime_r reads the zone once per process; QDateTime asks the C
    // library to read it again at every call, which cost a file system
    // lookup per transfer record.
    const std::time_t time = static_cast<std::time_t>(nSecondsSince1970);
    std::tm local{};
    if (!localtime_r(&time, &local))
        return {};
    char text[32];
    // Numeric fields only, so no locale takes part.
    const size_t nLength = std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &local);
    return QString::fromLatin1(text, qsizetype(nLength));
}
