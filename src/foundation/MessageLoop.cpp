#include "foundation/MessageLoop.h"

#include "foundation/MainThreadCall.h"
#include "foundation/MessageQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <optional>

namespace {

// Notes the end of a thread, on the thread it lives on. Connected by name,
// not to a lambda: the ending thread may drop the last reference to a
// connection's functor, and the reference count Qt keeps for it is not
// visible to ThreadSanitizer, which then reports the functor's deletion as
// a race with its creation here.
class CThreadEndWatch : public QObject
{
    Q_OBJECT

public:
    bool HasSeenEnd() const { return m_bEnded; }

public slots:
    void OnThreadFinished() { m_bEnded = true; }

private:
    bool m_bEnded = false;
};

// Starts the time-out again whenever the main thread dispatches an event,
// except the time-out's own tick. Application event filters only see events
// of objects on the main thread.
class CTimeoutRestarter : public QObject
{
public:
    explicit CTimeoutRestarter(QTimer& timeout)
        : m_Timeout(timeout)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~CTimeoutRestarter() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* pWatched, QEvent*) override
    {
        if (pWatched != &m_Timeout)
            m_Timeout.start();
        return false;
    }

private:
    QTimer& m_Timeout;
};

// A wait checks its condition between these two: Qt's dispatcher delivers
// what was posted and then blocks if nothing else is due, also when those
// events are what the wait was for.
void DeliverPostedEvents()
{
    QCoreApplication::sendPostedEvents();
}

void WaitForMoreEvents()
{
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

void PumpMessages()
{
    CMessageQueue::WakeInterruptedBatches();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool WaitUntil(const std::function<bool()>& done, int nTimeoutMs)
{
    const QDeadlineTimer deadline(nTimeoutMs, Qt::PreciseTimer);
    QTimer wake; // only wakes the blocked dispatcher when the deadline is due
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        DeliverPostedEvents();
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        if (!wake.isActive())
            wake.start(static_cast<int>(deadline.remainingTime()));
        WaitForMoreEvents();
    }
}

bool WaitWithMessageLoop(QThread* pThread, int nTimeoutMs)
{
    const QPointer<QThread> thread(pThread);
    bool bTimedOut = false;
    CThreadEndWatch context; // on this thread: the queued finished signal lands here
    QTimer timeout;
    timeout.setSingleShot(true);
    timeout.setTimerType(Qt::PreciseTimer);
    timeout.setInterval(nTimeoutMs);
    if (pThread) {
        // The finishing thread signals this before QThread counts it finished.
        QObject::connect(pThread, SIGNAL(finished()), &context, SLOT(OnThreadFinished()));
    }
    QObject::connect(&timeout, &QTimer::timeout, &context, [&bTimedOut] { bTimedOut = true; });
    // A destroyed thread object (QPointer) is also an ended thread.
    auto hasFinished = [&] { return context.HasSeenEnd() || !thread || !thread->isRunning(); };
    // Connected before this first test, so an end after it still wakes us.
    if (hasFinished())
        return true;

    std::optional<CTimeoutRestarter> restarter;
    if (IsMainThread())
        restarter.emplace(timeout);
    timeout.start();
    for (;;) {
        DeliverPostedEvents();
        if (hasFinished() || bTimedOut)
            return hasFinished();
        WaitForMoreEvents();
    }
}

#include "MessageLoop.moc"
