// The speed limit's block rules, driven by a clock that moves only when the
// throttle sleeps (or when the test says so).
#include "ftp/SpeedThrottle.h"

#include <QList>
#include <QTest>

class TestSpeedThrottle : public QObject
{
    Q_OBJECT

private:
    qint64 m_nNow = 1000;
    QList<qint64> m_Sleeps;

    CSpeedThrottle MakeThrottle(int nKBps)
    {
        CSpeedThrottle throttle([this] { return m_nNow; },
                                [this](qint64 nMs) {
                                    m_Sleeps.append(nMs);
                                    m_nNow += nMs;
                                });
        throttle.SetLimit(nKBps);
        return throttle;
    }

    // Sends whole blocks while the throttle allows, until the clock reaches
    // nUntilMs; returns the bytes sent.
    static qint64 SendUntil(CSpeedThrottle& throttle, const qint64& nNow, qint64 nUntilMs)
    {
        qint64 nBytes = 0;
        while (nNow < nUntilMs) {
            if (!throttle.ThrottleBlock())
                continue;
            throttle.CountBlock(throttle.BlockSize());
            nBytes += throttle.BlockSize();
        }
        return nBytes;
    }

private slots:
    void init()
    {
        m_nNow = 1000;
        m_Sleeps.clear();
    }

    void withoutLimitEveryBlockGoes()
    {
        CSpeedThrottle throttle = MakeThrottle(0);
        for (int i = 0; i < 1000; ++i) {
            QVERIFY(throttle.ThrottleBlock());
            throttle.CountBlock(1 << 20);
        }
        QVERIFY(m_Sleeps.isEmpty());
        QCOMPARE(throttle.BlockSize(), 4096);
    }

    void windowAllowance_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<qint64>("windowBytes");
        QTest::addColumn<bool>("allowed");
        // A tenth of the limit per window, each byte counted once.
        QTest::newRow("100 KB/s, 10 KiB used") << 100 << qint64(10 * 1024) << true;
        QTest::newRow("100 KB/s, just under 11 KiB") << 100 << qint64(11 * 1024 - 1) << true;
        QTest::newRow("100 KB/s, 11 KiB") << 100 << qint64(11 * 1024) << false;
        QTest::newRow("500 KB/s, 50 KiB") << 500 << qint64(50 * 1024) << true;
        QTest::newRow("500 KB/s, 51 KiB") << 500 << qint64(51 * 1024) << false;
        QTest::newRow("5 KB/s: nothing allowed beyond 1 KiB") << 5 << qint64(1024) << false;
        QTest::newRow("5 KB/s, first bytes") << 5 << qint64(1023) << true;
    }

    void windowAllowance()
    {
        QFETCH(int, limit);
        QFETCH(qint64, windowBytes);
        QFETCH(bool, allowed);
        CSpeedThrottle throttle = MakeThrottle(limit);
        throttle.CountBlock(windowBytes);
        m_nNow += 40;
        QCOMPARE(throttle.ThrottleBlock(), allowed);
        QCOMPARE(m_Sleeps, allowed ? QList<qint64>() : QList<qint64>{60}); // to the window's end
        QCOMPARE(throttle.BlockSize(), allowed ? 4096 : 4096 - 409);
    }

    // At 10 KB/s every window is overdrawn, so each one shrinks the blocks
    // by 409 bytes until they reach 100.
    void blocksShrinkToTheMinimum()
    {
        CSpeedThrottle throttle = MakeThrottle(10);
        QList<int> sizes;
        while (sizes.size() < 12) {
            if (throttle.ThrottleBlock())
                throttle.CountBlock(throttle.BlockSize());
            else
                sizes.append(throttle.BlockSize());
        }
        QCOMPARE(sizes, (QList<int>{3687, 3278, 2869, 2460, 2051, 1642, 1233, 824, 415, 100, 100, 100}));
        for (qint64 nSleep : std::as_const(m_Sleeps))
            QVERIFY(nSleep > 0 && nSleep <= 100);
    }

    // A window that ends below its allowance lets the blocks grow by 409,
    // never beyond 4096.
    void blocksGrowBackInQuietWindows()
    {
        CSpeedThrottle throttle = MakeThrottle(10);
        for (int i = 0; i < 3; ++i) {
            throttle.CountBlock(4096);
            QVERIFY(!throttle.ThrottleBlock());
            QVERIFY(throttle.ThrottleBlock()); // the next window
        }
        QCOMPARE(throttle.BlockSize(), 4096 - 3 * 409);
        throttle.SetLimit(1000);
        QList<int> sizes;
        for (int i = 0; i < 5; ++i) {
            m_nNow += 100;
            QVERIFY(throttle.ThrottleBlock());
            sizes.append(throttle.BlockSize());
        }
        QCOMPARE(sizes, (QList<int>{3278, 3687, 4096, 4096, 4096}));
    }

    void sustainedRate_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("50 KB/s") << 50;
        QTest::newRow("500 KB/s") << 500;
        QTest::newRow("5000 KB/s") << 5000;
    }

    // Over ten seconds the limit is met within a few percent (plus at most
    // the allowance's rounding of 1 KiB per window).
    void sustainedRate()
    {
        QFETCH(int, limit);
        CSpeedThrottle throttle = MakeThrottle(limit);
        const qint64 nBytes = SendUntil(throttle, m_nNow, m_nNow + 10000);
        const double dKBps = double(nBytes) / 1024.0 / 10.0;
        QVERIFY2(dKBps >= limit * 0.97 && dKBps <= limit * 1.03 + 10 + 41, qPrintable(QString::number(dKBps)));
    }
};

QTEST_GUILESS_MAIN(TestSpeedThrottle)
#include "tst_speedthrottle.moc"
