/*
 * Drives the admin window over a running server with real FTP clients and compares the users list
 * as text, one string per row with cells joined by '|'. The thread id in front of a row ties a
 * client to the window: tests read it with threadIdOfRow and hand it to handlers such as
 * OnUserStatus to stand in for the server's reports. Results that arrive later, by network or by a
 * delayed update, are awaited with QTRY_COMPARE; a plain QCOMPARE states that the value must hold
 * at that very moment. The fixture is shared state, set up by each test and torn down in cleanup.
 */
#include "AdminWindowFixture.h"
#include "PixelCheck.h"
#include "accounts/SecurityManager.h"
#include "admin/CommandIds.h"
#include "admin/OnlineUsersPage.h"
#include "admin/PageTable.h"
#include "controls/BlueListCtrl.h"

#include <QHeaderView>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
constexpr int UsersListId = 1001;

// Picks the window handler that updateForUnknownConnectionEndsIt calls, so one test body covers
// the three kinds of report.
enum class Update
{
    Status,
    Progress,
    Speed
};
} // namespace

// The online users page in the window over a real server: real clients
// connect, log in and leave; the operator's commands end connections and
// block addresses.
class TestOnlineUsersPage : public QObject
{
    Q_OBJECT

private:
    AdminWindowFixture m_Fixture;

    CBlueListCtrl& list() { return *m_Fixture.Find<CBlueListCtrl>(UsersListId); }
    QStringList rows() { return AdminWindowFixture::Rows(list()); }
    // The rows without their thread id and login time.
    QStringList shownRows()
    {
        // The login time goes first because LoginTime counts columns with the thread id still in
        // front; dropping the id first would shift the cells and remove the wrong one. Five cells
        // remain: user, address, status, progress and speed.
        QStringList shown;
        for (const QString& row : rows()) {
            QStringList cells = row.split(u'|');
            cells.removeAt(COnlineUsersPage::LoginTime);
            cells.removeFirst();
            shown << cells.join(u'|');
        }
        return shown;
    }
    // A row that does not exist gives an empty string and so the id 0, which is why
    // rowsFollowConnections checks for an id other than 0.
    unsigned threadIdOfRow(int nRow) { return rows().value(nRow).section(u'|', 0, 0).toUInt(); }

    void startServer(const QString& extraSettings = {})
    {
        // AutoActivate=1 has the server running once the window is open, without an operator
        // command. Clients need that, since they ask the server for its port.
        QVERIFY(m_Fixture.SetUp(u"AutoActivate=1\n"_s + extraSettings));
        m_Fixture.Open();
        QVERIFY(m_Fixture.Server().IsActive());
    }

    bool connectClient(FtpTestClient& client)
    {
        // The port is read from the server at connect time, so no fixed number is assumed. The
        // client counts as connected only after the 220 greeting.
        return client.connect(quint16(m_Fixture.Server().GetListeningPort())) && client.expect(220);
    }

    // Each client's row comes before the next client connects, so the rows
    // are in the order of the clients.
    bool connectInTurn(std::initializer_list<FtpTestClient*> clients)
    {
        for (FtpTestClient* pClient : clients) {
            // The count is taken before connecting, so the wait below is for exactly one more row,
            // whatever the list held already.
            const qsizetype nRows = rows().size();
            if (!connectClient(*pClient) ||
                !QTest::qWaitFor([&] { return rows().size() == nRows + 1; }))
                return false;
        }
        return true;
    }

    void showPage(int nWindowWidth)
    {
        CApplicationDlg& window = m_Fixture.Window();
        window.ShowPage(PageType::OnlineUsers);
        // The size is set before the window is shown, so columnWidths reads columns laid out for
        // this width.
        window.resize(nWindowWidth, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    void selectRow(int nRow)
    {
        // Select without Clear adds the row to the present selection, and the current index stays
        // where it was.
        list().selectionModel()->select(list().model()->index(nRow, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private slots:
    void cleanup() { m_Fixture.TearDown(); }

    void rowsFollowConnections()
    {
        startServer();
        QVERIFY(m_Fixture.AddAccount(u"bob"_s));
        FtpTestClient client;
        QVERIFY(connectClient(client));
        // Before the login the user is a placeholder and the progress is -1, which stands for no
        // transfer.
        QTRY_COMPARE(shownRows(), QStringList{u"<未知>|127.0.0.1|尚未登入|-1|0 KB/Sec"_s});
        QCOMPARE(threadIdOfRow(0) != 0, true);
        // Giving the same column as start and end of section() cuts out that one cell.
        QVERIFY(QRegularExpression(u"^\\d\\d:\\d\\d:\\d\\d$"_s)
                    .match(rows().value(0).section(u'|', COnlineUsersPage::LoginTime,
                                                   COnlineUsersPage::LoginTime))
                    .hasMatch());
        QVERIFY(client.expectAfter(u"USER bob"_s, 331));
        QVERIFY(client.expectAfter(u"PASS pw"_s, 230));
        QTRY_COMPARE(shownRows(), QStringList{u"bob|127.0.0.1|閒置|-1|0 KB/Sec"_s});

        FtpTestClient second;
        QVERIFY(connectClient(second));
        // The second row must be there before the first client quits. The single row left
        // afterwards, still not logged in, can then only be the second client's.
        QTRY_COMPARE(rows().size(), 2);
        QVERIFY(client.expectAfter(u"QUIT"_s, 221));
        QTRY_COMPARE(shownRows(), QStringList{u"<未知>|127.0.0.1|尚未登入|-1|0 KB/Sec"_s});
    }

    // An update for a connection without a row ends that connection, and
    // the other rows stay as they are.
    void updateForUnknownConnectionEndsIt_data()
    {
        QTest::addColumn<Update>("update");
        QTest::newRow("status") << Update::Status;
        QTest::newRow("progress") << Update::Progress;
        QTest::newRow("speed") << Update::Speed;
    }

    void updateForUnknownConnectionEndsIt()
    {
        QFETCH(Update, update);
        startServer();
        FtpTestClient kept, lost;
        QVERIFY(connectInTurn({&kept, &lost}));
        // The whole row is kept, thread id and login time included, so the later comparisons also
        // notice a row that was removed and added again.
        const QString keptRow = rows().value(0);
        const unsigned nLost = threadIdOfRow(1);
        // The window loses track of the connection.
        m_Fixture.Window().OnUserDisconnect(nLost, {});
        // No waiting here: the handler was called directly and must have removed the row by the
        // time it returns. The server still holds the connection.
        QCOMPARE(rows(), QStringList{keptRow});
        CApplicationDlg& window = m_Fixture.Window();
        if (update == Update::Status)
            window.OnUserStatus(nLost, u"閒置"_s);
        else if (update == Update::Progress)
            window.OnTransferProgress(nLost, 10);
        else
            window.OnTransferSpeed(nLost, 10);
        QVERIFY(lost.waitForClosed());
        QCOMPARE(rows(), QStringList{keptRow});
        // A reply on the other connection shows that only the lost one was ended. The server asks
        // for a password even for a name without an account, so none is added.
        QVERIFY(kept.expectAfter(u"USER nobody"_s, 331));
    }

    void updatesShown()
    {
        startServer();
        FtpTestClient client;
        QVERIFY(connectInTurn({&client}));
        const unsigned nId = threadIdOfRow(0);
        m_Fixture.Window().OnUserStatus(nId, u"下載中"_s);
        m_Fixture.Window().OnTransferProgress(nId, 42);
        m_Fixture.Window().OnTransferSpeed(nId, 17);
        // Progress is reported twice before the list refreshes, 42 and then 43, and only 43 may
        // reach the row.
        m_Fixture.Window().OnTransferProgress(nId, 43);
        // A burst of reports shows its newest figures together, a moment later.
        QCOMPARE(shownRows(), QStringList{u"<未知>|127.0.0.1|尚未登入|-1|0 KB/Sec"_s});
        QTRY_COMPARE(shownRows(), QStringList{u"<未知>|127.0.0.1|下載中|43|17 KB/Sec"_s});
    }

    void disconnectSelected()
    {
        startServer();
        FtpTestClient first, second;
        QVERIFY(connectInTurn({&first, &second}));
        // Taken with its thread id, so the row that remains is proved to be the second client's
        // and not merely one that looks like it.
        const QString secondRow = rows().value(1);
        selectRow(0);
        QVERIFY(m_Fixture.Trigger(Command::OnlineDisconnect));
        QVERIFY(first.waitForClosed());
        QTRY_COMPARE(rows(), QStringList{secondRow});
        QVERIFY(second.expectAfter(u"USER nobody"_s, 331));
    }

    void blockSelectedAddress()
    {
        startServer();
        FtpTestClient client;
        QVERIFY(connectInTurn({&client}));
        selectRow(0);
        QVERIFY(m_Fixture.Trigger(Command::OnlineBlockAddress));
        // A single address is stored as a range that starts and ends with it, hence the same
        // address twice.
        QCOMPARE(m_Fixture.Server().GetSecurityManager().GetIPList(),
                 QStringList{u"127.0.0.1 127.0.0.1"_s});
        // An address already listed is not listed twice.
        QVERIFY(m_Fixture.Trigger(Command::OnlineBlockAddress));
        QCOMPARE(m_Fixture.Server().GetSecurityManager().GetIPList().size(), 1);
    }

    void columnWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 400;
        QTest::newRow("wide") << 1000;
    }

    void columnWidths()
    {
        QFETCH(int, width);
        QVERIFY(m_Fixture.SetUp());
        m_Fixture.Open();
        showPage(width);
        // Six visible columns share the viewport less 5 pixels. With a viewport of 605, w is 100
        // and the widths are 0, 100, 100, 80, 100, 120, 100; the 20 taken from one column goes to
        // another, so they add up to 6 * w. The column of width 0 is the hidden thread id.
        const int w = (list().viewport()->width() - 5) / 6;
        const QList<int> expected = {0, w, w, w - 20, w, w + 20, w};
        QList<int> actual;
        for (int nColumn = 0; nColumn < COnlineUsersPage::ColumnCount; ++nColumn)
            actual << list().columnWidth(nColumn);
        QCOMPARE(actual, expected);
    }

    // -1 leaves the cell blank; a percentage fills that share of the bar.
    void progressCell_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("filledShare"); // of the bar's dark pixels, in percent
        QTest::newRow("no transfer") << -1 << 0;
        QTest::newRow("half") << 50 << 50;
    }

    void progressCell()
    {
        QFETCH(int, percent);
        QFETCH(int, filledShare);
        startServer();
        FtpTestClient client;
        QVERIFY(connectInTurn({&client}));
        showPage(900);
        m_Fixture.Window().OnTransferProgress(threadIdOfRow(0), percent);
        // The report reaches the model a moment later, so the pixels may be counted only after
        // this wait. For -1 it ends at once, because a new row already holds -1.
        QTRY_COMPARE(list().model()->index(0, COnlineUsersPage::Progress).data().toInt(), percent);
        QCOMPARE(list().ProgressColumn(), int(COnlineUsersPage::Progress));
        const QRect cell = list().visualRect(list().model()->index(0, COnlineUsersPage::Progress));
        const int dark = CountPixels(*list().viewport(), cell, Near(QColor(0, 0, 130), 10));
        const int light = CountPixels(*list().viewport(), cell, Near(QColor(239, 243, 255), 4));
        // Without a transfer neither colour of the bar may appear. Otherwise dark and light must
        // be about equal, which fits a bar at 50: 900 dark and 1000 light differ by 100, under the
        // allowed 1900 / 5 = 380. A row with another share would need another comparison.
        if (filledShare == 0) {
            QCOMPARE(dark, 0);
            QCOMPARE(light, 0);
            return;
        }
        // The frame and the text take a few of the bar's pixels.
        QVERIFY2(qAbs(dark - light) < (dark + light) / 5,
                 qPrintable(u"%1 %2"_s.arg(dark).arg(light)));
    }
};

QTEST_MAIN(TestOnlineUsersPage)
#include "tst_onlineuserspage.moc"
