#include "foundation/MainThreadCall.h"
#include "foundation/MessageLoop.h"
#include "foundation/ThreadLoop.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMessageA = 1224;
constexpr int kMessageB = 1229;

// A loop thread whose steps are set by each test; it records what it handled
// and whether every step ran on the thread itself.
class CProbeThread : public CThreadLoop
{
public:
    std::function<bool()> onInit = [] { return true; };
    std::function<void(CProbeThread&, const CThreadMessage&)> onMessage;
    std::function<void()> onExit;

    // A failed check returns early; the thread must still end before the
    // QThread is destroyed, and may be calling the main thread meanwhile.
    ~CProbeThread() override
    {
        PostQuit();
        WaitWithMessageLoop(this, 5000);
        wait();
        HasEnded();
    }

    QList<int> Handled() const
    {
        std::lock_guard lock(m_Lock);
        return m_Handled;
    }
    QStringList Texts() const
    {
        std::lock_guard lock(m_Lock);
        return m_Texts;
    }
    bool AllStepsOnOwnThread() const
    {
        std::lock_guard lock(m_Lock);
        return m_bAllOnOwnThread;
    }

protected:
    bool InitInstance() override
    {
        NoteThread();
        return onInit();
    }
    void OnThreadMessage(const CThreadMessage& message) override
    {
        NoteThread();
        {
            std::lock_guard lock(m_Lock);
            m_Handled.append(message.nMessage);
            m_Texts.append(message.strText);
        }
        if (onMessage)
            onMessage(*this, message);
    }
    void ExitInstance() override
    {
        NoteThread();
        if (onExit)
            onExit();
    }

private:
    void NoteThread()
    {
        std::lock_guard lock(m_Lock);
        m_bAllOnOwnThread = m_bAllOnOwnThread && QThread::currentThread() == this;
    }

    mutable std::mutex m_Lock; // guards the members below
    QList<int> m_Handled;
    QStringList m_Texts;
    bool m_bAllOnOwnThread = true;
};

// Empty when the time since `timer` started lies in [minSeconds, maxSeconds],
// otherwise the time itself, for the failure message.
QString OutsideWindow(const QElapsedTimer& timer, double minSeconds, double maxSeconds)
{
    const double seconds = double(timer.elapsed()) / 1000.0;
    return seconds >= minSeconds && seconds <= maxSeconds ? QString() : QString::number(seconds);
}

} // namespace

class TestThreadLoop : public QObject
{
    Q_OBJECT

public:
    // Run on this thread by a call another thread posts (by name, so that
    // nothing the poster makes is read by this file's code).
    Q_INVOKABLE void MarkPostedCallRan() { m_bPostedCallRan = true; }

private:
    bool m_bPostedCallRan = false; // main thread

private slots:
    void init()
    {
        // Catches a timer or notifier touched from a foreign thread.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }

    void messagesRunOnTheThreadInOrderUntilQuit()
    {
        CProbeThread thread;
        thread.start();
        for (int i = 0; i < 50; ++i)
            thread.PostThreadMessage(kMessageA + i % 2, quintptr(i), QString::number(i));
        thread.PostQuit();
        thread.PostThreadMessage(kMessageB, 0, QStringLiteral("after quit"));
        QVERIFY(thread.wait(5000));

        QList<int> expectedNumbers;
        QStringList expectedTexts;
        for (int i = 0; i < 50; ++i) {
            expectedNumbers.append(kMessageA + i % 2);
            expectedTexts.append(QString::number(i));
        }
        QCOMPARE(thread.Handled(), expectedNumbers);
        QCOMPARE(thread.Texts(), expectedTexts);
        QVERIFY(thread.AllStepsOnOwnThread());
    }

    void quitIsVisibleToTheBusyThreadAtOnce()
    {
        // A long piece of work on the thread polls for a waiting quit, as a
        // running transfer does.
        std::atomic<bool> bSawQuit{false};
        CProbeThread thread;
        thread.onMessage = [&bSawQuit](CProbeThread& self, const CThreadMessage&) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!self.IsQuitPosted() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            bSawQuit = self.IsQuitPosted();
        };
        thread.start();
        thread.PostThreadMessage(kMessageA);
        QVERIFY(!thread.IsQuitPosted());
        thread.PostQuit();
        QVERIFY(thread.wait(5000));
        QVERIFY(bSawQuit);
    }

    void removePendingDropsOnlyThatMessage()
    {
        std::atomic<int> nRemoved{-1};
        CProbeThread thread;
        thread.onMessage = [&nRemoved](CProbeThread& self, const CThreadMessage& message) {
            if (message.strText != u"start")
                return;
            for (int i = 0; i < 3; ++i) {
                self.PostThreadMessage(kMessageB);
                self.PostThreadMessage(kMessageA, 0, QStringLiteral("kept"));
            }
            nRemoved = self.RemovePendingMessages(kMessageB);
            self.PostQuit();
        };
        thread.start();
        thread.PostThreadMessage(kMessageA, 0, QStringLiteral("start"));
        QVERIFY(thread.wait(5000));
        QCOMPARE(nRemoved.load(), 3);
        QCOMPARE(thread.Handled(), QList<int>({kMessageA, kMessageA, kMessageA, kMessageA}));
    }

    void failedInitSkipsTheLoopAndThreadObjectsDieOnTheThread()
    {
        std::atomic<bool> bTimerDiedOnThread{false};
        std::atomic<bool> bExitRan{false};
        CProbeThread thread;
        thread.onInit = [&thread, &bTimerDiedOnThread] {
            auto* pTimer = new QTimer(thread.ThreadContext());
            pTimer->start(60000);
            QObject::connect(pTimer, &QObject::destroyed, pTimer, [&thread, &bTimerDiedOnThread] {
                bTimerDiedOnThread = QThread::currentThread() == &thread;
            });
            return false;
        };
        thread.onExit = [&bExitRan] { bExitRan = true; };
        thread.start();
        QVERIFY(thread.wait(5000)); // no quit was posted
        QVERIFY(bExitRan);
        QVERIFY(bTimerDiedOnThread);
        QVERIFY(thread.AllStepsOnOwnThread());
    }

    void autoDeleteRemovesTheObjectAfterTheEnd()
    {
        auto* pThread = new CProbeThread;
        const QPointer<CProbeThread> guard(pThread);
        pThread->SetAutoDelete(true);
        pThread->start();
        pThread->PostQuit();
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 5000);
    }

    void blockingCallIsServedWhileTheMainThreadWaits()
    {
        // The ending thread reports to the main thread and waits for the
        // answer, while the main thread waits for the thread to end.
        std::atomic<bool> bRanOnMain{false};
        std::atomic<bool> bCallerSawResult{false};
        CProbeThread thread;
        thread.onExit = [&] {
            int nAnswer = 0;
            CallOnMainThread([&] {
                bRanOnMain = IsMainThread();
                nAnswer = 42;
            });
            bCallerSawResult = nAnswer == 42;
        };
        thread.start();
        thread.PostQuit();
        QVERIFY(WaitWithMessageLoop(&thread, 5000));
        QVERIFY(thread.wait(5000));
        QVERIFY(bRanOnMain);
        QVERIFY(bCallerSawResult);
    }

    void blockingCallRethrowsAndRunsDirectlyOnMain()
    {
        std::atomic<bool> bCaught{false};
        std::thread caller([&bCaught] {
            try {
                CallOnMainThread([] { throw std::runtime_error("refused"); });
            } catch (const std::runtime_error&) {
                bCaught = true;
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(bCaught, 5000);
        caller.join();

        bool bRan = false;
        CallOnMainThread([&bRan] { bRan = true; });
        QVERIFY(bRan);
    }

    void waitWithMessageLoopRestartsAfterEvents_data()
    {
        QTest::addColumn<int>("tickMs");
        QTest::addColumn<bool>("expectFinished");
        QTest::addColumn<double>("minSeconds");
        QTest::addColumn<double>("maxSeconds");
        // The thread is told to quit after 2.5 s; the time-out is 1 s.
        QTest::newRow("events keep the wait alive") << 250 << true << 2.0 << 4.5;
        QTest::newRow("silence ends it") << 0 << false << 0.95 << 2.0;
    }

    void waitWithMessageLoopRestartsAfterEvents()
    {
        QFETCH(int, tickMs);
        QFETCH(bool, expectFinished);
        QFETCH(double, minSeconds);
        QFETCH(double, maxSeconds);

        CProbeThread thread;
        thread.start();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [] {});
        if (tickMs > 0)
            ticker.start(tickMs);
        QTimer::singleShot(2500, Qt::PreciseTimer, &ticker, [&thread] { thread.PostQuit(); });

        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(WaitWithMessageLoop(&thread, 1000), expectFinished);
        QCOMPARE(OutsideWindow(elapsed, minSeconds, maxSeconds), QString());

        thread.PostQuit();
        QVERIFY(thread.wait(5000));
    }

    void waitWithMessageLoopReturnsAtOnceWithoutARunningThread()
    {
        CProbeThread neverStarted;
        CProbeThread ended;
        ended.start();
        ended.PostQuit();
        QVERIFY(ended.wait(5000));

        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(WaitWithMessageLoop(nullptr, 5000));
        QVERIFY(WaitWithMessageLoop(&neverStarted, 5000));
        QVERIFY(WaitWithMessageLoop(&ended, 5000));
        QVERIFY(elapsed.elapsed() < 1000);
    }

    void waitUntilDispatchesUntilDoneOrDeadline_data()
    {
        QTest::addColumn<int>("doneAfterMs");
        QTest::addColumn<bool>("expectDone");
        QTest::addColumn<double>("minSeconds");
        QTest::addColumn<double>("maxSeconds");
        // A fixed deadline of 1 s: events do not extend it.
        QTest::newRow("done by an event") << 100 << true << 0.09 << 0.9;
        QTest::newRow("deadline") << 3000 << false << 0.99 << 2.0;
    }

    void waitUntilDispatchesUntilDoneOrDeadline()
    {
        QFETCH(int, doneAfterMs);
        QFETCH(bool, expectDone);
        QFETCH(double, minSeconds);
        QFETCH(double, maxSeconds);

        bool bDone = false;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [] {});
        ticker.start(100);
        QTimer::singleShot(doneAfterMs, Qt::PreciseTimer, &ticker, [&bDone] { bDone = true; });

        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(WaitUntil([&bDone] { return bDone; }, 1000), expectDone);
        QCOMPARE(OutsideWindow(elapsed, minSeconds, maxSeconds), QString());
    }

    // Qt's dispatcher delivers what was posted and then blocks if nothing
    // else is due, also when those events finished the wait.
    void waitUntilEndsOnAPostedEvent()
    {
        m_bPostedCallRan = false;
        std::thread poster([this] {
            QThread::msleep(50);
            QMetaObject::invokeMethod(this, "MarkPostedCallRan", Qt::QueuedConnection);
        });
        QElapsedTimer elapsed;
        elapsed.start();
        const bool bEnded = WaitUntil([this] { return m_bPostedCallRan; }, 3000);
        poster.join();
        QVERIFY(bEnded);
        QCOMPARE(OutsideWindow(elapsed, 0.04, 1.0), QString());
    }

    void pumpMessagesRunsWhatIsWaiting()
    {
        QStringList handled;
        CMessageQueue queue([&handled](const CThreadMessage& message) { handled.append(message.strText); });
        std::thread poster([&queue] {
            // Stands for a connection thread reporting to the main thread.
            queue.Post(CThreadMessage{kMessageA, 7, QStringLiteral("posted")});
        });
        poster.join();
        QVERIFY(queue.IsPending(kMessageA));
        QVERIFY(handled.isEmpty());
        PumpMessages();
        QCOMPARE(handled, QStringList{QStringLiteral("posted")});
        QVERIFY(!queue.IsPending(kMessageA));
    }

    // A thread that defers its wakes pays them at most every few
    // milliseconds; the ones it owes when it goes idle right after a payment
    // must still arrive, or a client waiting for a reply would wait for ever.
    void deferredPostsArriveWhenSpellsFollowClosely()
    {
        constexpr int kRounds = 20;
        int nReplies = 0;
        CProbeThread* pThread = nullptr;
        // Made before the thread, so it outlives the thread's last payment.
        CMessageQueue replies(
            [&](const CThreadMessage&) {
                if (++nReplies < kRounds)
                    pThread->PostThreadMessage(kMessageA, 0, {});
            },
            CMessageQueue::LateWakes::Accepted);
        CProbeThread thread;
        pThread = &thread;
        thread.onInit = [] {
            CMessageQueue::DeferWakesOfThisThread();
            return true;
        };
        thread.onMessage = [&replies](CProbeThread&, const CThreadMessage&) {
            replies.Post(CThreadMessage{kMessageB, 0, {}});
        };
        thread.start();
        QElapsedTimer elapsed;
        elapsed.start();
        thread.PostThreadMessage(kMessageA, 0, {});
        // Answers at once: QTRY's pauses would give the thread time to pay.
        QVERIFY(WaitUntil([&nReplies] { return nReplies == kRounds; }, 5000));
        QCOMPARE(OutsideWindow(elapsed, 0, 2), QString());
    }

    // A handler that waits with an event loop of its own must see the items
    // queued behind it in the same batch: a blocking call among them would
    // otherwise never return.
    void itemsBehindAHandlerStillArrive_data()
    {
        QTest::addColumn<QString>("firstHandler");
        QTest::newRow("waits with WaitUntil") << "wait";
        QTest::newRow("pumps once") << "pump";
    }

    void itemsBehindAHandlerStillArrive()
    {
        QFETCH(QString, firstHandler);
        QStringList handled;
        bool bSecondSeenInside = false;
        CMessageQueue queue([&](const CThreadMessage& message) {
            handled.append(message.strText);
            if (message.strText != "first"_L1)
                return;
            if (firstHandler == "wait"_L1) {
                bSecondSeenInside = WaitUntil([&handled] { return handled.size() == 2; }, 2000);
            } else {
                PumpMessages();
                bSecondSeenInside = handled.size() == 2;
            }
        });
        queue.Post(CThreadMessage{kMessageA, 0, u"first"_s});
        queue.Post(CThreadMessage{kMessageA, 0, u"second"_s});
        QCoreApplication::sendPostedEvents(&queue);
        QVERIFY(bSecondSeenInside);
        QCOMPARE(handled, (QStringList{u"first"_s, u"second"_s}));
    }
};

QTEST_GUILESS_MAIN(TestThreadLoop)
#include "tst_threadloop.moc"
