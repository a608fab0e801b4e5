/*
 * Runs the trace page inside the real admin window and compares what its list shows, copies and
 * exports. A test first calls SetUp with the settings text it needs, then Open, and only then uses
 * the window or list(); cleanup tears the fixture down after each data row. Trace lines go in
 * through OnTraceMessage, or AddTraceLine from other threads, and appear once the event loop has
 * run. Most tests set ShowTime=0 so that lines can be compared as plain text.
 */
#include "AdminWindowFixture.h"
#include "admin/CommandIds.h"
#include "admin/TracePage.h"
#include "controls/ColorListBox.h"
#include "foundation/CodePage.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr int TraceListId = 1000;
} // namespace

// The trace page in the window, fed through the window's event sink as the
// server feeds it, and driven through the commands of its menus.
class TestTracePage : public QObject
{
    Q_OBJECT

private:
    AdminWindowFixture m_Fixture;

    CColorListBox& list() { return *m_Fixture.Find<CColorListBox>(TraceListId); }

    QStringList lines()
    {
        QStringList texts;
        for (int i = 0; i < list().count(); ++i)
            texts << list().item(i)->text();
        return texts;
    }

    // Lines reach the list on a later turn of the event loop.
    void showLines(const QStringList& texts, bool bTurnByTurn = false)
    {
        for (const QString& text : texts) {
            m_Fixture.Window().OnTraceMessage(0, text);
            if (bTurnByTurn)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }

private slots:
    void cleanup() { m_Fixture.TearDown(); }

    void lineLimit_data()
    {
        QTest::addColumn<int>("maxEntries");
        QTest::addColumn<bool>("newestFirst");
        QTest::addColumn<bool>("turnByTurn");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("appended, one batch")
            << 2 << false << false << 5 << QStringList{u"3"_s, u"4"_s};
        QTest::newRow("appended, turn by turn")
            << 2 << false << true << 5 << QStringList{u"3"_s, u"4"_s};
        QTest::newRow("newest first, one batch")
            << 2 << true << false << 5 << QStringList{u"4"_s, u"3"_s};
        QTest::newRow("newest first, turn by turn")
            << 2 << true << true << 5 << QStringList{u"4"_s, u"3"_s};
        QTest::newRow("below the limit")
            << 4 << false << false << 3 << QStringList{u"0"_s, u"1"_s, u"2"_s};
    }

    void lineLimit()
    {
        QFETCH(int, maxEntries);
        QFETCH(bool, newestFirst);
        QFETCH(bool, turnByTurn);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        // SortAscending=1 is the setting that puts new lines at the top, despite its name.
        QVERIFY(m_Fixture.SetUp(u"ShowTime=0\nMaxEntries=%1\nSortAscending=%2\n"_s.arg(maxEntries)
                                    .arg(int(newestFirst))));
        m_Fixture.Open();
        QStringList texts;
        for (int i = 0; i < count; ++i)
            texts << QString::number(i);
        showLines(texts, turnByTurn);
        QCOMPARE(lines(), expected);
    }

    // A flood of lines from two threads is shown in one step, cut to the
    // limit, each thread's lines in their order.
    void floodFromThreads()
    {
        QVERIFY(m_Fixture.SetUp(u"ShowTime=0\nMaxEntries=100\n"_s));
        m_Fixture.Open();
        CTracePage* pPage = m_Fixture.Window().findChild<CTracePage*>();
        const auto flood = [pPage](int nThread) {
            return QThread::create([pPage, nThread] {
                // Padding to four digits makes alphabetical order the same as numerical order, so
                // "1-0999" sorts before "1-1000". The is_sorted check below depends on it.
                for (int i = 0; i < 5000; ++i)
                    pPage->AddTraceLine(0, u"%1-%2"_s.arg(nThread).arg(i, 4, 10, QChar(u'0')));
            });
        };
        std::unique_ptr<QThread> first(flood(1)), second(flood(2));
        first->start();
        second->start();
        // Waiting blocks the main thread, so its event loop cannot show anything while the 10,000
        // lines come in. The single processEvents call after it has to deal with all of them.
        QVERIFY(first->wait() && second->wait());
        QCoreApplication::processEvents();
        QCOMPARE(list().count(), 100);
        // Either thread may finish last, so only the number is checked: the last line of all must
        // be the final line of one of them.
        QVERIFY(lines().last().endsWith(u"-4999"_s));
        for (const QString& thread : {u"1-"_s, u"2-"_s}) {
            // The hyphen occurs once in a line, right after the thread number, so "1-" cannot
            // match a line of thread 2.
            const QStringList ofThread = lines().filter(thread);
            QVERIFY(std::is_sorted(ofThread.begin(), ofThread.end()));
        }
    }

    // Only a CR LF pair splits a message, and one at the end leaves an empty last line. Levels 1
    // to 3 have colours of their own, while 0 and 7 use the palette's text colour.
    void lineBreaksAndColours_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QColor>("color");
        const QColor plain = QApplication::palette().color(QPalette::WindowText);
        QTest::newRow("one line") << 0 << u"伺服器已啟動"_s << QStringList{u"伺服器已啟動"_s}
                                  << plain;
        QTest::newRow("two lines")
            << 1 << u"a\r\nb"_s << QStringList{u"a"_s, u"b"_s} << QColor(0, 130, 0);
        QTest::newRow("ends with a break")
            << 2 << u"a\r\n"_s << QStringList{u"a"_s, u""_s} << QColor(0, 0, 255);
        QTest::newRow("LF alone is no break")
            << 3 << u"a\nb"_s << QStringList{u"a\nb"_s} << QColor(255, 0, 0);
        QTest::newRow("other level") << 7 << u"x"_s << QStringList{u"x"_s} << plain;
    }

    void lineBreaksAndColours()
    {
        QFETCH(int, level);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(QColor, color);
        QVERIFY(m_Fixture.SetUp(u"ShowTime=0\n"_s));
        m_Fixture.Open();
        m_Fixture.Window().OnTraceMessage(level, text);
        QCoreApplication::processEvents();
        QCOMPARE(lines(), expected);
        // Every line split from one message has the colour of its level, including the empty one.
        for (int i = 0; i < list().count(); ++i)
            QCOMPARE(list().item(i)->foreground().color(), color);
    }

    void prefixes_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("pattern");
        // The patterns are anchored at both ends, so an extra prefix fails just as a missing one
        // does.
        QTest::newRow("default: time") << QString() << uR"(^\d\d:\d\d:\d\d\.\d{3} line$)"_s;
        QTest::newRow("date and time")
            << u"ShowDate=1\n"_s << uR"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3} line$)"_s;
        QTest::newRow("date") << u"ShowDate=1\nShowTime=0\n"_s << uR"(^\d\d/\d\d/\d{4} line$)"_s;
        QTest::newRow("neither") << u"ShowTime=0\n"_s << u"^line$"_s;
    }

    void prefixes()
    {
        QFETCH(QString, settings);
        QFETCH(QString, pattern);
        QVERIFY(m_Fixture.SetUp(settings));
        m_Fixture.Open();
        showLines({u"line"_s});
        // value(0) gives an empty string for an empty list, so a line that never arrived fails the
        // match instead of reading out of range.
        QVERIFY2(QRegularExpression(pattern).match(lines().value(0)).hasMatch(),
                 qPrintable(lines().value(0)));
    }

    // Each toggle flips its menu mark and its key in Tarvex.ini, and changes
    // only the lines that come after it.
    void toggles_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("initially");
        QTest::newRow("date") << Command::TraceShowDate << u"ShowDate"_s << false;
        QTest::newRow("time") << Command::TraceShowTime << u"ShowTime"_s << true;
        QTest::newRow("newest first") << Command::TraceNewestFirst << u"SortAscending"_s << false;
    }

    void toggles()
    {
        QFETCH(int, command);
        QFETCH(QString, key);
        QFETCH(bool, initially);
        // No settings text is given, so the initial states in the table are the page's defaults.
        QVERIFY(m_Fixture.SetUp());
        m_Fixture.Open();
        QAction* pAction = m_Fixture.Window().CommandAction(command);
        QCOMPARE(pAction->isChecked(), initially);
        showLines({u"before"_s});
        const QString before = lines().value(0);
        QVERIFY(m_Fixture.Trigger(command));
        QCOMPARE(pAction->isChecked(), !initially);
        QCOMPARE(m_Fixture.Settings().GetBool(u"Settings", key), !initially);
        showLines({u"after"_s});
        // The earlier line must still be there with exactly its old text: switching the date or
        // time on or off does not rewrite lines already shown.
        QVERIFY(lines().contains(before));
        QVERIFY(m_Fixture.Trigger(command));
        QCOMPARE(m_Fixture.Settings().GetBool(u"Settings", key), initially);
    }

    void newestFirstToggleMovesOnlyNewLines()
    {
        QVERIFY(m_Fixture.SetUp(u"ShowTime=0\n"_s));
        m_Fixture.Open();
        showLines({u"1"_s, u"2"_s});
        QVERIFY(m_Fixture.Trigger(Command::TraceNewestFirst));
        showLines({u"3"_s});
        // Only "3" goes to the top. The lines "1" and "2" keep their old order, so the list as a
        // whole is not sorted again.
        QCOMPARE(lines(), (QStringList{u"3"_s, u"1"_s, u"2"_s}));
    }

    void copyAndClear_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("clipboard");
        // Copying an empty list still replaces the clipboard: the "old" text placed there
        // beforehand must be gone.
        QTest::newRow("no lines") << QStringList{} << QString();
        // Each line ends in CR LF, the last one too.
        QTest::newRow("two lines") << QStringList{u"登入"_s, u"b"_s} << u"登入\r\nb\r\n"_s;
    }

    void copyAndClear()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, clipboard);
        QVERIFY(m_Fixture.SetUp(u"ShowTime=0\n"_s));
        m_Fixture.Open();
        showLines(texts);
        QApplication::clipboard()->setText(u"old"_s);
        QVERIFY(m_Fixture.Trigger(Command::TraceCopy));
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QVERIFY(m_Fixture.Trigger(Command::TraceClear));
        QCOMPARE(list().count(), 0);
    }

    void exportWritesUtf16()
    {
        QVERIFY(m_Fixture.SetUp(u"ShowTime=0\n"_s));
        m_Fixture.Open();
        showLines({u"使用者登入"_s, u"x"_s});
        const QString path = m_Fixture.DataPath(u"trace.txt"_s);
        // The file already exists with other content, so bytes left over from it would show up in
        // the comparison of the whole file.
        QVERIFY(TestData::writeAll(path, "longer old content that must go"));
        // The name is queued before the command runs, so that it is ready when the export asks for
        // a file.
        CUserPrompts::QueueFileName(path);
        QVERIFY(m_Fixture.Trigger(Command::TraceExport));
        // The file starts with the byte order mark FF FE, followed by the lines in UTF-16 little
        // endian, each ended by CR LF.
        QCOMPARE(TestData::readAll(path),
                 QByteArray("\xFF\xFE", 2) + ToUtf16LeBytes(u"使用者登入\r\nx\r\n"));
    }

    void exportToUnwritablePlaceWarns()
    {
        QVERIFY(m_Fixture.SetUp());
        m_Fixture.Open();
        QVERIFY(m_Fixture.ExportWarns(Command::TraceExport, u"無法開啟檔案"_s));
    }

    // What the server itself traces reaches the page.
    void serverTraceShown()
    {
        // AutoActivate=1 has the server listening once the window is open, so the client can
        // connect to the port it reports.
        QVERIFY(m_Fixture.SetUp(u"ShowTime=0\nAutoActivate=1\n"_s));
        m_Fixture.Open();
        FtpTestClient client;
        QVERIFY(client.connect(quint16(m_Fixture.Server().GetListeningPort())));
        QVERIFY(client.expect(220));
        QVERIFY(client.expectAfter(u"USER nobody"_s, 331));
        // The client's reply can arrive before the trace line is shown, so the check keeps the
        // event loop running until it appears. On failure the message lists all lines that did.
        QTRY_VERIFY2(!lines().filter(u"USER nobody"_s).isEmpty(), qPrintable(lines().join(u'\n')));
    }
};

QTEST_MAIN(TestTracePage)
#include "tst_tracepage.moc"
