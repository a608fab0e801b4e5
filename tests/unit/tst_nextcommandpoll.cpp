#include "ftp/NextCommandPoll.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

using namespace std::chrono_literals;

namespace {

// Counts how often it is asked; ready from the given question on (0: never).
struct Readiness {
    int nAsked = 0;
    int nReadyAt = 0;
    std::function<bool()> Ask()
    {
        return [this] { return ++nAsked == nReadyAt; };
    }
};

// A client that answered at once: the next wait may poll.
void PrimeQuickClient(CNextCommandPoll& poll)
{
    poll.AwaitInput([] { return true; });
    poll.OnInput();
}

// Input arrives now; how often the wait after it asks for more.
int AskedAfterInput(CNextCommandPoll& poll, int nReadyAt)
{
    poll.OnInput();
    Readiness readiness{0, nReadyAt};
    poll.AwaitInput(readiness.Ask());
    return readiness.nAsked;
}

} // namespace

class TestNextCommandPoll : public QObject
{
    Q_OBJECT

private slots:
    void pollsOnlyWhileTheClientKeepsUp();
    void pollingEndsWithTheBudget();
    void pollingThreadsStayBelowTheLimit();
};

void TestNextCommandPoll::pollsOnlyWhileTheClientKeepsUp()
{
    CNextCommandPoll poll(200ms, 1);
    Readiness first;
    poll.AwaitInput(first.Ask());
    QCOMPARE(first.nAsked, 0); // nothing known of the client yet

    QCOMPARE(AskedAfterInput(poll, 3), 3);

    // More than half the budget: such a client would often outlast the poll.
    QThread::msleep(120);
    QCOMPARE(AskedAfterInput(poll, 1), 0);
}

void TestNextCommandPoll::pollingEndsWithTheBudget()
{
    CNextCommandPoll poll(50ms, 1);
    PrimeQuickClient(poll);
    Readiness never;
    QElapsedTimer timer;
    timer.start();
    poll.AwaitInput(never.Ask());
    QVERIFY(timer.elapsed() >= 50);
    QVERIFY(never.nAsked > 0);

    // The input came only after the whole budget: no polling next time.
    QCOMPARE(AskedAfterInput(poll, 1), 0);
}

void TestNextCommandPoll::pollingThreadsStayBelowTheLimit()
{
    CNextCommandPoll outer(2s, 1);
    CNextCommandPoll inner(2s, 1);
    PrimeQuickClient(outer);
    PrimeQuickClient(inner);
    Readiness innerWhileOuterPolls;
    outer.AwaitInput([&] {
        inner.AwaitInput(innerWhileOuterPolls.Ask());
        return true;
    });
    QCOMPARE(innerWhileOuterPolls.nAsked, 0);

    QCOMPARE(AskedAfterInput(inner, 1), 1); // the outer poll gave its place back

    CNextCommandPoll singleProcessor(2s, 0);
    PrimeQuickClient(singleProcessor);
    QCOMPARE(AskedAfterInput(singleProcessor, 1), 0);
}

QTEST_GUILESS_MAIN(TestNextCommandPoll)
#include "tst_nextcommandpoll.moc"
