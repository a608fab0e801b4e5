/*
 * Covers the list of guest messages from arrival to removal. One test sends a message over a real
 * FTP session; the others call the window's OnGuestMessage directly and then trigger the copy,
 * export and delete commands. Results are read back as rows of text joined by "|", from the
 * clipboard or from the exported file. Each test calls SetUp() with optional ini lines, then
 * Open(), and only then touches the list.
 */
#include "AdminWindowFixture.h"
#include "admin/CommandIds.h"
#include "controls/BlueListCtrl.h"
#include "foundation/CodePage.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
constexpr int MessagesListId = 1122;
} // namespace

// The guest messages page in the window: messages left by real clients and
// by the server's event sink, and the operator's copy, export and delete.
class TestMessagesPage : public QObject
{
    Q_OBJECT

private:
    AdminWindowFixture m_Fixture;

    // Dereferenced unchecked, so it can be called only between the fixture's Open() and
    // TearDown().
    CBlueListCtrl& list() { return *m_Fixture.Find<CBlueListCtrl>(MessagesListId); }
    // Every row with its time replaced by "T", once the time has the form.
    QStringList rows()
    {
        QStringList result;
        static const QRegularExpression time(u"\\|\\d\\d:\\d\\d:\\d\\d\\|"_s);
        for (QString row : AdminWindowFixture::Rows(list()))
            result << row.replace(time, u"|T|"_s);
        return result;
    }
    // Guest and address are the same for every message, so rows differ in their text and order.
    void addMessages(const QStringList& texts)
    {
        for (const QString& text : texts)
            m_Fixture.Window().OnGuestMessage(u"bob"_s, u"10.0.0.1"_s, text);
    }

private slots:
    void cleanup() { m_Fixture.TearDown(); }

    void messageFromClient()
    {
        QVERIFY(m_Fixture.SetUp(u"AutoActivate=1\n"_s));
        m_Fixture.Open();
        QVERIFY(m_Fixture.AddAccount(u"bob"_s));
        FtpTestClient client;
        QVERIFY(client.connect(quint16(m_Fixture.Server().GetListeningPort())));
        QVERIFY(client.expect(220));
        // 331 asks for the password and 230 confirms the login; the message is sent as a logged-in
        // user.
        QVERIFY(client.expectAfter(u"USER bob"_s, 331));
        QVERIFY(client.expectAfter(u"PASS pw"_s, 230));
        QVERIFY(client.command(u"SITE MSG 請回電"_s).startsWith(u'2'));
        // Polls, because the reply to the client does not promise that the row is already in the
        // list.
        QTRY_COMPARE(rows(), QStringList{u"127.0.0.1|bob|T|請回電"_s});
    }

    void guestColumn_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("guest");
        QTest::newRow("named") << u"bob"_s << u"bob"_s;
        QTest::newRow("anonymous") << u"anonymous"_s << u"匿名[10.0.0.1]"_s;
        // With the two rows around it, this fixes the rule: the whole name is compared without
        // regard to case. "Anonymous" is replaced by the label with the address, while
        // "anonymous2" is an ordinary name.
        QTest::newRow("Anonymous") << u"Anonymous"_s << u"匿名[10.0.0.1]"_s;
        QTest::newRow("anonymous2") << u"anonymous2"_s << u"anonymous2"_s;
    }

    void guestColumn()
    {
        QFETCH(QString, user);
        QFETCH(QString, guest);
        QVERIFY(m_Fixture.SetUp());
        m_Fixture.Open();
        m_Fixture.Window().OnGuestMessage(user, u"10.0.0.1"_s, u"hi"_s);
        QCOMPARE(rows(), QStringList{u"10.0.0.1|%1|T|hi"_s.arg(guest)});
    }

    void deleteSelected_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("none") << QList<int>{} << QStringList{u"1"_s, u"2"_s, u"3"_s};
        // A gap in the selection catches index errors: once row 0 is removed, the old row 2 is row
        // 1, so deleting by stale numbers from the top would hit the wrong message.
        QTest::newRow("first and last") << QList<int>{0, 2} << QStringList{u"2"_s};
        QTest::newRow("all") << QList<int>{0, 1, 2} << QStringList{};
    }

    void deleteSelected()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, remaining);
        QVERIFY(m_Fixture.SetUp());
        m_Fixture.Open();
        addMessages({u"1"_s, u"2"_s, u"3"_s});
        // Select adds to the current selection, so the loop builds up several rows; Rows extends
        // each index over all columns.
        for (int nRow : selected)
            list().selectionModel()->select(list().model()->index(nRow, 0),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
        QVERIFY(m_Fixture.Trigger(Command::MessagesDelete));
        QStringList texts;
        // Takes everything from the fourth field on, which is the message text.
        for (const QString& row : rows())
            texts << row.section(u'|', 3);
        QCOMPARE(texts, remaining);
    }

    void copyAndExport()
    {
        QVERIFY(m_Fixture.SetUp());
        m_Fixture.Open();
        addMessages({u"你好"_s, u"b"_s});
        // The test selects nothing, yet both messages are expected, so the copy takes in the whole
        // list.
        QVERIFY(m_Fixture.Trigger(Command::MessagesCopy));
        const auto time = [this](int nRow) {
            return list().model()->index(nRow, 2).data().toString();
        };
        // The times come from the list because the clock cannot be predicted. Every line ends in
        // CR LF, the last one included.
        const QString expected =
            u"10.0.0.1, bob, %1, 你好\r\n10.0.0.1, bob, %2, b\r\n"_s.arg(time(0), time(1));
        QCOMPARE(QApplication::clipboard()->text(), expected);
        const QString path = m_Fixture.DataPath(u"messages.txt"_s);
        CUserPrompts::QueueFileName(path);
        QVERIFY(m_Fixture.Trigger(Command::MessagesExport));
        // The file holds the clipboard text as UTF-16 little endian after the byte order mark FF
        // FE.
        QCOMPARE(TestData::readAll(path), QByteArray("\xFF\xFE", 2) + ToUtf16LeBytes(expected));
    }

    void exportCancelledOrFailing()
    {
        QVERIFY(m_Fixture.SetUp());
        m_Fixture.Open();
        addMessages({u"a"_s});
        // An empty name is the cancelled dialog: nothing is written or said.
        CUserPrompts::QueueFileName(QString());
        QVERIFY(m_Fixture.Trigger(Command::MessagesExport));
        QVERIFY(CUserPrompts::AnsweredQuestions().empty());
        QVERIFY(m_Fixture.ExportWarns(Command::MessagesExport, u"無法開啟失敗！"_s));
    }

    void columnWidths()
    {
        QVERIFY(m_Fixture.SetUp(u"DefaultPage=7\n"_s));
        m_Fixture.Open();
        m_Fixture.Window().resize(900, 500);
        m_Fixture.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_Fixture.Window()));
        // The address column is hidden with width 0, and the others share the viewport in eighths,
        // 1 + 1 + 6, each less 2 pixels. Integer division drops the remainder: a viewport of 885
        // gives 110, hence 108, 108 and 658.
        const int nEighth = list().viewport()->width() / 8;
        QList<int> widths;
        for (int nColumn = 0; nColumn < 4; ++nColumn)
            widths << list().columnWidth(nColumn);
        QCOMPARE(widths, (QList<int>{0, nEighth - 2, nEighth - 2, nEighth * 6 - 2}));
    }
};

QTEST_MAIN(TestMessagesPage)
#include "tst_messagespage.moc"
