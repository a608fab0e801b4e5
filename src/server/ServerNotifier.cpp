/*
 * Brings work from connection threads to the main thread through one message queue. Post wraps a
 * number, a word and a text into a message, which the queue later gives to Dispatch, and Dispatch
 * picks the server handler by number. Call runs a function through the same queue, and the
 * statistics timer calls the server directly from its timeout.
 */
#include "server/ServerNotifier.h"

#include "server/FTPServer.h"

CServerNotifier::CServerNotifier(CFTPServer& server)
    : m_Server(server)
    // The server waits for every connection thread to end before it goes,
    // so their late wakes always find the queue.
    , m_Queue([this](const CThreadMessage& message) { Dispatch(message); }, CMessageQueue::LateWakes::Accepted)
{
    // The queue is the connection's context object, so the tick runs in the queue's thread and the
    // connection ends with the queue.
    QObject::connect(&m_StatisticsTimer, &QTimer::timeout, &m_Queue, [this] { m_Server.OnStatisticsTick(); });
}

void CServerNotifier::Post(int nMessage, quintptr wParam, const QString& text)
{
    m_Queue.Post(CThreadMessage{nMessage, wParam, text});
}

void CServerNotifier::Call(const std::function<void()>& call)
{
    m_Queue.Call(call);
}

void CServerNotifier::SetStatisticsPeriod(int nMilliseconds)
{
    if (nMilliseconds > 0)
        m_StatisticsTimer.start(nMilliseconds);
    else
        m_StatisticsTimer.stop();
}

void CServerNotifier::StopTimers()
{
    m_StatisticsTimer.stop();
}

void CServerNotifier::Dispatch(const CThreadMessage& message)
{
    // Holds a thread id only for the messages that carry one; WM_THREADMSG packs its type and
    // value into the same word and unpacks them below.
    const auto nThreadId = static_cast<unsigned>(message.wParam);
    switch (message.nMessage) {
    case WM_THREADMSG:
        m_Server.OnThreadMessage(CFTPServer::ThreadMessageType(message.wParam),
                                 CFTPServer::ThreadMessageValue(message.wParam), message.strText);
        break;
    case WM_USERSTATUS:
        m_Server.OnUserStatus(nThreadId, message.strText);
        break;
    case WM_INCOMINGMESSAGE:
        m_Server.OnIncomingMessage(nThreadId, message.strText);
        break;
    case WM_USERCONNECTED:
        m_Server.OnUserConnected(nThreadId);
        break;
    case WM_USERLOGGEDIN:
        m_Server.OnUserLoggedIn(message.strText);
        break;
    case WM_SERVERTRACE:
        m_Server.DeliverTraceBacklog();
        break;
    case WM_ADDRESSBLOCKED:
        m_Server.OnAddressBlocked(message.strText);
        break;
    // Numbers without a handler here are dropped silently.
    default:
        break;
    }
}
