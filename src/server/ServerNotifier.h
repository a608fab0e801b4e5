#pragma once

#include "foundation/MessageQueue.h"
#include "server/ServerMessages.h"

#include <QString>
#include <QTimer>

#include <functional>

class CFTPServer;

// The server's receiving end on the main thread: notifications posted by
// connection threads, their blocking calls, trace lines from other threads
// and the statistics timer all arrive here, in the order they were handed
// in, and are passed to the server's handlers.
//
// Threads: created, used and destroyed on the main thread, except Post and
// Call, which any thread may use.
class CServerNotifier
{
public:
    explicit CServerNotifier(CFTPServer& server);
    CServerNotifier(const CServerNotifier&) = delete;
    CServerNotifier& operator=(const CServerNotifier&) = delete;

    // Messages of the server itself, beside the WM_ numbers of connections.
    static constexpr int WM_SERVERTRACE = WM_USER + 300;    // trace lines wait in the backlog
    static constexpr int WM_ADDRESSBLOCKED = WM_USER + 301; // address text

    void Post(int nMessage, quintptr wParam, const QString& text = {});
    // Runs `call` on the main thread and returns once it ran.
    void Call(const std::function<void()>& call);
    // A main-thread object for queued connections to the server.
    QObject* Context() { return &m_Queue; }

    // Timer 1; a period of 0 stops it.
    void SetStatisticsPeriod(int nMilliseconds);
    void StopTimers();

private:
    void Dispatch(const CThreadMessage& message);

    CFTPServer& m_Server;
    CMessageQueue m_Queue;
    QTimer m_StatisticsTimer;
};
