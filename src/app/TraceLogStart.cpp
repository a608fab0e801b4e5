/*
 * Sets the log's level before opening its file; level 0 counts as success, so callers report no
 * error for a log switched off.
 */
#include "app/TraceLogStart.h"

#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "foundation/LogFile.h"

using namespace Qt::StringLiterals;

bool OpenTraceLog(CLogFile& log, const CAppSettings& settings)
{
    const int nLogLevel = settings.GetInt(u"Settings", u"LogLevel");
    if (nLogLevel == 0)
        return true;
    log.SetLogLevel(nLogLevel);
    return log.Open(GetAppDirectory() + u"ftptrace.log"_s);
}
