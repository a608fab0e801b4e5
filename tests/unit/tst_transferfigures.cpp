// The progress and speed of a data connection as the main thread reads them.
#include "ftp/TransferFigures.h"

#include <QTest>

class TestTransferFigures : public QObject
{
    Q_OBJECT

private slots:
    // Position and size are in units of 2 GiB, because percent() shifts both left by 31 bits. The
    // ratios stay the same, but the values no longer fit 32 bits: 3 of 4 becomes 6 GiB of 8 GiB.
    void percent_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("percent");
        QTest::newRow("no data connection") << false << qint64(5) << qint64(10) << -1;
        // A size of zero means there is nothing to measure against, so the answer is -1 and not 0
        // percent, and no division by zero may happen.
        QTest::newRow("no download (listing, upload)") << true << qint64(0) << qint64(0) << -1;
        QTest::newRow("start") << true << qint64(0) << qint64(10) << 0;
        QTest::newRow("truncated") << true << qint64(2) << qint64(3) << 66;
        QTest::newRow("almost done") << true << qint64(999) << qint64(1000) << 99;
        QTest::newRow("done") << true << qint64(1000) << qint64(1000) << 100;
        QTest::newRow("beyond 2 GiB") << true << qint64(3) << qint64(4) << 75;
    }

    void percent()
    {
        QFETCH(bool, open);
        QFETCH(qint64, position);
        QFETCH(qint64, size);
        QFETCH(int, percent);
        CTransferFigures figures;
        figures.Open(100);
        figures.SetDownloadProgress(position << 31, size << 31);
        if (!open)
            figures.Close();
        QCOMPARE(figures.GetPercent(), percent);
    }

    void speed_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("speed");
        // No whole second has passed yet, so the speed is 0 instead of a division by zero.
        QTest::newRow("first second") << qint64(0) << qint64(1 << 20) << 0;
        QTest::newRow("one second") << qint64(1) << qint64(1 << 20) << 1024;
        // The speed is in units of 1024 bytes per second, rounded down: 10000 / 3 / 1024 is about
        // 3.26, giving 3.
        QTest::newRow("truncated") << qint64(3) << qint64(10000) << 3;
        QTest::newRow("clock gone back") << qint64(-5) << qint64(10000) << 0;
    }

    void speed()
    {
        QFETCH(qint64, seconds);
        QFETCH(qint64, bytes);
        QFETCH(int, speed);
        CTransferFigures figures;
        figures.Open(1000);
        figures.AddBytesTransferred(bytes / 2);
        // Two calls show that the bytes add up; taking the rest instead of a second half keeps the
        // total exact for an odd count.
        figures.AddBytesTransferred(bytes - bytes / 2);
        QCOMPARE(figures.GetSpeed(1000 + seconds), speed);
        figures.Close();
        QCOMPARE(figures.GetSpeed(1000 + seconds), 0);
    }

    // A new data connection starts from nothing.
    void openResets()
    {
        CTransferFigures figures;
        figures.Open(0);
        figures.SetDownloadProgress(5, 10);
        figures.AddBytesTransferred(1 << 20);
        // Opened again without a Close() in between, so the reset has to come from Open() itself.
        // One second later, a leftover 1 MiB would show as a speed of 1024, and the old progress
        // as 50 percent.
        figures.Open(10);
        QCOMPARE(figures.GetPercent(), -1);
        QCOMPARE(figures.GetSpeed(11), 0);
    }
};

QTEST_GUILESS_MAIN(TestTransferFigures)
#include "tst_transferfigures.moc"
