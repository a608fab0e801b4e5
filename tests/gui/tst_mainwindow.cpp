/*
 * Runs the main window through start-up, page changes, server start and stop, statistics, closing
 * and position saving. Each run gets a fresh data folder in init(); a test then writes the ini
 * text it needs, builds server, host and window with open(), acts on them and reads the result
 * back from the window, the server, the settings or the disk. The ini text has to be written
 * before open(), since several settings take effect while the window is being built. CUserPrompts
 * supplies queued answers in place of message boxes and records the questions, so no test blocks
 * on a dialog.
 */
#include "WindowMaker.h"
#include "admin/ApplicationDlg.h"
#include "admin/CommandIds.h"
#include "admin/PageTable.h"
#include "admin/ServerStatusBar.h"
#include "admin/SystemTray.h"
#include "admin/UserPrompts.h"
#include "controls/InfobarCtrl.h"
#include "controls/TaskPane.h"
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "server/FTPServer.h"
#include "server/ServerHost.h"
#include "server/ServerMessages.h"
#include "support/FtpTestClient.h"
#include "support/TestData.h"

#include <QAction>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString Navigation = u"工作項目"_s;

// Keeps only header rows, in the order of the pane, so a comparison checks which groups exist and
// how they are ordered, whatever tasks they hold.
QStringList GroupTitles(const CTaskPane& pane)
{
    QStringList titles;
    for (const TaskPaneRow& row : pane.Groups().Rows()) {
        if (row.IsHeader())
            titles << pane.Groups().GroupOf(row).strTitle;
    }
    return titles;
}

// Gives the first row whose header or task text matches, or -1. The tasks of a folded group are
// not among the rows, so an index can go stale when a group above it folds or the page changes. A
// text may name both a navigation task and a page's group; the navigation group comes first and
// wins.
int RowOfText(const CTaskPane& pane, const QString& text)
{
    const std::vector<TaskPaneRow>& rows = pane.Groups().Rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const TaskPaneRow& row = rows[i];
        const QString rowText = row.IsHeader() ? pane.Groups().GroupOf(row).strTitle
                                               : pane.Groups().TaskOf(row).strText;
        if (rowText == text)
            return i;
    }
    return -1;
}
} // namespace

// The main window over a real server and a temporary data folder, driven as
// an operator drives it: keys, menu actions, task pane clicks, the close box.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so even without closeAll() the window goes first,
    // then the host, the server, the settings and last the folder that holds the ini file.
    std::unique_ptr<QTemporaryDir> m_pDataDir;
    CAppSettings m_Settings;
    std::unique_ptr<CFTPServer> m_pServer;
    std::unique_ptr<CServerHost> m_pHost;
    std::unique_ptr<CApplicationDlg> m_pWindow;

    // A failing QVERIFY returns from this helper only: the test is marked as failed but its body
    // runs on. Texts passed here repeat Port=0 so that a started server still takes a free port.
    void writeIni(const QString& text)
    {
        QVERIFY(TestData::writeAll(m_Settings.GetIniPath(), text.toUtf8()));
    }

    // Builds in order of dependency: the host refers to the server, the window to both. Call
    // closeAll() before opening a second time in one test; otherwise the first assignment would
    // destroy the old server while the old host and window still refer to it. The returned
    // reference is good until the window is reset.
    CApplicationDlg& open()
    {
        m_pServer = std::make_unique<CFTPServer>();
        m_pHost = std::make_unique<CServerHost>(*m_pServer, m_Settings, nullptr);
        m_pWindow = MakeWindow(*m_pServer, *m_pHost, m_Settings);
        return *m_pWindow;
    }

    // Shown and active, so that its keys reach it.
    CApplicationDlg& openShown()
    {
        CApplicationDlg& window = open();
        window.show();
        // Only a warning, so on a platform that does not activate windows the test's own checks
        // decide the result.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active");
        return window;
    }

    // The reverse of open(): whatever holds a reference goes before the object it refers to.
    // Resetting an empty pointer does nothing, so this also works after a test has already
    // destroyed the window or never opened one.
    void closeAll()
    {
        m_pWindow.reset();
        m_pHost.reset();
        m_pServer.reset();
    }

    // These helpers look the widget up on every call and dereference it unchecked. They need an
    // open window, and the object names are part of what the tests rely on.
    CTaskPane& pane() { return *m_pWindow->findChild<CTaskPane*>(u"taskPane"_s); }
    CInfobarCtrl& header() { return *m_pWindow->findChild<CInfobarCtrl*>(u"pageHeader"_s); }
    CServerStatusBar& statusBar()
    {
        // The cast is unchecked, so the window must have installed a CServerStatusBar as its
        // status bar.
        return *static_cast<CServerStatusBar*>(m_pWindow->statusBar());
    }
    // Reads the colour name from the label's "lamp" property instead of its pixels. A label
    // without the property yields an empty string, which matches no expected colour.
    QString lamp(const char* name)
    {
        return m_pWindow->findChild<QLabel*>(QString::fromLatin1(name))
            ->property("lamp")
            .toString();
    }

private slots:
    void initTestCase()
    {
        // The window position goes to the per-user store: a test one.
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        m_pDataDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pDataDir->isValid());
        // The override has to come first, because the ini path on the next line is built from
        // GetAppDirectory(). The file name is appended directly, so that function must return a
        // path ending in a separator.
        SetAppDirectoryOverride(m_pDataDir->path());
        m_Settings.SetIniPath(GetAppDirectory() + u"Tarvex.ini"_s);
        // Port 0: the system picks a free port.
        writeIni(u"[Settings]\nPort=0\n"_s);
    }

    void cleanup()
    {
        // The window saves its counters when it is destroyed, so it has to go while the override
        // still points to the temporary folder. The prompts are reset afterwards, which keeps an
        // answer that no question used, as in the "no confirmation" row, out of the next run.
        closeAll();
        CUserPrompts::Reset();
        SetAppDirectoryOverride({});
    }

    void defaultPage_data()
    {
        // Values 0 to 7 select a page. The rows on either side of that range, -1 and 8, expect no
        // page at all, leaving just the navigation group and a hidden header. Home hides the
        // header too but still adds its own group.
        QTest::addColumn<int>("defaultPage");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title"); // empty: no header
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("below the range")
            << -1 << PageType::None << QString() << QStringList{Navigation};
        QTest::newRow("0: home") << 0 << PageType::Home << QString()
                                 << QStringList{Navigation, u"其他參考資料"_s};
        QTest::newRow("1: trace") << 1 << PageType::Trace << u"即時訊息"_s
                                  << QStringList{Navigation, u"即時訊息管理"_s};
        QTest::newRow("2: accounts") << 2 << PageType::Accounts << u"帳號管理"_s
                                     << QStringList{Navigation, u"帳號管理"_s, u"虛擬目錄管理"_s};
        QTest::newRow("7: guest messages") << 7 << PageType::Messages << u"訪客留言"_s
                                           << QStringList{Navigation, u"訪客留言管理"_s};
        QTest::newRow("8: above the range")
            << 8 << PageType::None << QString() << QStringList{Navigation};
    }

    void defaultPage()
    {
        QFETCH(int, defaultPage);
        QFETCH(int, page);
        QFETCH(QString, title);
        QFETCH(QStringList, groups);
        writeIni(u"[Settings]\nPort=0\nDefaultPage=%1\n"_s.arg(defaultPage));
        CApplicationDlg& window = open();
        QCOMPARE(window.VisiblePage(), page);
        // The window is never shown here, so isVisible() would be false for every child;
        // isHidden() tells whether the header itself was hidden.
        QCOMPARE(header().isHidden(), title.isEmpty());
        if (!title.isEmpty())
            QCOMPARE(header().Title(), title);
        QCOMPARE(GroupTitles(pane()), groups);
        // Goes through all pages, so a check mark left on another page's action fails as well as a
        // missing one.
        for (const PageSpec& spec : PageSpecs())
            QCOMPARE(window.CommandAction(spec.nCommandId)->isChecked(), spec.nType == page);
    }

    void pageKeys_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("group");
        QTest::newRow("F2") << QKeyCombination(Qt::Key_F2) << PageType::Trace << u"即時訊息管理"_s;
        QTest::newRow("F3") << QKeyCombination(Qt::Key_F3) << PageType::Accounts << u"帳號管理"_s;
        QTest::newRow("F4") << QKeyCombination(Qt::Key_F4) << PageType::Configuration
                            << u"參考資料"_s;
        QTest::newRow("F5") << QKeyCombination(Qt::Key_F5) << PageType::Security
                            << u"IP 過濾管理"_s;
        QTest::newRow("F6") << QKeyCombination(Qt::Key_F6) << PageType::OnlineUsers
                            << u"管理線上使用者"_s;
        QTest::newRow("F7") << QKeyCombination(Qt::Key_F7) << PageType::Statistics
                            << u"統計資料管理"_s;
        QTest::newRow("F8") << QKeyCombination(Qt::Key_F8) << PageType::Messages
                            << u"訪客留言管理"_s;
        QTest::newRow("Alt+Home") << QKeyCombination(Qt::AltModifier, Qt::Key_Home)
                                  << PageType::Home << u"其他參考資料"_s;
    }

    void pageKeys()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(int, page);
        QFETCH(QString, group);
        CApplicationDlg& window = openShown();
        // The key works with the focus deep inside the window.
        pane().setFocus();
        // focusWidget() is null while no window of the application has the focus, so this test
        // depends on openShown(). Sending the key to the focused child shows that the shortcut
        // works for the whole window.
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        QCOMPARE(window.VisiblePage(), page);
        QVERIFY(GroupTitles(pane()).contains(group));
        QCOMPARE(header().isHidden(), page == PageType::Home);
    }

    void samePageTwiceKeepsTaskPane()
    {
        open();
        // This index is used again after the fold below. It stays right because the navigation
        // group lies above the page's group, and folding a group moves only the rows under it.
        const int traceTask = RowOfText(pane(), u"檢視即時訊息"_s);
        pane().ActivateRow(traceTask);
        const int groupRow = RowOfText(pane(), u"即時訊息管理"_s);
        // Rejects -1 for a missing group and also row 0, since the page's group has to come after
        // the navigation rows.
        QVERIFY(groupRow > 0);
        pane().ActivateRow(groupRow); // the operator folds the page's group
        QVERIFY(RowOfText(pane(), u"清除內容"_s) < 0);
        // Choosing the page that is already open must leave the pane as it is. A rebuild would
        // unfold the group and bring its task back.
        pane().ActivateRow(traceTask);
        QCOMPARE(m_pWindow->VisiblePage(), PageType::Trace);
        QVERIFY2(RowOfText(pane(), u"清除內容"_s) < 0, "the task pane was rebuilt");
        // While the trace page is open, this text can only be the navigation task. The accounts
        // page then adds a group of the same name, so a different page must still replace the
        // groups.
        pane().ActivateRow(RowOfText(pane(), u"帳號管理"_s));
        QCOMPARE(GroupTitles(pane()), (QStringList{Navigation, u"帳號管理"_s, u"虛擬目錄管理"_s}));
    }

    void startInTray_data()
    {
        QTest::addColumn<int>("startInTray");
        QTest::newRow("shown") << 0;
        QTest::newRow("in the tray") << 1;
    }

    void startInTray()
    {
        QFETCH(int, startInTray);
        writeIni(u"[Settings]\nPort=0\nStartInTray=%1\n"_s.arg(startInTray));
        CApplicationDlg& window = open();
        window.ShowAtStartUp();
        QCoreApplication::processEvents();
        // Three outcomes: a normal window, a hidden one, or a minimized one where the desktop has
        // no tray. The last two depend on the machine, so one run checks just one of them.
        if (!startInTray) {
            QVERIFY(window.isVisible());
            QVERIFY(!window.isMinimized());
        } else if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QVERIFY(!window.isVisible());
        } else {
            // Without a tray nothing could bring a hidden window back.
            QVERIFY(window.isMinimized());
        }
    }

    void closing_data()
    {
        QTest::addColumn<int>("confirmExit");
        QTest::addColumn<int>("command"); // 0: the close box
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::newRow("confirm, yes") << 1 << 0 << QMessageBox::Yes << true << true;
        QTest::newRow("confirm, no") << 1 << 0 << QMessageBox::No << true << false;
        QTest::newRow("no confirmation") << 0 << 0 << QMessageBox::No << false << true;
        // The queued No would keep the window open if the exit command asked, so closing with no
        // recorded question proves that ConfirmExit=1 applies to the close box and not to this
        // command.
        QTest::newRow("exit never asks") << 1 << Command::Exit << QMessageBox::No << false << true;
    }

    void closing()
    {
        QFETCH(int, confirmExit);
        QFETCH(int, command);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        writeIni(u"[Settings]\nPort=0\nConfirmExit=%1\n"_s.arg(confirmExit));
        CApplicationDlg& window = openShown();
        QSignalSpy closedSpy(&window, &CApplicationDlg::Closed);
        CUserPrompts::QueueAnswer(answer);
        // The result of close() is not checked here because a refusal is correct in the "confirm,
        // no" row; the signal count and the visibility below tell the two outcomes apart.
        if (command)
            QVERIFY(window.RunCommand(command));
        else
            window.close();
        QCOMPARE(CUserPrompts::AnsweredQuestions().size(), size_t(asked ? 1 : 0));
        if (asked)
            QCOMPARE(CUserPrompts::AnsweredQuestions().front(),
                     u"您確定要關閉 Tarvex 伺服器嗎？"_s);
        QCOMPARE(closedSpy.size(), closed ? 1 : 0);
        QCOMPARE(window.isVisible(), !closed);
    }

    // Follows one full cycle and checks after each step that the status bar, tray tip and actions
    // agree with the server. The checks come straight after the key press without waiting, so
    // starting, stopping and the display updates must all finish within the key's handling.
    void startThenStop()
    {
        CApplicationDlg& window = openShown();
        QCOMPARE(statusBar().StateText(), u"伺服器已停止"_s);
        QCOMPARE(window.Tray().Tip(), u"Quillon Tarvex - 已停止"_s);
        QVERIFY(!window.CommandAction(Command::Stop)->isEnabled());

        QTest::keyClick(&window, Qt::Key_F11);
        QVERIFY(m_pServer->IsActive());
        QCOMPARE(statusBar().StateText(), u"伺服器已啟動"_s);
        // One lamp is lit at a time: green and grey while running, grey and red once stopped.
        QCOMPARE(lamp("runLamp"), u"green"_s);
        QCOMPARE(lamp("stopLamp"), u"grey"_s);
        QCOMPARE(window.Tray().Tip(), u"Quillon Tarvex - 已啟動\n線上人數 0"_s);
        QVERIFY(!window.CommandAction(Command::Start)->isEnabled());
        QVERIFY(window.CommandAction(Command::Stop)->isEnabled());

        QTest::keyClick(&window, Qt::Key_F12);
        QVERIFY(!m_pServer->IsActive());
        QCOMPARE(statusBar().StateText(), u"伺服器已停止"_s);
        QCOMPARE(lamp("runLamp"), u"grey"_s);
        QCOMPARE(lamp("stopLamp"), u"red"_s);
        QCOMPARE(window.Tray().Tip(), u"Quillon Tarvex - 已停止"_s);
        QVERIFY(window.CommandAction(Command::Start)->isEnabled());
    }

    void autoActivate_data()
    {
        QTest::addColumn<int>("autoActivate");
        QTest::newRow("off") << 0;
        QTest::newRow("on") << 1;
    }

    void autoActivate()
    {
        QFETCH(int, autoActivate);
        writeIni(u"[Settings]\nPort=0\nAutoActivate=%1\nWelcomeMsg=Hello from the window\n"_s.arg(
            autoActivate));
        open();
        // Nothing but open() has run, so the server was started while the window was being built.
        QCOMPARE(m_pServer->IsActive(), bool(autoActivate));
        QCOMPARE(statusBar().StateText(), autoActivate ? u"伺服器已啟動"_s : u"伺服器已停止"_s);
        // A stopped server has no listening port, so the client part applies to the "on" row
        // alone.
        if (!autoActivate)
            return;
        FtpTestClient client;
        QVERIFY(client.connect(quint16(m_pServer->GetListeningPort())));
        QVERIFY2(client.expect(220), qPrintable(client.lastReply()));
        QVERIFY(client.lastReply().contains(u"Hello from the window"_s));
        // Compared without waiting: by the time the client has read its greeting, the tip must
        // already count it.
        QCOMPARE(m_pWindow->Tray().Tip(), u"Quillon Tarvex - 已啟動\n線上人數 1"_s);
    }

    void countersSavedOnDestruction()
    {
        // The received total is given under the older key TotalReceived and the sent total under
        // TotalSent64. The first must be loaded too, then saved as TotalReceived64 with the old
        // key set to 0, or the next start could count it twice.
        writeIni(u"[Settings]\nPort=0\nAutoActivate=1\n"
                 u"[Statistics]\nTotalConnections=5\nTotalReceived=500\nTotalSent64=2048\n"_s);
        open();
        // The trailing space belongs to the text for plain byte counts. The KB form has none: 2048
        // / 1024 gives "2.00 KB".
        QCOMPARE(statusBar().ReceivedText(), u"已接收 500 bytes "_s);
        QCOMPARE(statusBar().SentText(), u"已傳遞 2.00 KB"_s);
        // The window's end stops the server, which ends this connection.
        FtpTestClient client;
        QVERIFY(client.connect(quint16(m_pServer->GetListeningPort())));
        QVERIFY(client.expect(220));
        // Destroys the window alone, so the server object is still there to be asked for its state
        // and totals. The loaded 5 connections plus this client make the 6 expected below.
        m_pWindow.reset();
        QVERIFY(!m_pServer->IsActive());
        QCOMPARE(m_Settings.GetInt(u"Statistics", u"TotalConnections"), 6);
        QCOMPARE(m_Settings.GetInt64(u"Statistics", u"TotalReceived64"), 500);
        QCOMPARE(m_Settings.GetInt(u"Statistics", u"TotalReceived"), 0);
        // The greeting is counted on top of the loaded total.
        QCOMPARE(quint64(m_Settings.GetInt64(u"Statistics", u"TotalSent64")),
                 m_pServer->GetTotalSent());
        // The equality above would also hold if the greeting had not been counted; this makes sure
        // that the total really grew past the loaded 2048.
        QVERIFY(m_pServer->GetTotalSent() > 2048);
    }

    void zeroCountersFromTaskPane()
    {
        writeIni(u"[Settings]\nPort=0\nDefaultPage=6\n"
                 u"[Statistics]\nTotalConnections=5\nFilesDownloaded=2\nTotalReceived64=700\n"_s);
        open();
        QCOMPARE(statusBar().ReceivedText(), u"已接收 700 bytes "_s);
        // The number of current connections describes the present state, not a total, so zeroing
        // must leave this 3 alone while the totals loaded from the ini go to 0.
        m_pServer->SetCounter(COUNTER_CURRENT_CONNECTIONS, 3);
        pane().ActivateRow(RowOfText(pane(), u"歸零"_s));
        QCOMPARE(m_pServer->GetCounter(COUNTER_TOTAL_CONNECTIONS), 0);
        QCOMPARE(m_pServer->GetCounter(COUNTER_FILES_DOWNLOADED), 0);
        QCOMPARE(m_pServer->GetCounter(COUNTER_CURRENT_CONNECTIONS), 3);
        QCOMPARE(m_pServer->GetTotalReceived(), quint64(0));
        // The status bar has to follow at once, without a timer tick or a page change.
        QCOMPARE(statusBar().ReceivedText(), u"已接收 0 bytes "_s);
    }

    void deleteReportsAsks_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes") << QMessageBox::Yes << true;
        QTest::newRow("no") << QMessageBox::No << false;
    }

    void deleteReportsAsks()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, deleted);
        writeIni(u"[Settings]\nPort=0\nDefaultPage=6\n"_s);
        const QString reports = GetAppDirectory() + u"reports.xml"_s;
        QVERIFY(TestData::writeAll(reports, TestData::utf16WithBom(u"<REPORTS/>"_s)));
        open();
        CUserPrompts::QueueAnswer(answer);
        pane().ActivateRow(RowOfText(pane(), u"清除統計資料"_s));
        // Both rows expect exactly one question; only the answer decides whether reports.xml
        // survives.
        QCOMPARE(CUserPrompts::AnsweredQuestions().size(), size_t(1));
        QCOMPARE(QFile::exists(reports), !deleted);
    }

    void savePosition_data()
    {
        QTest::addColumn<int>("savePosition");
        QTest::newRow("saved") << 1;
        QTest::newRow("not saved") << 0;
    }

    void savePosition()
    {
        QFETCH(int, savePosition);
        // The per-user store outlives the temporary data folder. A size left by an earlier row or
        // run would otherwise be restored as the initial size and spoil the comparison.
        QSettings().remove(u"MainWindow"_s);
        // ConfirmExit=0 lets close() succeed without a question.
        writeIni(u"[Settings]\nPort=0\nConfirmExit=0\nSavePosition=%1\n"_s.arg(savePosition));
        const QSize chosen(777, 555);
        CApplicationDlg& first = openShown();
        const QSize initial = first.size();
        // If the window started at 777 x 555 anyway, both rows would pass without showing whether
        // the size was saved.
        QVERIFY(initial != chosen);
        first.resize(chosen);
        QVERIFY(first.close());
        closeAll();
        // The second window is not shown, so a saved size must already be in place once open()
        // returns.
        CApplicationDlg& second = open();
        QCOMPARE(second.size(), savePosition ? chosen : initial);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
