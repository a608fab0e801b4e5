#include "server/FTPServer.h"

#include "foundation/AppDirectory.h"
#include "server/TransferRecord.h"

#include <QDateTime>
#include <QFile>

using namespace Qt::StringLiterals;

QString CFTPServer::ReportsFilePath()
{
    return GetAppDirectory() + u"reports.xml"_s;
}

bool CFTPServer::DeleteReportsFile()
{
    return QFile::remove(ReportsFilePath());
}

QString CFTPServer::EventsFilePath()
{
    return GetAppDirectory() + u"events.xml"_s;
}

void CFTPServer::ReloadEventActions()
{
    m_EventActions.Reload(EventsFilePath());
}

void CFTPServer::FireEvent(const QString& strEvent, const QString& strUser, const QString& strAddress,
                           const QString& strFullName)
{
    m_EventActions.Fire(strEvent, strUser, strAddress, strFullName);
}

// A record that cannot be written is lost without a word; counters and
// events do not depend on it.
void CFTPServer::WriteTransferRecord(int nCode, const QString& strUser, const QString& strAddress,
                                     const QString& strPath)
{
    if (!m_bEnableStatistics)
        return;
    const std::optional<CTransferRecord> record =
        MakeTransferRecord(nCode, strUser, strAddress, strPath, QDateTime::currentSecsSinceEpoch());
    if (record)
        AppendTransferRecord(ReportsFilePath(), *record);
}
