/*
 * Maps event numbers to their names and back through one table, where the index is the number.
 */
#include "server/EventNames.h"

#include <array>

namespace {

// Must follow the order of the EVENT_ constants: entry 4 has to be the name of EVENT_FILE_DELETED,
// or both lookups go wrong.
constexpr std::array<QStringView, EVENT_COUNT> kNames = {
    u"DOWNLOAD_OK",
    u"UPLOAD_OK",
    u"DOWNLOAD_FAILED",
    u"UPLOAD_FAILED",
    u"FILE_DELETED",
    u"FILE_RENAMED",
    u"DIRECTORY_CREATED",
    u"DIRECTORY_DELETED",
    u"CLIENT_CONNECTED",
    u"CLIENT_DISCONNECTED",
    u"USER_LOGGEDIN",
    u"CONNECTION_LIMIT_REACHED",
    u"CONNECTIONPERIP_LIMIT_REACHED",
};

} // namespace

QString EventName(int nEvent)
{
    return nEvent >= 0 && nEvent < EVENT_COUNT ? kNames[nEvent].toString() : QString();
}

int FindEvent(const QString& name)
{
    for (int nEvent = 0; nEvent < EVENT_COUNT; ++nEvent) {
        if (kNames[nEvent].compare(name, Qt::CaseInsensitive) == 0)
            return nEvent;
    }
    return -1;
}
