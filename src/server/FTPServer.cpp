#include "server/FTPServer.h"

#include "foundation/MessageLoop.h"
#include "server/ConnectThread.h"
#include "server/FaultGuard.h"
#include "server/FTPEventSink.h"
#include "server/ListenSocket.h"
#include "server/ServerNotifier.h"

#include <QThread>

#include <algorithm>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long Stop waits for one connection thread, counted again after every
// notification the main thread handles meanwhile.
constexpr int kThreadStopTimeoutMs = 5000;
constexpr int kMinimumBacklog = 5;

} // namespace

CFTPServer::CFTPServer()
    : m_strAddress(u"default"_s)
    , m_strWelcomeMessage(u"Welcome to Quillon Tarvex Server"_s)
    , m_strGoodbyeMessage(u"Bye"_s)
    , m_pNotifier(std::make_unique<CServerNotifier>(*this))
{
    m_EventActions.SetTraceCallback([this](int nLevel, const QString& text) { AddTraceLine(nLevel, text); });
    CFaultGuard::InstallOnce();
    m_UserManager.LoadFromFile();
    m_SecurityManager.LoadFromFile();
}

CFTPServer::~CFTPServer()
{
    Stop();
    m_ExternalAddressJob.Stop(); // also one asked for while stopped
    WaitForLiveThreads();
    FlushTransferRecords();
}

bool CFTPServer::Start()
{
    if (m_bRunning)
        return false;
    m_UserManager.LoadFromFile();
    m_SecurityManager.LoadFromFile();
    ReloadEventActions();

    const int nPort = m_nPort;
    m_pListenSocket = OpenListenSocket(nPort, false);
    if (!m_pListenSocket)
        return false;
    if (!ListenImplicitTls()) {
        m_pListenSocket.reset();
        return false;
    }
    m_SessionCapacity.Measure();
    m_bRunning = true;
    m_pNotifier->SetStatisticsPeriod(m_nStatisticsInterval);
    AddTraceLine(0, u"[%1] 伺服器已啟動，通訊埠 %2 。"_s.arg(CurrentThreadId()).arg(nPort));

    {
        std::lock_guard lock(m_csData);
        m_bUseExternalAddress = m_strAddress.contains(u'外');
        m_LoginAttempts.Clear();
    }
    if (m_bUseExternalAddress) {
        UpdateExternalAddress();
        ArmRefreshTimer();
    }
    return true;
}

// Address reuse lets a restarted server take its port back while closed
// connections linger in TIME_WAIT; a port another socket listens on still
// cannot be taken.
//
// Both families go through one dual-stack socket rather than two: one port to
// bind, so the server either has the port for both families or does not
// start, and one accept path. IPv4 clients arrive mapped and the socket layer
// gives their dotted address, so they are served exactly as by the IPv4
// socket.
std::unique_ptr<CListenSocket> CFTPServer::OpenListenSocket(int nPort, bool bImplicitTls)
{
    const auto eFamily = m_bListenIPv6 ? CAsyncSocket::Family::DualStack : CAsyncSocket::Family::IPv4;
    auto pListenSocket = std::make_unique<CListenSocket>(*this, bImplicitTls);
    const bool bListening = nPort >= 0 && nPort <= 0xFFFF && pListenSocket->Create(quint16(nPort), true, eFamily)
        && pListenSocket->Listen(std::max(m_nMaxIPConnections.load(), kMinimumBacklog));
    if (bListening)
        return pListenSocket;
    AddTraceLine(3, u"[%1] 無法啟動伺服器，通訊埠 %2 已被佔用！"_s.arg(CurrentThreadId()).arg(nPort));
    return nullptr;
}

bool CFTPServer::Stop()
{
    if (!m_bRunning)
        return false;
    m_pNotifier->StopTimers();
    m_RefreshCountdown.Stop();
    m_ExternalAddressJob.Stop();
    m_bRunning = false;
    m_pListenSocket.reset();
    m_pImplicitTlsListenSocket.reset();
    bool bAllEnded = true;
    while (CConnectThread* pThread = FirstThread())
        bAllEnded = StopThread(pThread) && bAllEnded;
    // Connections that ended on their own leave the list before they hand
    // in their last reports (a transfer's file event, their disconnect);
    // whoever reads the figures after the stop must find those counted. A
    // thread that would not stop has had its wait already.
    if (bAllEnded)
        WaitUntil([this] { return m_nLiveThreads == 0; }, kThreadStopTimeoutMs);
    FlushTransferRecords();
    AddTraceLine(0, u"[%1] 伺服器已停止"_s.arg(CurrentThreadId()));
    return true;
}

int CFTPServer::GetListeningPort() const
{
    QString strAddress;
    quint16 nPort = 0;
    if (!m_pListenSocket || !m_pListenSocket->GetSockName(strAddress, nPort))
        return 0;
    return nPort;
}

void CFTPServer::OnAccept(int nSocket, const QString& strPeerAddress, bool bImplicitTls)
{
    if (!m_SessionCapacity.HasRoomForAnother(m_nLiveThreads)) {
        RefuseForLackOfDescriptors(nSocket, strPeerAddress);
        return;
    }
    auto* pThread = new CConnectThread(this, nSocket, bImplicitTls);
    QObject::connect(pThread, &QThread::finished, m_pNotifier->Context(),
                     [this, pThread] { OnThreadFinished(pThread); });
    AddThread(pThread);
    ++m_nLiveThreads;
    pThread->start();
    if (pThread->isRunning() || pThread->isFinished())
        return;
    // The system refused a new thread: the connection is closed unserved.
    RemoveThread(pThread);
    --m_nLiveThreads;
    delete pThread;
}

// The reply is a few bytes into an empty send buffer, so the non-blocking
// send takes it whole or the client has gone already.
void CFTPServer::RefuseForLackOfDescriptors(int nSocket, const QString& strPeerAddress)
{
    static constexpr char kRefusal[] = "421 Too many users are connected, please try again later.\r\n";
    send(nSocket, kRefusal, sizeof kRefusal - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    close(nSocket);
    AddTraceLine(3, u"[%1] 可用的檔案描述元已用盡，拒絕來自 %2 的連線（同時連線上限 %3）"_s
                        .arg(CurrentThreadId())
                        .arg(strPeerAddress)
                        .arg(m_SessionCapacity.Capacity()));
}

void CFTPServer::OnThreadFinished(CConnectThread* pThread)
{
    pThread->wait();
    delete pThread;
    --m_nLiveThreads;
}

CConnectThread* CFTPServer::FirstThread() const
{
    std::lock_guard lock(m_csThreadList);
    return m_ThreadList.isEmpty() ? nullptr : m_ThreadList.constFirst();
}

// The thread object is deleted on this thread once its thread has finished,
// which can happen inside the wait; afterwards the pointer is only compared.
bool CFTPServer::StopThread(CConnectThread* pThread)
{
    const unsigned nThreadId = pThread->GetThreadId();
    AddTraceLine(0, u"[%1] 關閉執行緒..."_s.arg(nThreadId));
    if (pThread->isRunning())
        pThread->setPriority(QThread::HighestPriority);
    pThread->PostQuit();
    const bool bEnded = WaitWithMessageLoop(pThread, kThreadStopTimeoutMs);
    if (bEnded)
        AddTraceLine(0, u"[%1] 執行緒已停止"_s.arg(nThreadId));
    else
        AddTraceLine(3, u"[%1] 無法正常結束執行緒"_s.arg(nThreadId));
    RemoveThread(pThread);
    return bEnded;
}

// Threads that outlived Stop's wait still use this object; it must not go
// before them. They have all been asked to quit.
void CFTPServer::WaitForLiveThreads()
{
    while (m_nLiveThreads > 0)
        WaitUntil([this] { return m_nLiveThreads == 0; }, kThreadStopTimeoutMs);
}

void CFTPServer::RunHandler(const QString& strFailure, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        AddTraceLine(3, strFailure);
    }
}

void CFTPServer::SetEventSink(CFTPEventSink* pSink)
{
    m_pEventSink = pSink;
    RefreshTraceLevel();
}

void CFTPServer::RefreshTraceLevel()
{
    const CFTPEventSink* pSink = m_pEventSink;
    m_nLowestTraceLevel = pSink ? pSink->LowestTraceLevel() : CFTPEventSink::NoTraceLevel;
}

void CFTPServer::AddTraceLine(int nLevel, const QString& text)
{
    if (!IsTraced(nLevel))
        return;
    if (std::this_thread::get_id() == m_MainThread)
        DeliverTraceLine(nLevel, text);
    else if (m_TraceBacklog.Add(nLevel, text))
        m_pNotifier->Post(CServerNotifier::WM_SERVERTRACE, 0);
}

void CFTPServer::AddTraceLine(int nLevel, QStringView prefix, QStringView text)
{
    if (!IsTraced(nLevel))
        return;
    if (std::this_thread::get_id() == m_MainThread)
        DeliverTraceLine(nLevel, prefix + text);
    else if (m_TraceBacklog.Add(nLevel, prefix, text))
        m_pNotifier->Post(CServerNotifier::WM_SERVERTRACE, 0);
}

// One turn of the backlog; the rest waits behind whatever else is queued
// for the main thread by now.
void CFTPServer::DeliverTraceBacklog()
{
    const CTraceBacklog::Turn turn = m_TraceBacklog.Take();
    if (turn.bMore)
        m_pNotifier->Post(CServerNotifier::WM_SERVERTRACE, 0);
    // One string for the turn's lines, refilled for each: a sink that keeps
    // a line shares it, and the next line then gets a string of its own.
    QString strLine;
    QStringView rest(turn.text);
    for (const CTraceBacklog::Line& line : turn.lines) {
        strLine.resize(0);
        strLine.append(rest.first(line.nLength));
        rest = rest.sliced(line.nLength);
        DeliverTraceLine(line.nLevel, strLine);
    }
    if (turn.nDropped > 0)
        DeliverTraceLine(3, u"[%1] 追蹤訊息過多，已略過 %2 行"_s.arg(CurrentThreadId()).arg(turn.nDropped));
}

void CFTPServer::DeliverTraceLine(int nLevel, const QString& text)
{
    CFTPEventSink* pSink = m_pEventSink;
    if (!pSink)
        return;
    try {
        pSink->OnTraceMessage(nLevel, text);
    } catch (...) {
        pSink->OnTraceMessage(3, u"CFTPServer::AddTraceLine()發生錯誤"_s);
    }
}

unsigned CFTPServer::CurrentThreadId()
{
    return static_cast<unsigned>(gettid());
}

quintptr CFTPServer::PackThreadMessage(int nType, int nValue)
{
    return quintptr(quint16(nType)) | (quintptr(quint32(nValue)) << 16);
}

int CFTPServer::ThreadMessageType(quintptr wParam)
{
    return int(wParam & 0xFFFF);
}

int CFTPServer::ThreadMessageValue(quintptr wParam)
{
    return int(quint32(wParam >> 16));
}
