#pragma once

#include "foundation/ThreadMessage.h"

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// A mailbox that belongs to the thread the object lives on. Any thread may
// post messages or make blocking calls; the owning thread's event loop
// delivers them one by one, in the order they were handed in, between its
// other events (socket and timer notifications), and also inside nested
// waits (PumpMessages, WaitUntil, WaitWithMessageLoop).
//
// The items wait in our own list under a std::mutex, and only an empty wake
// event goes through Qt's event queue. That keeps the hand-over visible to
// ThreadSanitizer (Qt's own queue locks are not), counts what RemovePending
// drops, and lets any thread ask whether a kind of message is waiting.
// A wake event is posted only when none is waiting, and one wake delivers
// every item queued by then (a busy transfer posts thousands of byte counts
// a second, and waking the owning thread for each one cost more than
// handling it), for at most a few milliseconds: the rest gets a new wake, so
// a thread that falls behind still serves its timers and sockets. When an item's handler runs a nested wait, the items left
// behind it get another wake.
//
// A thread that posts many notifications to another thread's queue (a
// connection thread reporting to the main thread) may defer the wakes of its
// posts until it is about to wait for events itself: what one busy spell of
// that thread posts then costs the receiving thread one wake, and spells
// that follow each other closely share one. Blocking calls always wake at
// once, and reach the owner behind the deferred posts. Only a queue made
// with LateWakes::Accepted takes deferred wakes: the poster keeps a pointer
// to it until it pays them, so the queue must outlive every thread that
// defers. Posts to any other queue wake at once, so that a queue that goes
// with its thread (another connection's) is never woken after it is gone.
//
// Threads: m_Items and m_bWakePending are guarded by m_Lock, which is never
// held while a handler or a call runs, so handlers may post to their own
// queue.
class CMessageQueue : public QObject
{
public:
    using Handler = std::function<void(const CThreadMessage&)>;
    enum class LateWakes
    {
        Refused,  // every post wakes the owner at once
        Accepted, // the queue outlives every thread that defers its wakes
    };

    // `handler` runs on the owning thread for every posted message.
    explicit CMessageQueue(Handler handler, LateWakes lateWakes = LateWakes::Refused);
    // Releases callers still blocked in Call: their calls are dropped unrun.
    // Destroy the queue on its own thread, or after that thread has ended.
    ~CMessageQueue() override;

    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // Any thread; returns at once.
    void Post(CThreadMessage message);

    // Any thread: runs `call` on the owning thread and returns after it has
    // run; an exception it throws is rethrown here. On the owning thread the
    // call runs at once. The owning thread must keep dispatching events (its
    // loop, or a nested wait of this layer) or the caller waits for ever.
    // Returns false only when the queue was destroyed before the call ran.
    bool Call(const std::function<void()>& call);

    // From now on, posts of the calling thread to queues of other threads
    // that accept late wakes wake their owners only at FlushDeferredWakes, which runs when this
    // thread's event loop (or a nested wait) is about to block - at most
    // every 50 ms, later ones from this thread's loop once that time is over -
    // and when a CThreadLoop ends. Call it on the thread itself, once its
    // event dispatcher exists.
    static void DeferWakesOfThisThread();
    // Wakes the owners of queues the calling thread has posted to without
    // waking them. Call it before this thread blocks outside its event loop.
    static void FlushDeferredWakes();
    // A handler of this thread is about to dispatch events itself (a nested
    // wait): the items behind it in its batch get a wake. Event loops that
    // block tell us on their own; call it before dispatching without blocking.
    static void WakeInterruptedBatches();

    // Drops every waiting message with this number unhandled and returns how
    // many there were. Blocking calls are never dropped. Any thread.
    int RemovePending(int nMessage);
    bool IsPending(int nMessage) const;

protected:
    bool event(QEvent* pEvent) override;

private:
    struct CallState;
    struct Item
    {
        CThreadMessage message;
        const std::function<void()>* pCall = nullptr; // set for a blocking call
        CallState* pState = nullptr;                  // the blocked caller's wait
    };

    static void FlushDeferredWakesSoon();
    static void WatchNestedWaits();
    void Enqueue(Item item, bool bMayDeferWake);
    void WakeIfItemsWait();
    bool TakeNext(Item& item);
    QEvent* MakeWakeIfNoneWaiting(); // with m_Lock held
    void Deliver(const Item& item);
    static void RunCall(const Item& item);
    static void Complete(CallState* pState, bool bRan, std::exception_ptr error);

    Handler m_Handler;
    const LateWakes m_LateWakes;
    mutable std::mutex m_Lock; // guards m_Items and m_bWakePending
    std::deque<Item> m_Items;
    bool m_bWakePending = false; // a wake event is in Qt's queue, not yet begun
};
