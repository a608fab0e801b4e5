#pragma once

#include "foundation/MessageQueue.h"

#include <QThread>

#include <atomic>

// A thread that runs its own event loop and takes numbered thread messages
// and a quit request from any thread. On the new thread: InitInstance; when
// it returns true the event loop runs until the quit request is dispatched;
// ExitInstance always follows, then the objects parented to ThreadContext()
// are deleted there.
//
// Sockets, timers and other objects of the thread are created on it (in
// InitInstance or later) and must be gone when the thread ends: parent them
// to ThreadContext(), or delete them in ExitInstance.
//
// Ordering: messages and the quit request are dispatched in the order they
// were posted, so messages posted before the quit are still handled and those
// after it are dropped. A quit dispatched inside a nested wait also ends the
// outer loop once the nested work returns; the nested wait itself goes on
// until its own condition, so include IsQuitPosted in that condition.
//
// Threads: the object itself lives on the thread that created it; destroy it
// there, and only once the thread has finished (SetAutoDelete does both;
// otherwise wait, then HasEnded, then destroy).
class CThreadLoop : public QThread
{
public:
    explicit CThreadLoop(QObject* pParent = nullptr);
    ~CThreadLoop() override;

    // Any thread; returns at once.
    void PostThreadMessage(int nMessage, quintptr wParam = 0, const QString& strText = {});

    // Any thread: marks the thread as quitting at once (IsQuitPosted) and
    // queues the request that ends its loop.
    void PostQuit();
    // True from the moment a quit was posted; never cleared. Any thread.
    bool IsQuitPosted() const;

    // True once run() has returned. Read with acquire ordering: an owner that
    // waited with QThread::wait calls it before destroying the object, so
    // that ThreadSanitizer, blind to Qt's own waits, sees the order too.
    bool HasEnded() const;

    // Drops waiting thread messages of one number unhandled; returns how many.
    int RemovePendingMessages(int nMessage);

    // An object that lives on this thread, for timers and other objects of
    // the thread (as parent or as connection context).
    QObject* ThreadContext();

    // Delete this object on its own thread once the thread has finished.
    // Call before start().
    void SetAutoDelete(bool bAutoDelete);

protected:
    // On the new thread. Returning false skips the event loop.
    virtual bool InitInstance();
    // On this thread, for every message of PostThreadMessage.
    virtual void OnThreadMessage(const CThreadMessage& message);
    // On this thread, after the loop (or after a failed InitInstance).
    virtual void ExitInstance();

private:
    void run() final;
    void OnQueuedMessage(const CThreadMessage& message);
    void DeleteThreadObjects();
    void OnFinished();

    CMessageQueue m_Queue; // lives on this thread from construction on
    std::atomic<bool> m_bQuitPosted{false};
    std::atomic<bool> m_bRunReturned{false}; // set by the thread as its last step
    bool m_bQuitDispatched = false; // this thread only
    bool m_bAutoDelete = false;     // set before start, read on the object's thread
};
