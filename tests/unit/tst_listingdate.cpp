#include "foundation/ListingDate.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// A zone eight hours ahead of UTC without daylight time, and central Europe
// with its daylight rule; POSIX rules need no zone database.
const QByteArray PLUS_EIGHT = "XST-8";
const QByteArray CENTRAL_EUROPE = "CET-1CEST,M3.5.0,M10.5.0/3";

void UseTimeZone(const QByteArray& rule)
{
    qputenv("TZ", rule);
    tzset();
}

QDateTime Utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

constexpr qint64 DAY = 86400;

} // namespace

class TestListingDate : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        UseTimeZone(PLUS_EIGHT);
    }

    void cleanupTestCase()
    {
        qunsetenv("TZ");
        tzset();
    }

    void formatListingDate_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("fileTime");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QString>("text");

        const QDateTime now = Utc(2026, 6, 15, 12, 0);
        QTest::newRow("recent, local") << PLUS_EIGHT << Utc(2026, 6, 5, 6, 3) << false << u" Jun 05 14:03 "_s;
        QTest::newRow("recent, UTC") << PLUS_EIGHT << Utc(2026, 6, 5, 6, 3) << true << u" Jun 05 06:03 "_s;
        QTest::newRow("local day differs from UTC day")
            << PLUS_EIGHT << Utc(2026, 1, 31, 20, 0) << false << u" Feb 01 04:00 "_s;
        QTest::newRow("UTC day") << PLUS_EIGHT << Utc(2026, 1, 31, 20, 0) << true << u" Jan 31 20:00 "_s;

        const QDateTime exactly350 = now.addSecs(-350 * DAY);
        QTest::newRow("exactly 350 days") << PLUS_EIGHT << exactly350 << false << u" Jun 30 20:00 "_s;
        QTest::newRow("350 days and 23 hours")
            << PLUS_EIGHT << exactly350.addSecs(-23 * 3600) << false << u" Jun 29 21:00 "_s;
        QTest::newRow("351 days") << PLUS_EIGHT << now.addSecs(-351 * DAY) << false << u" Jun 29 2025 "_s;
        // 350 days and 20 hours: shifting by the zone's 8 hours before
        // measuring the age would make it 351 days.
        QTest::newRow("age measured before the UTC shift")
            << PLUS_EIGHT << exactly350.addSecs(-20 * 3600) << true << u" Jun 29 16:00 "_s;
        QTest::newRow("far future shows its year")
            << PLUS_EIGHT << now.addSecs(400 * DAY) << false << u" Jul 20 2027 "_s;
        QTest::newRow("next month shows its year")
            << PLUS_EIGHT << Utc(2026, 7, 15, 4, 0) << false << u" Jul 15 2026 "_s;
        QTest::newRow("two hours ahead shows its year")
            << PLUS_EIGHT << now.addSecs(2 * 3600) << true << u" Jun 15 2026 "_s;
        QTest::newRow("minutes ahead count as now")
            << PLUS_EIGHT << now.addSecs(30 * 60) << true << u" Jun 15 12:30 "_s;

        QTest::newRow("old, local year") << PLUS_EIGHT << Utc(2024, 12, 31, 20, 0) << false << u" Jan 01 2025 "_s;
        QTest::newRow("old, UTC year") << PLUS_EIGHT << Utc(2024, 12, 31, 20, 0) << true << u" Dec 31 2024 "_s;

        QTest::newRow("winter file in summer, local")
            << CENTRAL_EUROPE << Utc(2026, 1, 10, 12, 0) << false << u" Jan 10 13:00 "_s;
        QTest::newRow("winter file in summer, UTC")
            << CENTRAL_EUROPE << Utc(2026, 1, 10, 12, 0) << true << u" Jan 10 12:00 "_s;
        QTest::newRow("summer file in summer, local")
            << CENTRAL_EUROPE << Utc(2026, 6, 10, 12, 0) << false << u" Jun 10 14:00 "_s;
    }

    void formatListingDate()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, fileTime);
        QFETCH(bool, utc);
        QFETCH(QString, text);
        UseTimeZone(zone);
        QCOMPARE(FormatListingDate(fileTime, utc, Utc(2026, 6, 15, 12, 0)), text);
    }

    void monthNamesAreEnglishInEveryLocale()
    {
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::Taiwan));
        const QStringList expected{u"Jan"_s, u"Feb"_s, u"Mar"_s, u"Apr"_s, u"May"_s, u"Jun"_s,
                                   u"Jul"_s, u"Aug"_s, u"Sep"_s, u"Oct"_s, u"Nov"_s, u"Dec"_s};
        for (int month = 1; month <= 12; ++month) {
            const QDateTime changed = Utc(2026, month, 3, 0, 0);
            const QString text = FormatListingDate(changed, true, changed.addDays(1));
            QCOMPARE(text, u" %1 03 00:00 "_s.arg(expected.at(month - 1)));
        }
        QLocale::setDefault(QLocale::c());
    }

    void entryUsesItsLastWriteTime()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"old.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(Utc(2020, 3, 4, 5, 6), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(FormatListingDate(QFileInfo(file.fileName()), false), u" Mar 04 2020 "_s);
        QCOMPARE(FormatListingDate(QFileInfo(file.fileName()), true), u" Mar 04 2020 "_s);
    }

    void unreadableEntryShowsTheCurrentTime()
    {
        const QFileInfo missing(u"/nonexistent/folder/file"_s);
        const QDateTime before = QDateTime::currentDateTime();
        const QString text = FormatListingDate(missing, false);
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY2(text == FormatListingDate(before, false, before) || text == FormatListingDate(after, false, after),
                 qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestListingDate)
#include "tst_listingdate.moc"
