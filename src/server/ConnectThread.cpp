#include "server/ConnectThread.h"

#include "foundation/AppSettings.h"
#include "foundation/MessageQueue.h"
#include "foundation/ThreadSignals.h"
#include "ftp/ControlSocket.h"
#include "ftp/ReplyText.h"
#include "server/FTPServer.h"
#include "server/FaultGuard.h"
#include "server/ServerMessages.h"

#include <QDateTime>
#include <QTimer>

#include <ctime>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kIdleTickMs = 1000;
constexpr qint64 kByteReportIntervalMs = 50;
// A thread message of this class alone: fault on purpose (tests).
constexpr int WM_INJECTFAULT = WM_USER + 400;

qint64 Now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Milliseconds on a clock that only moves forward, read without a system
// call and at a fraction of the precise clocks' cost: every count of either
// connection reads it, and both of its uses (the 50 ms between reports, the
// idle time-out) need no more than its few milliseconds of resolution.
qint64 CoarseMonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

CConnectThread::CConnectThread(CFTPServer* pServer, int nSocket, bool bImplicitTls)
    : m_pWndServer(pServer)
    , m_hSocket(nSocket)
    , m_bImplicitTls(bImplicitTls)
    , m_nLastActivityMs(CoarseMonotonicMs())
{
}

// Runs on the main thread once the thread has finished.
CConnectThread::~CConnectThread()
{
    if (m_hSocket >= 0)
        ::close(m_hSocket);
}

QString CConnectThread::GetUserName() const
{
    std::lock_guard lock(m_csTexts);
    return m_strUserName;
}

void CConnectThread::SetUserName(const QString& strName)
{
    std::lock_guard lock(m_csTexts);
    m_strUserName = strName;
}

QString CConnectThread::GetRemoteHost() const
{
    std::lock_guard lock(m_csTexts);
    return m_strRemoteHost;
}

QString CConnectThread::GetStatusText() const
{
    std::lock_guard lock(m_csTexts);
    return m_strStatus;
}

void CConnectThread::SetStatusText(const QString& strText)
{
    SetStatusTextQuietly(strText);
    m_pWndServer->PostUserStatus(GetThreadId(), strText);
}

void CConnectThread::SetStatusTextQuietly(const QString& strText)
{
    std::lock_guard lock(m_csTexts);
    m_strStatus = strText;
}

qint64 CConnectThread::GetLoginTime() const
{
    std::lock_guard lock(m_csTexts);
    return m_tmLogin;
}

void CConnectThread::SetLoginTime(qint64 nSeconds)
{
    std::lock_guard lock(m_csTexts);
    m_tmLogin = nSeconds;
}

void CConnectThread::PostFileEvent(int nCode, const QString& strPath)
{
    QString strText;
    {
        std::lock_guard lock(m_csTexts);
        strText = m_strUserName + u'*' + m_strRemoteHost + u'*' + strPath;
    }
    m_pWndServer->PostThreadMessage(THREADMSG_FILEEVENT, nCode, strText);
}

void CConnectThread::AddBytesSent(qint64 nBytes)
{
    HoldBytes(m_nHeldBytesSent, nBytes);
}

void CConnectThread::AddBytesReceived(qint64 nBytes)
{
    HoldBytes(m_nHeldBytesReceived, nBytes);
}

// One clock reading serves the activity and the report interval.
void CConnectThread::HoldBytes(qint64& nHeld, qint64 nBytes)
{
    const qint64 nNowMs = CoarseMonotonicMs();
    m_nLastActivityMs = nNowMs;
    nHeld += nBytes;
    if (m_nLastByteReportMs < 0 || nNowMs - m_nLastByteReportMs >= kByteReportIntervalMs)
        ReportHeldBytesAt(nNowMs);
}

void CConnectThread::ReportHeldBytes()
{
    ReportHeldBytesAt(CoarseMonotonicMs());
}

void CConnectThread::ReportHeldBytesAt(qint64 nNowMs)
{
    m_nLastByteReportMs = nNowMs;
    PostByteCount(THREADMSG_SENT, std::exchange(m_nHeldBytesSent, 0));
    PostByteCount(THREADMSG_RECEIVED, std::exchange(m_nHeldBytesReceived, 0));
}

// One notification carries at most THREADMSG_MAX_BYTES; a larger count is
// split so that the totals stay exact.
void CConnectThread::PostByteCount(int nType, qint64 nBytes)
{
    while (nBytes > 0) {
        const int nPart = int(std::min<qint64>(nBytes, THREADMSG_MAX_BYTES));
        m_pWndServer->PostThreadMessage(nType, nPart);
        nBytes -= nPart;
    }
}

void CConnectThread::MarkActivity()
{
    m_nLastActivityMs = CoarseMonotonicMs();
}

// In whole seconds, as a client's silence has always been measured.
bool CConnectThread::HasBeenIdleTooLong() const
{
    const qint64 nTimeoutSeconds = qint64(m_pWndServer->GetTimeout()) * 60;
    return CoarseMonotonicMs() / 1000 > m_nLastActivityMs / 1000 + nTimeoutSeconds;
}

void CConnectThread::RequestQuit()
{
    m_bQuitRequested = true;
    PostQuit();
}

int CConnectThread::GetTransferPercent() const
{
    std::lock_guard lock(m_csTexts);
    return m_pControlSocket ? m_pControlSocket->GetTransferPercent() : -1;
}

int CConnectThread::GetTransferSpeed() const
{
    std::lock_guard lock(m_csTexts);
    return m_pControlSocket ? m_pControlSocket->GetTransferSpeed() : 0;
}

void CConnectThread::InjectFaultForTesting()
{
    PostThreadMessage(WM_INJECTFAULT);
}

// The event loop runs inside RunGuarded, under the fault guard, so there is
// no loop left to run afterwards.
// A fault in a handler ends that handler and reports itself, and the loop
// ends at the quit that follows; the thread then ends the way it always
// does, through ExitInstance.
bool CConnectThread::InitInstance()
{
    m_nThreadId = CFTPServer::CurrentThreadId();
    // Trace lines and counts of one command go to the main thread together.
    CMessageQueue::DeferWakesOfThisThread();
    // Downloads use sendfile, which cannot be told MSG_NOSIGNAL: blocked for
    // good, a client that has gone costs no mask changes around every call.
    BlockSignalOfThisThread(SIGPIPE);
    CFaultGuard guard([this](const QString& strReport) { ReportFault(strReport); });
    guard.Run([this] {
        if (StartConnection())
            exec();
    });
    return false;
}

bool CConnectThread::StartConnection()
{
    {
        auto pControlSocket = std::make_unique<CControlSocket>(this);
        std::lock_guard lock(m_csTexts);
        m_pControlSocket = std::move(pControlSocket);
    }
    QString strAddress;
    quint16 nPort = 0;
    if (!m_pControlSocket->Attach(std::exchange(m_hSocket, -1)) || !m_pControlSocket->GetPeerName(strAddress, nPort)) {
        PostQuit();
        return false;
    }
    {
        std::lock_guard lock(m_csTexts);
        m_strRemoteHost = strAddress;
        m_strUserName = u"<未知帳號>"_s;
        m_strStatus = u"尚未登入"_s;
        m_tmLogin = Now();
    }
    m_pWndServer->SendThreadStart(this);
    m_bStartSent = true;
    if (m_bImplicitTls) {
        // The idle timer also ends a client that stops in the handshake.
        if (!m_pControlSocket->StartImplicitTls(m_pWndServer->GetTlsContext()))
            PostQuit();
        StartIdleTimer();
        return true;
    }
    if (AdmitAndGreet())
        StartIdleTimer();
    return true;
}

bool CConnectThread::AdmitAndGreet()
{
    if (Admit() == Admission::Refused) {
        PostQuit();
        return false;
    }
    Greet();
    return true;
}

// The counts already include this connection. The first rule that fails
// decides, and its reply is the only thing the client gets.
CConnectThread::Admission CConnectThread::Admit()
{
    const QString strAddress = GetRemoteHost();
    QString strRefusal;
    if (m_pWndServer->CheckMaxUsers())
        strRefusal = u"421 Too many users are connected, please try again later."_s;
    else if (!m_pWndServer->IsIPAddressAllowed(strAddress))
        strRefusal = u"421 Access denied, IP address was rejected by the server."_s;
    else if (!m_pWndServer->CheckMaxConnectionsForIP(strAddress))
        strRefusal = u"421 Too many connections for this IP address, please try again later."_s;
    if (strRefusal.isEmpty())
        return Admission::Admitted;
    m_pControlSocket->SendResponse(strRefusal);
    return Admission::Refused;
}

// EnableUtf8Option, EnableExtensions and the TLS context are read now, so a change reaches
// only later connections.
void CConnectThread::Greet()
{
    const CAppSettings* pSettings = m_pWndServer->GetAppSettings();
    m_pControlSocket->SetEnableUtf8(pSettings && pSettings->GetBool(u"Settings", u"EnableUtf8Option"));
    m_pControlSocket->SetEnableExtensions(pSettings && pSettings->GetBool(u"Settings", u"EnableExtensions"));
    m_pControlSocket->SetTlsContext(m_pWndServer->GetTlsContext());
    m_pControlSocket->SendResponse(CodedLinesReply(u"220", m_pWndServer->GetWelcomeMessage()));
}

void CConnectThread::StartIdleTimer()
{
    m_pIdleTimer = new QTimer(ThreadContext());
    connect(m_pIdleTimer, &QTimer::timeout, ThreadContext(), [this] { OnIdleTick(); });
    m_pIdleTimer->start(kIdleTickMs);
}

void CConnectThread::OnIdleTick()
{
    ReportHeldBytes();
    if (!HasBeenIdleTooLong())
        return;
    m_pIdleTimer->stop();
    m_pControlSocket->SendResponse(u"426 Connection timed out, aborting transfer"_s);
    PostQuit();
}

void CConnectThread::OnThreadMessage(const CThreadMessage& message)
{
    if (message.nMessage == WM_DESTROYDATACONNECTION && m_pControlSocket)
        m_pControlSocket->DestroyDataConnection();
    else if (message.nMessage == WM_INJECTFAULT)
        CFaultGuard::CauseAccessViolation();
}

void CConnectThread::ReportFault(const QString& strReport)
{
    m_pWndServer->PostThreadMessage(THREADMSG_EXCEPTION, static_cast<int>(GetThreadId()), strReport);
    PostQuit();
}

// Leaves the list first, so that nobody finds the connection any more, then
// tells the server, and only then closes the client's connection: a client
// that sees the end can rely on the server having counted it.
void CConnectThread::ExitInstance()
{
    try {
        ReportHeldBytes();
        m_pWndServer->RemoveThread(this);
        if (m_bStartSent)
            m_pWndServer->SendThreadClose(this);
    } catch (...) {
    }
    DeleteControlSocket();
}

// Unpublished under the lock, destroyed (closing the connection) after it.
void CConnectThread::DeleteControlSocket()
{
    std::unique_ptr<CControlSocket> pControlSocket;
    std::unique_lock lock(m_csTexts);
    pControlSocket.swap(m_pControlSocket);
    lock.unlock();
}
