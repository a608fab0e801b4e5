/*
 * Queues transfer records in memory and appends them to the report file in batches, and passes
 * events on to the actions loaded from the events file. The pending list has no lock, so queueing
 * and flushing belong on one thread.
 */
#include "server/FTPServer.h"

#include "foundation/AppDirectory.h"
#include "server/ServerNotifier.h"
#include "server/TransferRecord.h"

#include <QDateTime>
#include <QFile>
#include <QTimer>

using namespace Qt::StringLiterals;

QString CFTPServer::ReportsFilePath()
{
    return GetAppDirectory() + u"reports.xml"_s;
}

bool CFTPServer::DeleteReportsFile()
{
    // Records of transfers that ended before the deletion go with it.
    FlushTransferRecords();
    // Also false when there was no file to remove.
    return QFile::remove(ReportsFilePath());
}

QString CFTPServer::EventsFilePath()
{
    return GetAppDirectory() + u"events.xml"_s;
}

bool CFTPServer::ReloadEventActions()
{
    return m_EventActions.Reload(EventsFilePath());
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
    if (!record)
        return;
    // Only the first record of a batch starts the timer: three records queued before the event
    // loop runs again are written by one flush. The test must precede the append, after which the
    // list is never empty.
    if (m_PendingRecords.isEmpty())
        QTimer::singleShot(0, m_pNotifier->Context(), [this] { FlushTransferRecords(); });
    m_PendingRecords.append(*record);
}

void CFTPServer::FlushTransferRecords()
{
    // Happens when DeleteReportsFile flushed before the timer fired.
    if (m_PendingRecords.isEmpty())
        return;
    AppendTransferRecords(ReportsFilePath(), m_PendingRecords);
    m_PendingRecords.clear();
}
