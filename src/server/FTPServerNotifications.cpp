/*
 * Turns what connection threads report into byte totals, counters, transfer records, operator
 * events and calls on the event sink. A file event passes from OnThreadMessage to OnFileEvent,
 * where one rule table decides what it changes. The statistics tick works the other way round: it
 * reads the current figures and pushes them to the sink, so a change to a counter or total is not
 * announced when it happens. Totals, counters and failed logins are shared between threads and
 * guarded by m_csData; the thread list has a lock of its own.
 */
#include "server/FTPServer.h"

#include "server/ConnectThread.h"
#include "server/EventNames.h"
#include "server/FTPEventSink.h"
#include "server/ServerNotifier.h"

using namespace Qt::StringLiterals;

namespace {

// What a file event changes: a counter (or none), whether a transfer record
// is written, and the event it fires.
struct FileEventRule
{
    int nCode;
    int nCounter; // -1: none
    bool bRecord;
    int nEvent;
};

// The four transfer codes count and leave a record; the deletions, the rename and the new
// directory only fire their event. A code that is not listed here has no effect at all.
constexpr FileEventRule kFileEventRules[] = {
    {DOWNLOAD_OK, COUNTER_FILES_DOWNLOADED, true, EVENT_DOWNLOAD_OK},
    {UPLOAD_OK, COUNTER_FILES_UPLOADED, true, EVENT_UPLOAD_OK},
    {DOWNLOAD_FAILED, COUNTER_FAILED_DOWNLOADS, true, EVENT_DOWNLOAD_FAILED},
    {UPLOAD_FAILED, COUNTER_FAILED_UPLOADS, true, EVENT_UPLOAD_FAILED},
    {FILE_DELETED, -1, false, EVENT_FILE_DELETED},
    {FILE_RENAMED, -1, false, EVENT_FILE_RENAMED},
    {DIRECTORY_CREATED, -1, false, EVENT_DIRECTORY_CREATED},
    {DIRECTORY_DELETED, -1, false, EVENT_DIRECTORY_DELETED},
};

// Null for a code without a rule. The pointer refers to the constant table, so it stays valid.
const FileEventRule* FindFileEventRule(int nCode)
{
    for (const FileEventRule& rule : kFileEventRules) {
        if (rule.nCode == nCode)
            return &rule;
    }
    return nullptr;
}

// "user*address*path": the address never holds an asterisk, so everything
// after the second one is the path, asterisks included.
struct FileEventText
{
    QString strUser;
    QString strAddress;
    QString strPath;
};

FileEventText SplitFileEventText(const QString& text)
{
    const qsizetype nFirst = text.indexOf(u'*');
    const qsizetype nSecond = nFirst < 0 ? -1 : text.indexOf(u'*', nFirst + 1);
    if (nSecond < 0)
        return {nFirst < 0 ? text : text.left(nFirst), nFirst < 0 ? QString() : text.mid(nFirst + 1), {}};
    return {text.left(nFirst), text.mid(nFirst + 1, nSecond - nFirst - 1), text.mid(nSecond + 1)};
}

// One thread's figures by value, so that no thread pointer is used once the list lock is released.
struct TransferFigures
{
    unsigned nThreadId;
    int nPercent;
    int nSpeed;
};

} // namespace

// The meaning of nValue depends on nType: a byte count, a file event code, a thread number or a
// trace level. Unknown types are ignored.
void CFTPServer::OnThreadMessage(int nType, int nValue, const QString& text)
{
    RunHandler(u"CFTPServer::OnThreadMessage()發生錯誤！"_s, [&] {
        switch (nType) {
        case THREADMSG_SENT: {
            std::lock_guard lock(m_csData);
            // A negative count is taken as 0. Converted to quint64 unclamped, -1 would become 2^64
            // - 1 and the sum would wrap, taking a byte off the total.
            m_nTotalSent += quint64(std::max(nValue, 0));
            break;
        }
        case THREADMSG_RECEIVED: {
            std::lock_guard lock(m_csData);
            m_nTotalReceived += quint64(std::max(nValue, 0));
            break;
        }
        case THREADMSG_FILEEVENT:
            OnFileEvent(nValue, text);
            break;
        case THREADMSG_EXCEPTION:
            // The message carries the thread number as an int; the cast back keeps large ones from
            // showing as negative. The text goes in last, so a "%1" inside it is left alone.
            AddTraceLine(3, u"[%1] %2."_s.arg(unsigned(nValue)).arg(text));
            break;
        case THREADMSG_TRACE:
            // The text arrives with doubled percent signs: "50%%" is shown as "50%". replace works
            // in place, hence the copy.
            AddTraceLine(nValue, QString(text).replace(u"%%"_s, u"%"_s));
            break;
        default:
            break;
        }
    });
}

void CFTPServer::OnFileEvent(int nCode, const QString& text)
{
    const FileEventRule* pRule = FindFileEventRule(nCode);
    if (!pRule)
        return;
    const FileEventText parts = SplitFileEventText(text);
    // AddToCounter does not check its index, so the -1 of a rule without a counter must stop here.
    if (pRule->nCounter >= 0)
        AddToCounter(pRule->nCounter, 1);
    if (pRule->bRecord)
        WriteTransferRecord(nCode, parts.strUser, parts.strAddress, parts.strPath);
    FireEvent(EventName(pRule->nEvent), parts.strUser, parts.strAddress, parts.strPath);
}

void CFTPServer::OnUserStatus(unsigned nThreadId, const QString& text)
{
    RunHandler(u"CFTPServer::OnUserStatus()發生錯誤！"_s, [&] {
        CFTPEventSink* pSink = m_pEventSink;
        // A status from a thread no longer in the list is dropped.
        if (pSink && FindThread(nThreadId))
            pSink->OnUserStatus(nThreadId, text);
    });
}

void CFTPServer::OnIncomingMessage(unsigned nThreadId, const QString& text)
{
    RunHandler(u"CFTPServer::OnIncomingMessage()發生錯誤！"_s, [&] {
        // The message holds only the text; name and host come from the thread, so without it there
        // is nobody to attribute the message to.
        const CConnectThread* pThread = FindThread(nThreadId);
        CFTPEventSink* pSink = m_pEventSink;
        if (pSink && pThread)
            pSink->OnGuestMessage(pThread->GetUserName(), pThread->GetRemoteHost(), text);
    });
}

// Posted by USER once the thread holds the new name. Naming a user is not
// logging in: USER_LOGGEDIN waits for the password (OnUserLoggedIn), or every
// USER line of a stranger would start the operator's program.
void CFTPServer::OnUserConnected(unsigned nThreadId)
{
    RunHandler(u"CFTPServer::OnUserConnected()發生錯誤"_s, [&] {
        const CConnectThread* pThread = FindThread(nThreadId);
        CFTPEventSink* pSink = m_pEventSink;
        if (!pThread || !pSink)
            return;
        // The sink hears of the user first and of the idle status second, as a status refers to a
        // thread it already knows.
        pSink->OnUserConnect(nThreadId, pThread->GetUserName(), pThread->GetRemoteHost());
        pSink->OnUserStatus(nThreadId, u"閒置"_s);
    });
}

// "address*user": an address never holds an asterisk.
void CFTPServer::OnUserLoggedIn(const QString& text)
{
    RunHandler(u"CFTPServer::OnUserLoggedIn()發生錯誤"_s, [&] {
        const qsizetype nSeparator = text.indexOf(u'*');
        FireEvent(EventName(EVENT_USER_LOGGEDIN), text.mid(nSeparator + 1), text.left(nSeparator),
                  {});
    });
}

void CFTPServer::OnStatisticsTick()
{
    // The text ends with an ideographic space.
    RunHandler(u"CFTPServer::OnTimer()發生錯誤, nIDEvent: 1.\u3000"_s, [this] { OnStatisticsTimer(); });
}

// Each getter takes and releases m_csData by itself, so the sink is not called under that lock.
// The figures of one tick can therefore stem from slightly different moments.
void CFTPServer::OnStatisticsTimer()
{
    CFTPEventSink* pSink = m_pEventSink;
    if (!pSink)
        return;
    pSink->OnTotalSent(GetTotalSent());
    pSink->OnTotalReceived(GetTotalReceived());
    for (int nIndex = 0; nIndex < COUNTER_COUNT; ++nIndex)
        pSink->OnCounterChanged(nIndex, GetCounter(nIndex));
    if (m_bEnableProgress || m_bDisplaySpeed)
        ReportTransferFigures();
}

// The figures are gathered under the thread-list lock and handed to the
// sink after it is released.
void CFTPServer::ReportTransferFigures()
{
    QList<TransferFigures> figures;
    {
        std::lock_guard lock(m_csThreadList);
        for (const CConnectThread* pThread : std::as_const(m_ThreadList))
            figures.append({pThread->GetThreadId(), pThread->GetTransferPercent(), pThread->GetTransferSpeed()});
    }
    CFTPEventSink* pSink = m_pEventSink;
    // Both switches are read once, so every thread in this round is reported with the same set of
    // figures.
    const bool bProgress = m_bEnableProgress;
    const bool bSpeed = m_bDisplaySpeed;
    for (const TransferFigures& figure : std::as_const(figures)) {
        if (bProgress)
            pSink->OnTransferProgress(figure.nThreadId, figure.nPercent);
        if (bSpeed)
            pSink->OnTransferSpeed(figure.nThreadId, figure.nSpeed);
    }
}

// A limit of 0 turns the counting off. Otherwise CountFailure decides, from the address and the
// limit, whether this failure leads to a block; only then is the block posted and the address
// kicked. m_csData stays held throughout.
void CFTPServer::ReportFailedLogin(const QString& strAddress)
{
    const int nLimit = m_nMaxLoginAttempts;
    if (nLimit == 0)
        return;
    std::lock_guard lock(m_csData);
    if (!m_LoginAttempts.CountFailure(strAddress, nLimit))
        return;
    m_pNotifier->Post(CServerNotifier::WM_ADDRESSBLOCKED, 0, strAddress);
    KickUser(strAddress);
}

void CFTPServer::OnAddressBlocked(const QString& strAddress)
{
    if (CFTPEventSink* pSink = m_pEventSink)
        pSink->OnAddressBlocked(strAddress);
}

QList<CFTPServer::CLoginAttempt> CFTPServer::GetLoginAttempts() const
{
    // Copied element by element under the lock: a copy sharing the list would
    // leave the caller reading counts that connection threads go on raising
    // in place (the list's detach check is not ordered with that read).
    std::lock_guard lock(m_csData);
    const QList<CLoginAttempt>& records = m_LoginAttempts.Records();
    return QList<CLoginAttempt>(records.cbegin(), records.cend());
}

// Valid indexes run from 0 to COUNTER_COUNT - 1; others read as 0 and are ignored by SetCounter.
int CFTPServer::GetCounter(int nIndex) const
{
    if (nIndex < 0 || nIndex >= COUNTER_COUNT)
        return 0;
    std::lock_guard lock(m_csData);
    return m_nCounters[nIndex];
}

void CFTPServer::SetCounter(int nIndex, int nValue)
{
    if (nIndex < 0 || nIndex >= COUNTER_COUNT)
        return;
    std::lock_guard lock(m_csData);
    m_nCounters[nIndex] = nValue;
}

// Reads and writes under one lock, so additions from several threads are not lost, as they could
// be with GetCounter followed by SetCounter. The index must be valid.
void CFTPServer::AddToCounter(int nIndex, int nDelta)
{
    std::lock_guard lock(m_csData);
    m_nCounters[nIndex] += nDelta;
}

quint64 CFTPServer::GetTotalReceived() const
{
    std::lock_guard lock(m_csData);
    return m_nTotalReceived;
}

// Replaces the total; bytes reported later are added to the new value.
void CFTPServer::SetTotalReceived(quint64 nBytes)
{
    std::lock_guard lock(m_csData);
    m_nTotalReceived = nBytes;
}

quint64 CFTPServer::GetTotalSent() const
{
    std::lock_guard lock(m_csData);
    return m_nTotalSent;
}

void CFTPServer::SetTotalSent(quint64 nBytes)
{
    std::lock_guard lock(m_csData);
    m_nTotalSent = nBytes;
}
