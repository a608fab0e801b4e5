#pragma once

#include "foundation/ThreadLoop.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class CControlSocket;
class CFTPServer;
class QTimer;

// The thread that serves one accepted control connection. It greets or
// refuses the client, runs the control connection's events one after another,
// ends the client after too long a silence, survives a processor fault in its
// own code by ending only this connection, and tells the server what happens
// through posted notifications.
//
// Created by the server on the main thread with the accepted descriptor; the
// server deletes it on the main thread once it has finished.
//
// Threads: the control socket and the idle timer belong to the connection's
// thread. The user name, the peer address, the status text and the login
// time are written by that thread and read by others under m_csTexts; the
// quit request and the last-activity time are atomic.
class CConnectThread : public CThreadLoop
{
public:
    // Takes ownership of the connected descriptor `nSocket`. bImplicitTls:
    // the client speaks TLS from its first byte, and the greeting waits for
    // the handshake.
    CConnectThread(CFTPServer* pServer, int nSocket, bool bImplicitTls = false);
    ~CConnectThread() override;

    // The kernel id of the connection's thread; 0 until it runs. Any thread.
    unsigned GetThreadId() const { return m_nThreadId; }
    CFTPServer* GetServer() const { return m_pWndServer; }

    // Any thread.
    QString GetUserName() const;
    void SetUserName(const QString& strName);
    QString GetRemoteHost() const;
    QString GetStatusText() const;
    // Also tells the server, which shows it on the online users page.
    void SetStatusText(const QString& strText);
    // Changes the text without telling the server.
    void SetStatusTextQuietly(const QString& strText);
    // Seconds since 1970.
    qint64 GetLoginTime() const;
    void SetLoginTime(qint64 nSeconds);

    // Connection thread: reports a file event ("user*address*path") to the
    // server.
    void PostFileEvent(int nCode, const QString& strPath);
    // Connection thread: counts traffic of either connection towards the
    // server's totals and keeps the connection from timing out. The counts
    // are held and reported in batches at most 50 ms apart while traffic
    // goes on: a fast transfer moves a block every few microseconds, every
    // command brings two counts, and a message to the main thread for each
    // cost more than the count is worth. ReportHeldBytes reports what is
    // held at once (before a transfer's final reply, at every idle tick, at
    // the end of the thread).
    void AddBytesSent(qint64 nBytes);
    void AddBytesReceived(qint64 nBytes);
    void ReportHeldBytes();
    // Connection thread: keeps the connection from timing out while a
    // command works without traffic (a long checksum).
    void MarkActivity();
    // No traffic for longer than the Timeout setting (read at every call, so
    // a changed setting applies at once). Connection thread.
    bool HasBeenIdleTooLong() const;

    // Set by the server's DisconnectThread. Any thread.
    bool IsQuitRequested() const { return m_bQuitRequested; }
    // Sets the quit-requested flag and asks the thread to end.
    void RequestQuit();
    // A quit has been posted to this thread (and is waiting or done).
    bool IsQuitPending() const { return IsQuitPosted(); }
    // Asked to end, from outside or by itself: running work should stop.
    bool IsEnding() const { return IsQuitRequested() || IsQuitPosted(); }

    // Figures of the running transfer; safe from any thread (-1 and 0 when
    // the control connection does not exist yet or any more).
    int GetTransferPercent() const;
    int GetTransferSpeed() const;

    // Connection thread only.
    CControlSocket* GetControlSocket() const { return m_pControlSocket.get(); }

    // Connection thread: applies the admission rules and greets the client
    // or refuses it (then the thread ends; false). Run at the start, or once
    // the handshake of an implicit-TLS connection is done.
    bool AdmitAndGreet();

    // Test hook: the thread faults (an invalid write) when it handles this
    // request, as a bug in command handling would.
    void InjectFaultForTesting();

protected:
    bool InitInstance() override;
    void OnThreadMessage(const CThreadMessage& message) override;
    void ExitInstance() override;

private:
    enum class Admission { Refused, Admitted };

    bool StartConnection();
    Admission Admit();
    void Greet();
    void StartIdleTimer();
    void OnIdleTick();
    void ReportFault(const QString& strReport);
    void HoldBytes(qint64& nHeld, qint64 nBytes);
    void ReportHeldBytesAt(qint64 nNowMs);
    void PostByteCount(int nType, qint64 nBytes);
    void DeleteControlSocket();

    CFTPServer* const m_pWndServer;
    int m_hSocket; // until the control socket takes it over (connection thread)
    const bool m_bImplicitTls;
    std::atomic<unsigned> m_nThreadId{0};
    std::atomic<bool> m_bQuitRequested{false};
    std::atomic<qint64> m_nLastActivityMs; // on the coarse monotonic clock
    bool m_bStartSent = false; // connection thread

    mutable std::mutex m_csTexts; // guards the four fields below and m_pControlSocket
    QString m_strUserName;
    QString m_strRemoteHost;
    QString m_strStatus;
    qint64 m_tmLogin = 0;
    // Created, used and deleted on the connection thread; other threads
    // reach it only through GetTransferPercent/GetTransferSpeed.
    std::unique_ptr<CControlSocket> m_pControlSocket;

    QTimer* m_pIdleTimer = nullptr; // connection thread, child of ThreadContext()
    // Bytes not reported yet, and when they last were, on the coarse
    // monotonic clock; -1 before the first report (connection thread).
    qint64 m_nHeldBytesSent = 0;
    qint64 m_nHeldBytesReceived = 0;
    qint64 m_nLastByteReportMs = -1;
};
