#include "ftp/DataSocket.h"

#include "foundation/MessageQueue.h"
#include "foundation/TlsChannel.h"
#include "ftp/ControlSocket.h"
#include "ftp/DataHandshake.h"
#include "ftp/TransferFigures.h"
#include "server/ConnectThread.h"
#include "server/FTPServer.h"
#include "server/ServerMessages.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSweepPauseMs = 10;
constexpr int kHighestPort = 0xFFFF;
constexpr qint64 kDiscardBufferSize = 64 * 1024;

} // namespace

CDataSocket::CDataSocket(CControlSocket* pControlSocket, CTransferFigures& figures, bool bUtf8)
    : m_pControlSocket(pControlSocket)
    , m_Figures(figures)
    , m_bUtf8(bUtf8)
{
    IgnoreUrgentData(); // a data connection has no use for them
    m_Figures.Open(QDateTime::currentSecsSinceEpoch());
}

CDataSocket::~CDataSocket()
{
    Thread()->ReportHeldBytes();
    m_Figures.Close();
}

CDataSocket::PassiveSetup CDataSocket::ListenOnPortRange(int nFirstPort, int nLastPort, int nStartPort,
                                                         int nTimeLimitMs, int nBacklog)
{
    const int nFirst = std::clamp(nFirstPort, 0, kHighestPort);
    const int nLast = std::clamp(nLastPort, 0, kHighestPort);
    const int nStart = nStartPort > nFirst && nStartPort <= nLast ? nStartPort : nFirst;
    const int nRangeSize = std::max(nLast - nFirst + 1, 1);
    // The time counts from the first taken port: most searches end at the
    // first port they try, and need no clock.
    std::optional<QDeadlineTimer> deadline;
    for (;;) {
        for (int nStep = 0; nStep < nRangeSize && !(deadline && deadline->hasExpired()); ++nStep) {
            const int nPort = nFirst + (nStart - nFirst + nStep) % nRangeSize;
            switch (TryListenOn(nPort, nBacklog)) {
            case PortAttempt::Listening:
                return PassiveSetup::Listening;
            case PortAttempt::CreateFailed:
                return PassiveSetup::NoFreePort;
            case PortAttempt::ListenFailed:
                return PassiveSetup::ListenFailed;
            case PortAttempt::Taken:
                if (!deadline)
                    deadline.emplace(nTimeLimitMs);
                break;
            }
        }
        if (deadline->hasExpired())
            return PassiveSetup::NoFreePort;
        CMessageQueue::FlushDeferredWakes();
        QThread::msleep(kSweepPauseMs);
    }
}

// With the reuse-address option, so that a port whose only holders are
// closed connections waiting out TIME_WAIT counts as free: every download
// leaves one behind for a minute, and a busy server would otherwise run out
// of passive ports. A port another socket listens on or holds without the
// option is still taken. Two sessions may bind the same port before either
// listens; the loser's listen fails with address-in-use and it moves on.
CDataSocket::PortAttempt CDataSocket::TryListenOn(int nPort, int nBacklog)
{
    if (!Create(quint16(nPort), true, m_pControlSocket->DataFamily()))
        return GetLastError() == EADDRINUSE ? PortAttempt::Taken : PortAttempt::CreateFailed;
    SetAcceptNotification(false); // the transfer command turns it on
    if (Listen(nBacklog)) {
        QString strBoundAddress;
        m_nListeningPort = quint16(nPort);
        if (nPort == 0) // the system chose it
            GetSockName(strBoundAddress, m_nListeningPort);
        return PortAttempt::Listening;
    }
    const bool bTaken = GetLastError() == EADDRINUSE;
    Close();
    return bTaken ? PortAttempt::Taken : PortAttempt::ListenFailed;
}

void CDataSocket::SetUploadRules(qint64 nQuotaMax, qint64 nQuotaUsed, bool bAllowQuotaOverflow, bool bDeleteIncomplete)
{
    m_nQuotaMax = nQuotaMax;
    m_nQuotaUsed = nQuotaUsed;
    m_bAllowQuotaOverflow = bAllowQuotaOverflow;
    m_bDeleteIncomplete = bDeleteIncomplete;
}

CConnectThread* CDataSocket::Thread() const
{
    return m_pControlSocket->GetThread();
}

// A server stop or a kick must be able to interrupt a running send loop.
bool CDataSocket::IsThreadQuitting() const
{
    return Thread()->IsEnding();
}

int CDataSocket::Status() const
{
    return m_pControlSocket->GetStatus();
}

void CDataSocket::SetStatus(int nStatus)
{
    m_pControlSocket->SetStatus(nStatus);
}

// The totals hold every byte of the transfer before the client hears how
// it ended.
void CDataSocket::Reply(const QString& strText) const
{
    Thread()->ReportHeldBytes();
    m_pControlSocket->SendResponse(strText);
}

void CDataSocket::PostDestroy() const
{
    m_pControlSocket->EndDataConnection();
}

void CDataSocket::PostFileEvent(int nCode) const
{
    Thread()->PostFileEvent(nCode, m_strFileName);
}

void CDataSocket::Guarded(const char* pszHandler, void (CDataSocket::*pWork)(int), int nErrorCode)
{
    try {
        (this->*pWork)(nErrorCode);
    } catch (const std::exception&) {
        TraceHandlerFailure(pszHandler);
    }
}

void CDataSocket::TraceHandlerFailure(const char* pszHandler) const
{
    Thread()->GetServer()->AddTraceLine(
        3, u"[%1] CDataSocket::%2()發生錯誤"_s.arg(Thread()->GetThreadId()).arg(QLatin1StringView(pszHandler)));
}

void CDataSocket::OnAccept(int nErrorCode)
{
    Guarded("OnAccept", &CDataSocket::AcceptConnection, nErrorCode);
}

void CDataSocket::OnConnect(int nErrorCode)
{
    Guarded("OnConnect", &CDataSocket::FinishConnect, nErrorCode);
}

void CDataSocket::OnClose(int nErrorCode)
{
    Guarded("OnClose", &CDataSocket::HandleClose, nErrorCode);
}

void CDataSocket::OnReceive(int nErrorCode)
{
    Guarded("OnReceive", &CDataSocket::HandleReceive, nErrorCode);
}

void CDataSocket::OnSend(int nErrorCode)
{
    Guarded("OnSend", &CDataSocket::SendData, nErrorCode);
}

// The accepted connection replaces the listening socket; a protected one
// only once its handshake has passed. One from another address than the
// client's is closed at once and the socket goes on listening for the
// client, so nobody else can take over the transfer. Such a peer costs an
// accept, not a handshake, and is not counted: a bound on them would let
// anyone who reaches the port make the transfer fail.
void CDataSocket::AcceptConnection(int)
{
    QString strPeer;
    const int nAccepted = AcceptDescriptor(&strPeer);
    if (nAccepted < 0)
        return;
    if (!m_strRequiredPeer.isEmpty() && strPeer != m_strRequiredPeer) {
        close(nAccepted);
        return;
    }
    if (m_pTlsContext) {
        BeginHandshake(nAccepted);
        return;
    }
    AttachAccepted(nAccepted);
    m_bConnected = true;
}

// The transfer command runs on: its wait, or its end, arms the notifiers
// (CControlSocket), and a small download is over before either.
void CDataSocket::StartAccepting()
{
    if (m_bAccepting)
        return;
    m_bAccepting = true;
    HoldNotifiers();
    if (!m_bConnected)
        AcceptConnection(0);
    if (!m_bConnected && IsOpen())
        SetAcceptNotification(true);
}

void CDataSocket::AcceptProtectedAtOnce()
{
    if (m_pTlsContext)
        SetAcceptNotification(true);
}

// A failed connect still ends the command's wait; with the session idle the
// command then sends nothing, and the thread deletes this object.
void CDataSocket::FinishConnect(int nErrorCode)
{
    if (nErrorCode == 0) {
        if (m_pTlsContext)
            BeginHandshake(Detach());
        else
            m_bConnected = true;
        return;
    }
    m_bConnected = true;
    SetStatus(STATUS_IDLE);
    Reply(u"425 Can't open data connection."_s);
    PostDestroy();
}

// The client closed the data connection: that completes an upload, and cuts
// short anything else. A reset ends an upload as a failed one.
void CDataSocket::HandleClose(int nErrorCode)
{
    ShutDown(SHUT_WR);
    if (Status() == STATUS_UPLOAD) {
        if (nErrorCode != 0 && m_File.IsOpen())
            FailUpload(u"426 Connection closed. Transfer aborted."_s, m_bDeleteIncomplete);
        else
            while (ReceiveUploadBlock() > 0) {
            }
    } else {
        const bool bDownloadRunning = Status() == STATUS_DOWNLOAD && m_bTransferStarted;
        // A client may open a data connection and close it unused (ftplib
        // after a refused MLSD): with no listing or download under way there
        // is nothing to abort, and an unrequested 426 would put every later
        // reply one behind.
        if (Status() == STATUS_LIST || Status() == STATUS_DOWNLOAD)
            Reply(u"426 Connection closed. Transfer aborted."_s);
        PostDestroy();
        if (bDownloadRunning)
            PostFileEvent(DOWNLOAD_FAILED);
    }
    SetStatus(STATUS_IDLE);
    m_bConnected = false;
}

// Bytes a client sends while no upload runs are read and dropped, since
// unread bytes would keep this notification coming. A client sends upload
// data only after the 150 reply, and the upload has started before this
// thread next looks at the connection: the command's wait for the data
// connection ends at the dispatch that makes it, before any event of the
// new connection itself.
void CDataSocket::HandleReceive(int)
{
    if (Status() == STATUS_UPLOAD && m_File.IsOpen())
        ReceiveUploadBlocks();
    else
        DiscardIncoming();
}

// A protected connection's end is found by TLS, not by the socket, and is
// handled as the socket's close would be; the socket then goes, since at
// its end it would stay readable.
void CDataSocket::DiscardIncoming()
{
    QByteArray scratch(kDiscardBufferSize, Qt::Uninitialized);
    const qint64 nRead = ReceiveBytes(scratch.data(), scratch.size());
    if (m_pTls && (nRead == 0 || (nRead < 0 && !WouldBlock()))) {
        HandleClose(nRead == 0 ? 0 : ECONNRESET);
        CloseConnection();
    }
}
