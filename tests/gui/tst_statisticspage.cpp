/*
 * Checks the statistics page from three sides: the counter list, the view over the recorded
 * transfers, and the text of the uptime clock. Tests that need recorded transfers write
 * reports.xml between SetUp and Open, then pick a category and compare headings and rows. The
 * counter tests either make a real FTP download or start from stored values. Small accessors find
 * the controls again on each call, because every test that needs a window opens its own; they may
 * be called only once Open has run.
 */
#include "AdminWindowFixture.h"
#include "admin/CommandIds.h"
#include "admin/PageTable.h"
#include "admin/StatisticsPage.h"
#include "controls/BlueListCtrl.h"
#include "foundation/ByteSize.h"
#include "protocol/DataChannel.h"

#include <QComboBox>
#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace {
constexpr int CounterListId = 1062;
constexpr int RecordViewId = 1063;
constexpr int CategoryId = 1124;

struct Record
{
    QString strKind; // the element's name
    QString strFile;
    QString strUser;
    QString strAddress;
};

// Builds the file as UTF-16 text with a byte order mark. The fields go in unescaped, so a record
// must not contain characters such as < or &. The arguments follow the numbers in the template
// (kind, user, address, file), not the order of the struct's fields; %1 serves both the opening
// and the closing tag.
QByteArray ReportsFile(const QList<Record>& records)
{
    QString text = u"<?xml version=\"1.0\" encoding=\"Unicode\"?>\r\n"
                   u"<REPORTS Description=\"Quillon FTP Server Statistics\">\r\n"_s;
    for (const Record& record : records) {
        text += u"<%1>\r\n\t<USER>%2</USER>\r\n\t<IPADDRESS>%3</IPADDRESS>\r\n"
                u"\t<FILENAME>%4</FILENAME>\r\n\t<STATUS>Successful</STATUS>\r\n</%1>\r\n"_s.arg(
                    record.strKind, record.strUser, record.strAddress, record.strFile);
    }
    return TestData::utf16WithBom(text + u"</REPORTS>\r\n"_s);
}

Record Download(const QString& file, const QString& user, const QString& address)
{
    return {u"DOWNLOADRECORD"_s, file, user, address};
}
} // namespace

// The statistics page in the window: counters fed by a real server, the
// uptime clock, and the record view over reports.xml.
class TestStatisticsPage : public QObject
{
    Q_OBJECT

private:
    AdminWindowFixture m_Fixture;

    CBlueListCtrl& counters() { return *m_Fixture.Find<CBlueListCtrl>(CounterListId); }
    CBlueListCtrl& records() { return *m_Fixture.Find<CBlueListCtrl>(RecordViewId); }
    QComboBox& category() { return *m_Fixture.Find<QComboBox>(CategoryId); }
    // Column 1 holds the value, column 0 the caption. The row numbers used by the tests are those
    // of the list in initialRows, so inserting a counter there shifts them.
    QString counter(int nRow) { return counters().model()->index(nRow, 1).data().toString(); }
    QStringList recordRows() { return AdminWindowFixture::Rows(records()); }
    QStringList headings()
    {
        QStringList texts;
        for (int i = 0; i < records().model()->columnCount(); ++i)
            texts << records().model()->headerData(i, Qt::Horizontal).toString();
        return texts;
    }
    bool writeReports(const QList<Record>& list)
    {
        return TestData::writeAll(m_Fixture.DataPath(u"reports.xml"_s), ReportsFile(list));
    }
    // Needed before mouse clicks on the header, which has to be laid out on screen. A failed
    // QVERIFY returns from this helper only, not from the calling test.
    void showPage()
    {
        CApplicationDlg& window = m_Fixture.Window();
        window.ShowPage(PageType::Statistics);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Clicks the middle of a heading: a section that starts at 100 and is 80 wide is hit at x =
    // 140. The viewport is the target because it is the widget that receives a header's mouse
    // events.
    void clickHeading(int nColumn)
    {
        QHeaderView& header = *records().header();
        QTest::mouseClick(
            header.viewport(), Qt::LeftButton, {},
            QPoint(header.sectionViewportPosition(nColumn) + header.sectionSize(nColumn) / 2,
                   header.height() / 2));
    }

private slots:
    void cleanup() { m_Fixture.TearDown(); }

    void initialRows()
    {
        QVERIFY(m_Fixture.SetUp());
        m_Fixture.Open();
        // Rows joins the cells of a row with "|", so the separating row without caption and value
        // appears as a lone "|". It counts as row 8, which puts the peak of simultaneous
        // connections at 9.
        QCOMPARE(
            AdminWindowFixture::Rows(counters()),
            (QStringList{u"總連線數|0"_s, u"目前連線數|0"_s, u"已下載檔案|0"_s, u"已上傳檔案|0"_s,
                         u"下載失敗數|0"_s, u"上傳失敗數|0"_s, u"接收檔案大小總計(KB)|0 bytes"_s,
                         u"傳遞檔案大小總計(KB)|0 bytes"_s, u"|"_s, u"最大同時連線數|0"_s,
                         u"伺服器啟動時間|停止"_s, u"總計上線時間|00:00:00"_s}));
        QCOMPARE(category().currentIndex(), 0);
        QCOMPARE(category().count(), 5);
        // Without a category the view has one heading, which says that nothing is chosen yet.
        QCOMPARE(headings(), QStringList{u"尚未選擇項目"_s});
    }

    void countersAfterDownload()
    {
        QVERIFY(m_Fixture.SetUp(u"AutoActivate=1\nEnableStatistics=1\nStatisticsInterval=1\n"_s));
        m_Fixture.Open();
        QVERIFY(m_Fixture.AddAccount(u"bob"_s));
        QVERIFY(TestData::writeAll(m_Fixture.DataPath(u"data.bin"_s), QByteArray(3000, 'x')));
        FtpTestClient client;
        QVERIFY(client.connect(quint16(m_Fixture.Server().GetListeningPort())));
        QVERIFY(client.expect(220));
        QVERIFY(client.expectAfter(u"USER bob"_s, 331));
        QVERIFY(client.expectAfter(u"PASS pw"_s, 230));
        QVERIFY(client.expectAfter(u"TYPE I"_s, 200));
        DataChannel data;
        // The data connection is opened on the port from the PASV reply before RETR is sent; the
        // file then arrives between replies 150 and 226.
        QVERIFY(data.connectTo(DataChannel::passivePort(client.command(u"PASV"_s))));
        QVERIFY(client.expectAfter(u"RETR data.bin"_s, 150));
        QCOMPARE(data.readAll().size(), 3000);
        QVERIFY(client.expect(226));
        // The page follows the server with a delay, so the download count is awaited first; the
        // rows below are then read without waiting.
        QTRY_COMPARE(counter(2), u"1"_s);
        QCOMPARE(counter(0), u"1"_s);
        QCOMPARE(counter(1), u"1"_s);
        QCOMPARE(counter(9), u"1"_s);
        QCOMPARE(counter(7), FormatByteSize(qint64(m_Fixture.Server().GetTotalSent())));
        // The total must exceed the file's 3000 bytes, so it has to cover more than the file's
        // content.
        QVERIFY(m_Fixture.Server().GetTotalSent() > 3000);

        category().setCurrentIndex(2);
        QCOMPARE(recordRows().size(), 1);
        QVERIFY2(recordRows().value(0).startsWith(u"127.0.0.1|bob|"_s),
                 qPrintable(recordRows().value(0)));
        // Only the end of the file name is compared, so the test does not depend on the folder
        // recorded in front of it.
        QVERIFY(recordRows().value(0).endsWith(u"data.bin"_s));
        QVERIFY(client.expectAfter(u"QUIT"_s, 221));
        // The connection leaves the count some time after the reply to QUIT, hence the wait.
        QTRY_COMPARE(counter(1), u"0"_s);
    }

    void categories_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("0: none") << 0 << QStringList{u"尚未選擇項目"_s} << QStringList{};
        // One file name is the start of the other: two rows.
        QTest::newRow("1: downloads per file")
            << 1 << QStringList{u"檔案名稱"_s, u"下載次數"_s}
            << QStringList{u"a.txt|2"_s, u"a.txt.bak|1"_s, u"b.txt|1"_s};
        QTest::newRow("2: downloads")
            << 2 << QStringList{u"IP 位址"_s, u"登入帳號"_s, u"檔案名稱"_s}
            << QStringList{u"10.0.0.1|bob|a.txt"_s, u"10.0.0.1|amy|a.txt.bak"_s,
                           u"10.0.0.2|bob|b.txt"_s, u"10.0.0.3|Carl|a.txt"_s};
        QTest::newRow("3: uploads") << 3 << QStringList{u"IP 位址"_s, u"登入帳號"_s, u"檔案名稱"_s}
                                    << QStringList{u"10.0.0.2|bob|up.bin"_s};
        // Two users at one address: one row, the first user's name.
        QTest::newRow("4: per address")
            << 4 << QStringList{u"IP 位址"_s, u"登入帳號"_s, u"下載檔案數"_s, u"上傳檔案數"_s}
            << QStringList{u"10.0.0.1|bob|2|0"_s, u"10.0.0.2|bob|1|1"_s, u"10.0.0.3|Carl|1|0"_s};
    }

    void categories()
    {
        QFETCH(int, category);
        QFETCH(QStringList, headings);
        QFETCH(QStringList, rows);
        QVERIFY(m_Fixture.SetUp());
        QVERIFY(writeReports({Download(u"a.txt"_s, u"bob"_s, u"10.0.0.1"_s),
                              Download(u"a.txt.bak"_s, u"amy"_s, u"10.0.0.1"_s),
                              {u"UPLOADRECORD"_s, u"up.bin"_s, u"bob"_s, u"10.0.0.2"_s},
                              Download(u"a.txt"_s, u"Carl"_s, u"10.0.0.3"_s),
                              {u"downloadRecord"_s, u"b.txt"_s, u"bob"_s, u"10.0.0.2"_s},
                              {u"OTHER"_s, u"x.txt"_s, u"bob"_s, u"10.0.0.9"_s}}));
        m_Fixture.Open();
        // The parameter named category hides the accessor, hence this->; the same goes for
        // headings below.
        this->category().setCurrentIndex(category);
        QCOMPARE(this->headings(), headings);
        QCOMPARE(recordRows(), rows);
    }

    void missingFileLeavesHeadings()
    {
        QVERIFY(m_Fixture.SetUp());
        m_Fixture.Open();
        // There is no reports.xml here, and choosing a category must still set its headings and
        // leave the list empty.
        category().setCurrentIndex(1);
        QCOMPARE(headings(), (QStringList{u"檔案名稱"_s, u"下載次數"_s}));
        QCOMPARE(recordRows(), QStringList{});
    }

    // Counts sort as numbers, texts without regard to case; a second click
    // on the same heading turns the order round.
    void sortByHeading()
    {
        QVERIFY(m_Fixture.SetUp());
        QList<Record> list;
        // The counts 10, 9 and 1 tell the two ways of sorting apart: as numbers they rise 1, 9,
        // 10, as text they would rise 1, 10, 9. The capital in B.txt does the same for names,
        // since a case-sensitive order would put it before a.txt.
        for (int i = 0; i < 10; ++i)
            list << Download(u"a.txt"_s, u"bob"_s, u"10.0.0.1"_s);
        for (int i = 0; i < 9; ++i)
            list << Download(u"B.txt"_s, u"bob"_s, u"10.0.0.1"_s);
        list << Download(u"c.txt"_s, u"bob"_s, u"10.0.0.1"_s);
        QVERIFY(writeReports(list));
        m_Fixture.Open();
        showPage();
        category().setCurrentIndex(1);
        const QStringList byName = {u"a.txt|10"_s, u"B.txt|9"_s, u"c.txt|1"_s};
        const QStringList byNameDown = {u"c.txt|1"_s, u"B.txt|9"_s, u"a.txt|10"_s};
        QCOMPARE(recordRows(), byName);
        // The first click sorts the counts upwards, 1, 9, 10, which happens to be the names in
        // falling order; the second gives 10, 9, 1.
        clickHeading(1);
        QCOMPARE(recordRows(), byNameDown);
        clickHeading(1);
        QCOMPARE(recordRows(), byName);
        // A click on another heading starts upwards again, although the previous column was sorted
        // downwards. The rows do not move here, so the next click is what shows that the names are
        // now the key.
        clickHeading(0);
        QCOMPARE(recordRows(), byName);
        clickHeading(0);
        QCOMPARE(recordRows(), byNameDown);
    }

    // The view is read again only on demand; deleting the file leaves it.
    void refreshAndDelete()
    {
        QVERIFY(m_Fixture.SetUp(u"DefaultPage=6\n"_s));
        QVERIFY(writeReports({Download(u"a.txt"_s, u"bob"_s, u"10.0.0.1"_s)}));
        m_Fixture.Open();
        category().setCurrentIndex(2);
        QCOMPARE(recordRows().size(), 1);
        QVERIFY(writeReports({Download(u"a.txt"_s, u"bob"_s, u"10.0.0.1"_s),
                              Download(u"b.txt"_s, u"bob"_s, u"10.0.0.2"_s)}));
        // The file already holds two records, but the view still shows what it read when the
        // category was chosen.
        QCOMPARE(recordRows().size(), 1);
        QVERIFY(m_Fixture.Trigger(Command::StatisticsRefresh));
        QCOMPARE(recordRows().size(), 2);
        // Deleting asks first, so the answer must be queued before the command runs.
        CUserPrompts::QueueAnswer(QMessageBox::Yes);
        QVERIFY(m_Fixture.Window().RunCommand(Command::DeleteReports));
        QVERIFY(!QFile::exists(m_Fixture.DataPath(u"reports.xml"_s)));
        QCOMPARE(recordRows().size(), 2);
    }

    void zeroFromContextMenuCommand()
    {
        // The counters do not have to start at zero: values stored in the Statistics section are
        // shown as soon as the window opens.
        QVERIFY(m_Fixture.SetUp(u"[Statistics]\nTotalConnections=5\nFilesUploaded=3\n"_s));
        m_Fixture.Open();
        QCOMPARE(counter(0), u"5"_s);
        QCOMPARE(counter(3), u"3"_s);
        QVERIFY(m_Fixture.Trigger(Command::StatisticsZero));
        QCOMPARE(counter(0), u"0"_s);
        QCOMPARE(counter(3), u"0"_s);
    }

    void startTimeAndUptime()
    {
        QVERIFY(m_Fixture.SetUp());
        m_Fixture.Open();
        showPage();
        QVERIFY(m_Fixture.Trigger(Command::Start));
        QVERIFY(counter(CStatisticsPage::StartTimeRow) != u"停止"_s);
        // Read straight after the start, before a full second has passed.
        QCOMPARE(counter(CStatisticsPage::UptimeRow), u"00:00:00"_s);
        QTRY_VERIFY(counter(CStatisticsPage::UptimeRow) != u"00:00:00"_s);
        // The prefix leaves the last digit open, so a slow machine may show up to nine seconds.
        QVERIFY(counter(CStatisticsPage::UptimeRow).startsWith(u"00:00:0"_s));
        QVERIFY(m_Fixture.Trigger(Command::Stop));
        // Stopping puts both rows back to what they show before the first start.
        QCOMPARE(counter(CStatisticsPage::StartTimeRow), u"停止"_s);
        QCOMPARE(counter(CStatisticsPage::UptimeRow), u"00:00:00"_s);
    }

    void uptimeText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"00:00:00"_s;
        // 3661 is 3600 + 60 + 1, one hour, one minute and one second, so fields in the wrong order
        // of size or a missing carry would show.
        QTest::newRow("one of each") << qint64(3661) << u"01:01:01"_s;
        QTest::newRow("last of a day") << qint64(86399) << u"23:59:59"_s;
        // The day part appears from 86400 seconds on, with "day" for one and "days" for more. The
        // remaining 3661 seconds give 01:01:01.
        QTest::newRow("one day") << qint64(86400 + 3661) << u"1 day, 01:01:01"_s;
        QTest::newRow("two days") << qint64(2 * 86400) << u"2 days, 00:00:00"_s;
        // Days are not gathered into larger units, so 400 stays 400.
        QTest::newRow("many days") << qint64(400 * 86400 + 59) << u"400 days, 00:00:59"_s;
    }

    void uptimeText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(CStatisticsPage::UptimeText(seconds), text);
    }
};

QTEST_MAIN(TestStatisticsPage)
#include "tst_statisticspage.moc"
