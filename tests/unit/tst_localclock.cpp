/*
 * Checks the date and time stamps built from fixed CLocalTime values, then compares LocalTimeNow
 * with Qt's own local clock under a zone chosen by the test.
 */
#include "foundation/LocalClock.h"

#include <QDateTime>
#include <QTest>
#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;

class TestLocalClock : public QObject
{
    Q_OBJECT

private slots:
    void stamps_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("millisecond");
        QTest::addColumn<QString>("dayStamp");
        QTest::addColumn<QString>("clockStamp");
        QTest::newRow("single digits padded") << 2026 << 5 << 9 << 7 << u"09/05/2026 "_s
                                              << u"08:01:19.007 "_s;
        QTest::newRow("end of year") << 2026 << 12 << 31 << 999 << u"31/12/2026 "_s
                                     << u"08:01:19.999 "_s;
    }

    void stamps()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, millisecond);
        // Hour 8 and minute 1 are the same for both rows, so their leading zeros are checked each
        // time.
        const CLocalTime time{year, month, day, 8, 1, 19, millisecond};
        QTEST(DayStamp(time), "dayStamp");
        QTEST(ClockStamp(time), "clockStamp");
    }

    // The clock reads the zone the process was started in, like QDateTime.
    void nowIsLocalTime()
    {
        // The zone is set before either clock is read, and tzset makes the C library take up the
        // new TZ. In POSIX notation XST-8 lies eight hours east of UTC.
        qputenv("TZ", "XST-8");
        tzset();
        const QDateTime before = QDateTime::currentDateTime();
        const CLocalTime now = LocalTimeNow();
        const QDateTime read(QDate(now.nYear, now.nMonth, now.nDay),
                             QTime(now.nHour, now.nMinute, now.nSecond, now.nMillisecond));
        // Two seconds allow for a slow run, while a clock that gave UTC instead would be 28,800
        // seconds off.
        QVERIFY2(qAbs(before.msecsTo(read)) < 2000,
                 qPrintable(before.toString() + u" / "_s + read.toString()));
    }
};

QTEST_MAIN(TestLocalClock)
#include "tst_localclock.moc"
