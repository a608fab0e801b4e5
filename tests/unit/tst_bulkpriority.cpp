#include "foundation/BulkPriority.h"

#include <QTest>

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

int ThreadNiceness()
{
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
}

// Whether this process may raise a thread's priority back (root, or a
// niceness limit that allows it).
bool MayRaisePriority()
{
    rlimit limit{};
    return geteuid() == 0 || (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur >= 20);
}

} // namespace

class TestBulkPriority : public QObject
{
    Q_OBJECT

private slots:
    // Only the thread that moves the bulk data steps back, by the same amount
    // whatever it started at, and comes back where it was.
    void lowersOnlyTheCallingThreadAndRestores()
    {
        const int nMain = ThreadNiceness();
        int nLowered = -100;
        int nAfter = -100;
        int nTwice = -100;
        std::thread worker([&] {
            const int nStart = ThreadNiceness();
            {
                CBulkPriority priority;
                priority.Lower();
                nLowered = ThreadNiceness() - nStart;
                priority.Lower(); // once only
                nTwice = ThreadNiceness() - nStart;
            }
            nAfter = ThreadNiceness() - nStart;
        });
        worker.join();
        QCOMPARE(ThreadNiceness(), nMain);
        QCOMPARE(nLowered, std::min(CBulkPriority::BulkNiceness, 19 - nMain));
        QCOMPARE(nTwice, nLowered);
        if (!MayRaisePriority())
            QSKIP("this process may not raise a priority back");
        QCOMPARE(nAfter, 0);
    }
};

QTEST_GUILESS_MAIN(TestBulkPriority)
#include "tst_bulkpriority.moc"
