#include "foundation/MessageQueue.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <vector>

namespace {

// A thread that defers its wakes pays them when it is about to block, but
// not more often than this: a client that sends small commands one after
// another would otherwise wake the receiving thread for every command. Each
// wake of the main thread costs a busy connection thread far more than its
// own few system calls (about 100 us of its CPU per wake on a two-core
// virtual machine), and a live trace a twentieth of a second late is not
// seen as late; byte counts of a transfer go at the same pace.
constexpr qint64 kWakeCoalescingMs = 50;
// How long one wake may deliver before the rest waits for the next wake.
// A thread that falls behind (the main thread under a flood of
// notifications) would otherwise run one batch of tens of thousands of
// items while its timers, sockets and painting wait.
constexpr qint64 kBatchBudgetNs = 5'000'000;
// The clock is read once per this many items.
constexpr int kItemsPerClockRead = 32;

// The calling thread's choice, the queues it owes a wake, the time since it
// last paid them and the timer that pays them late (that thread).
thread_local bool t_bDeferWakes = false;
thread_local std::vector<CMessageQueue*> t_QueuesOwedWake;
thread_local QElapsedTimer t_SinceFlush;
thread_local QPointer<QTimer> t_pFlushTimer;
// Queues whose batch this thread is delivering, innermost last, and the
// dispatcher that tells us of its nested waits (that thread).
thread_local std::vector<CMessageQueue*> t_QueuesDelivering;
thread_local QPointer<QAbstractEventDispatcher> t_pWatchedDispatcher;

QEvent::Type WakeEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

// Lives on the blocked caller's stack; the owning thread signals it.
struct CMessageQueue::CallState
{
    std::mutex lock; // guards the three fields below
    std::condition_variable finished;
    bool bFinished = false;
    bool bRan = false;
    std::exception_ptr error;
};

CMessageQueue::CMessageQueue(Handler handler, LateWakes lateWakes)
    : m_Handler(std::move(handler))
    , m_LateWakes(lateWakes)
{
}

CMessageQueue::~CMessageQueue()
{
    std::deque<Item> abandoned;
    {
        std::lock_guard lock(m_Lock);
        abandoned.swap(m_Items);
    }
    for (const Item& item : abandoned) {
        if (item.pState)
            Complete(item.pState, false, nullptr);
    }
}

void CMessageQueue::Post(CThreadMessage message)
{
    Enqueue(Item{std::move(message), nullptr, nullptr}, true);
}

bool CMessageQueue::Call(const std::function<void()>& call)
{
    if (thread() == QThread::currentThread()) {
        call();
        return true;
    }
    CallState state;
    Enqueue(Item{{}, &call, &state}, false);
    std::unique_lock lock(state.lock);
    state.finished.wait(lock, [&state] { return state.bFinished; });
    if (state.error)
        std::rethrow_exception(state.error);
    return state.bRan;
}

int CMessageQueue::RemovePending(int nMessage)
{
    std::lock_guard lock(m_Lock);
    return static_cast<int>(std::erase_if(m_Items, [nMessage](const Item& item) {
        return !item.pCall && item.message.nMessage == nMessage;
    }));
}

bool CMessageQueue::IsPending(int nMessage) const
{
    std::lock_guard lock(m_Lock);
    return std::any_of(m_Items.begin(), m_Items.end(), [nMessage](const Item& item) {
        return !item.pCall && item.message.nMessage == nMessage;
    });
}

bool CMessageQueue::event(QEvent* pEvent)
{
    // The lock orders the poster's making of the wake event before this
    // thread reads it (Qt's own queue lock is invisible to ThreadSanitizer).
    std::unique_lock lock(m_Lock);
    if (pEvent->type() != WakeEventType()) {
        lock.unlock();
        return QObject::event(pEvent);
    }
    m_bWakePending = false;
    // Items that arrive meanwhile wait for the next wake, and so does what
    // is left when the batch has used its time, so socket and timer events
    // still get their turn between batches.
    std::size_t nBatch = m_Items.size();
    lock.unlock();
    WatchNestedWaits();
    t_QueuesDelivering.push_back(this);
    // Also when a handler throws: what is left of the batch gets a wake.
    const auto endBatch = qScopeGuard([this] {
        t_QueuesDelivering.pop_back();
        WakeIfItemsWait();
    });
    QElapsedTimer clock;
    clock.start();
    Item item;
    for (int nDelivered = 1; nBatch-- > 0 && TakeNext(item); ++nDelivered) {
        Deliver(item);
        if (nDelivered % kItemsPerClockRead == 0 && clock.nsecsElapsed() > kBatchBudgetNs)
            break;
    }
    return true;
}

// The rest of a batch waits for its handler only while nothing dispatches
// events; a handler that waits with an event loop of its own needs a wake for
// it, or a call queued behind it would never run. The wake is posted only
// then: posting it ahead for every batch woke the thread twice per batch.
void CMessageQueue::WatchNestedWaits()
{
    QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance();
    if (t_pWatchedDispatcher == pDispatcher)
        return;
    t_pWatchedDispatcher = pDispatcher;
    QObject::connect(pDispatcher, &QAbstractEventDispatcher::aboutToBlock, pDispatcher, &WakeInterruptedBatches);
}

void CMessageQueue::WakeInterruptedBatches()
{
    for (CMessageQueue* pQueue : t_QueuesDelivering)
        pQueue->WakeIfItemsWait();
}

void CMessageQueue::Enqueue(Item item, bool bMayDeferWake)
{
    const bool bDeferWake = bMayDeferWake && t_bDeferWakes && m_LateWakes == LateWakes::Accepted
        && thread() != QThread::currentThread();
    QEvent* pWake = nullptr;
    {
        std::lock_guard lock(m_Lock);
        m_Items.push_back(std::move(item));
        if (!bDeferWake)
            pWake = MakeWakeIfNoneWaiting();
    }
    if (pWake)
        QCoreApplication::postEvent(this, pWake);
    else if (bDeferWake && std::find(t_QueuesOwedWake.begin(), t_QueuesOwedWake.end(), this) == t_QueuesOwedWake.end())
        t_QueuesOwedWake.push_back(this);
}

void CMessageQueue::DeferWakesOfThisThread()
{
    t_bDeferWakes = true;
    QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance();
    Q_ASSERT_X(pDispatcher, "CMessageQueue", "the thread has no event dispatcher yet");
    auto* pTimer = new QTimer(pDispatcher); // goes with the thread's dispatcher
    pTimer->setSingleShot(true);
    pTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, &FlushDeferredWakes);
    t_pFlushTimer = pTimer;
    QObject::connect(pDispatcher, &QAbstractEventDispatcher::aboutToBlock, pDispatcher, &FlushDeferredWakesSoon);
}

void CMessageQueue::FlushDeferredWakes()
{
    for (CMessageQueue* pQueue : t_QueuesOwedWake)
        pQueue->WakeIfItemsWait();
    t_QueuesOwedWake.clear();
    t_SinceFlush.start();
    if (t_pFlushTimer)
        t_pFlushTimer->stop();
}

// Now, or from the thread's own loop once the coalescing time is over.
void CMessageQueue::FlushDeferredWakesSoon()
{
    if (t_QueuesOwedWake.empty())
        return;
    const qint64 nSinceMs = t_SinceFlush.isValid() ? t_SinceFlush.elapsed() : kWakeCoalescingMs;
    if (nSinceMs >= kWakeCoalescingMs || !t_pFlushTimer)
        FlushDeferredWakes();
    else if (!t_pFlushTimer->isActive())
        t_pFlushTimer->start(int(kWakeCoalescingMs - nSinceMs));
}

void CMessageQueue::WakeIfItemsWait()
{
    QEvent* pWake = nullptr;
    {
        std::lock_guard lock(m_Lock);
        if (!m_Items.empty())
            pWake = MakeWakeIfNoneWaiting();
    }
    if (pWake)
        QCoreApplication::postEvent(this, pWake);
}

// Made under the lock, so that the lock orders its allocation before the
// owning thread frees it.
QEvent* CMessageQueue::MakeWakeIfNoneWaiting()
{
    if (m_bWakePending)
        return nullptr;
    m_bWakePending = true;
    return new QEvent(WakeEventType());
}

bool CMessageQueue::TakeNext(Item& item)
{
    std::lock_guard lock(m_Lock);
    if (m_Items.empty())
        return false;
    item = std::move(m_Items.front());
    m_Items.pop_front();
    return true;
}

void CMessageQueue::Deliver(const Item& item)
{
    if (item.pCall)
        RunCall(item);
    else
        m_Handler(item.message);
}

void CMessageQueue::RunCall(const Item& item)
{
    std::exception_ptr error;
    try {
        (*item.pCall)();
    } catch (...) {
        error = std::current_exception();
    }
    Complete(item.pState, true, error);
}

void CMessageQueue::Complete(CallState* pState, bool bRan, std::exception_ptr error)
{
    // Notify while holding the lock: the caller may destroy the state as soon
    // as it sees bFinished.
    std::lock_guard lock(pState->lock);
    pState->bRan = bRan;
    pState->error = std::move(error);
    pState->bFinished = true;
    pState->finished.notify_all();
}
