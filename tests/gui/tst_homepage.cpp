/*
 * Opens a new main window for nearly every test and operates it with clicks, keys and menu
 * actions, then checks which command ran, which page is visible or which document was requested.
 * Requests to open a local file are diverted to a catcher registered for the "file" scheme during
 * the whole run, so no viewer starts and the URL can be compared exactly. The catcher's list is
 * emptied before each test and the window is torn down after it. Wizards and message boxes are
 * answered from a queue that has to be filled before the action that opens them.
 */
#include "admin/CommandIds.h"
#include "admin/DesktopOpen.h"
#include "admin/PageTable.h"
#include "controls/BlueButton.h"
#include "controls/ButtonST.h"
#include "controls/TaskPane.h"
#include "gui/AdminWindowFixture.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Stands in for the desktop's viewer of local files.
class FileOpenCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Has to remain a slot with a single QUrl parameter, because QDesktopServices calls it by the
    // name given in initTestCase.
    void Open(const QUrl& url) { opened << url; }
};

namespace {
QUrl ExpectedManual(const QString& section = QString())
{
    // Uses the folder of the running program, so the manual has to be installed beside the test. A
    // section becomes the fragment, as in ".../manual/index.html#support".
    QUrl url =
        QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + u"/manual/index.html"_s);
    if (!section.isEmpty())
        url.setFragment(section);
    return url;
}

int RowOfTask(const CTaskPane& pane, const QString& text)
{
    // The index counts group headers too, since ActivateRow takes positions among all rows.
    // Headers are ruled out before TaskOf is asked for a task. Without a match the result is -1.
    const std::vector<TaskPaneRow>& rows = pane.Groups().Rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        if (!rows[i].IsHeader() && pane.Groups().TaskOf(rows[i]).strText == text)
            return i;
    }
    return -1;
}
} // namespace

// The home page, the about box and the manual, reached as the operator
// reaches them: the page's buttons, keys, menu items and task pane.
class TestHomePage : public QObject
{
    Q_OBJECT

private:
    AdminWindowFixture m_Fixture;
    FileOpenCatcher m_Catcher;

    // Looked up on each call because OpenNew replaces the window; a reference kept from an earlier
    // window would dangle.
    QWidget& homePage() { return *m_Fixture.Window().findChild<QWidget*>(u"homePage"_s); }
    CTaskPane& pane() { return *m_Fixture.Window().findChild<CTaskPane*>(u"taskPane"_s); }

private slots:
    void initTestCase() { QDesktopServices::setUrlHandler(u"file"_s, &m_Catcher, "Open"); }
    // The registration is global to the process, so it is undone to give file URLs back to the
    // desktop.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(u"file"_s); }
    void init() { m_Catcher.opened.clear(); }
    void cleanup() { m_Fixture.TearDown(); }

    void buttonRunsItsCommand_data()
    {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("page"); // Home: the command shows no other page
        using namespace PageType;
        QTest::newRow("setup wizard")
            << 1201 << u"系統組態設定精靈..."_s << Command::SetupWizard << Home;
        QTest::newRow("account wizard")
            << 1202 << u"新增帳號精靈..."_s << Command::AccountWizard << Home;
        QTest::newRow("configuration")
            << 1203 << u"系統組態設定"_s << Command::ShowConfiguration << Configuration;
        QTest::newRow("accounts") << 1204 << u"帳號管理設定"_s << Command::ShowAccounts << Accounts;
        QTest::newRow("trace") << 1205 << u"系統即時訊息"_s << Command::ShowTrace << Trace;
        QTest::newRow("online users")
            << 1206 << u"檢視線上使用者"_s << Command::ShowOnlineUsers << OnlineUsers;
        QTest::newRow("statistics")
            << 1207 << u"統計資料分析"_s << Command::ShowStatistics << Statistics;
        QTest::newRow("security") << 1208 << u"系統安全設定"_s << Command::ShowSecurity << Security;
        QTest::newRow("guest messages")
            << 1209 << u"訪客留言管理"_s << Command::ShowMessages << Messages;
    }

    void buttonRunsItsCommand()
    {
        QFETCH(int, controlId);
        QFETCH(QString, text);
        QFETCH(int, command);
        QFETCH(int, page);
        // Starts on the home page, since its buttons have to be visible to take the click.
        CApplicationDlg& window = m_Fixture.OpenNew(u"DefaultPage=0\n"_s);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* pButton = m_Fixture.FindIn<CBlueButton>(homePage(), controlId);
        QVERIFY(pButton);
        QCOMPARE(pButton->text(), text);
        QVERIFY(pButton->isVisible());
        QAction* pCommand = window.CommandAction(command);
        // A command the window cannot run yet greys its button.
        QCOMPARE(pButton->isEnabled(), pCommand->isEnabled());
        // Attached before the click so that the signal is not missed.
        QSignalSpy triggered(pCommand, &QAction::triggered);
        // A wizard the command opens is cancelled.
        CUserPrompts::QueueDialog([](QDialog&) { return int(QDialog::Rejected); });
        QTest::mouseClick(pButton, Qt::LeftButton, {}, QPoint(24, 24));
        // A disabled button swallows the click, so the command must not run and the page stays
        // Home. For an enabled "accounts" button the expected values are one trigger and the
        // Accounts page.
        QCOMPARE(triggered.size(), pCommand->isEnabled() ? 1 : 0);
        QCOMPARE(window.VisiblePage(), pCommand->isEnabled() ? page : PageType::Home);
    }

    void pageCommandsAreEnabled()
    {
        // The pages exist, so their buttons work; only the wizards may wait.
        m_Fixture.OpenNew(u"DefaultPage=0\n"_s);
        // These are the seven page buttons of buttonRunsItsCommand_data; 1201 and 1202 open the
        // wizards. That test accepts a disabled button, so this one is needed to insist that the
        // page buttons work.
        for (int controlId = 1203; controlId <= 1209; ++controlId)
            QVERIFY2(m_Fixture.FindIn<CBlueButton>(homePage(), controlId)->isEnabled(),
                     qPrintable(QString::number(controlId)));
    }

    void buildLabelShowsTheVersion()
    {
        m_Fixture.OpenNew(u"DefaultPage=0\n"_s);
        auto* pLabel = m_Fixture.FindIn<QLabel>(homePage(), 1212);
        QVERIFY(pLabel);
        QCOMPARE(pLabel->text(), u"Version "_s + QStringLiteral(TARVEX_VERSION));
        // The comparison above would also hold for an empty version macro, so the form is checked
        // separately: three numbers, as in "Version 1.2.3".
        QVERIFY(
            QRegularExpression(u"^Version \\d+\\.\\d+\\.\\d+$"_s).match(pLabel->text()).hasMatch());
        QCOMPARE(pLabel->palette().color(QPalette::WindowText), QColor(231, 231, 231));
        QCOMPARE(pLabel->font().pixelSize(), 14);
    }

    void homePageFollowsTheWindowSize()
    {
        CApplicationDlg& window = m_Fixture.OpenNew(u"DefaultPage=0\n"_s);
        window.resize(1000, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The page never makes the window grow to fit it.
        QCOMPARE(window.size(), QSize(1000, 800));
        auto* pSeparator = m_Fixture.FindIn<QWidget>(homePage(), 1126);
        auto* pLastButton = m_Fixture.FindIn<CBlueButton>(homePage(), 1209);
        // Plain numbers are kept because the widgets themselves change with the second resize.
        const int narrowLine = pSeparator->width();
        const int narrowButtonX = pLastButton->x();
        window.resize(1300, 900);
        // The window grows from 1000 to 1300, and the line has to take up all 300 pixels. The
        // layout may follow the resize later, hence the retry; once it has, the other positions
        // can be read directly.
        QTRY_COMPARE(pSeparator->width(), narrowLine + 300);
        // The buttons spread over the wider page; the banner stays put.
        QVERIFY(pLastButton->x() > narrowButtonX);
        QCOMPARE(m_Fixture.FindIn<CButtonST>(homePage(), 1211)->size(), QSize(256, 256));
    }

    void manualOpens_data()
    {
        // Either one of the words F1, menu and banner, or the text of a task in the pane, which
        // manualOpens looks up as a row.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("F1") << u"F1"_s << ExpectedManual();
        QTest::newRow("help menu") << u"menu"_s << ExpectedManual();
        QTest::newRow("task pane: manual") << u"操作手冊"_s << ExpectedManual();
        QTest::newRow("task pane: support") << u"線上支援"_s << ExpectedManual(u"support"_s);
        QTest::newRow("banner") << u"banner"_s << ExpectedManual(u"support"_s);
    }

    void manualOpens()
    {
        QFETCH(QString, how);
        QFETCH(QUrl, url);
        // A missing manual leads to a message instead of a request, so its presence is settled
        // first. toLocalFile() leaves out the fragment.
        QVERIFY(QFile::exists(url.toLocalFile()));
        CApplicationDlg& window = m_Fixture.OpenNew(u"DefaultPage=0\n"_s);
        window.show();
        // Waits for an active window, not just an exposed one, because focusWidget() is null while
        // no window of the program is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (how == u"F1"_s) {
            // The key is sent to a child rather than to the window, which shows that F1 works
            // wherever the focus is within it.
            pane().setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        } else if (how == u"menu"_s) {
            window.CommandAction(Command::Help)->trigger();
        } else if (how == u"banner"_s) {
            QTest::mouseClick(m_Fixture.FindIn<CButtonST>(homePage(), 1211), Qt::LeftButton);
        } else {
            pane().ActivateRow(RowOfTask(pane(), how));
        }
        // Exactly one request, with the fragment included, so opening the manual at the wrong
        // section fails.
        QCOMPARE(m_Catcher.opened, QList<QUrl>{url});
        QVERIFY(CUserPrompts::AnsweredQuestions().empty());
    }

    void missingDocumentIsReported()
    {
        // The folder is new and empty, so the path below it cannot exist.
        QTemporaryDir folder;
        const QString missing = folder.filePath(u"manual/index.html"_s);
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        QVERIFY(!OpenWithDesktop(nullptr, QUrl::fromLocalFile(missing)));
        QVERIFY(m_Catcher.opened.isEmpty());
        QCOMPARE(CUserPrompts::AnsweredQuestions(),
                 std::deque<QString>{u"找不到'%1'！"_s.arg(missing)});
        // Empties the record of questions, which later tests such as manualOpens may expect to be
        // empty.
        CUserPrompts::Reset();
    }

    void applicationIconIsShown()
    {
        CApplicationDlg& window = m_Fixture.OpenNew();
        // The SVGs travel in the program; they are drawn where Qt has SVG.
        for (const QString& name : {u":/tarvex/tarvex.svg"_s, u":/tarvex/tarvex-stopped.svg"_s})
            QVERIFY2(QFile::exists(name), qPrintable(name));
        const QImage icon = window.windowIcon().pixmap(48, 48).toImage();
        QVERIFY(!icon.isNull());
        // A pixmap can have a size and still be fully transparent, so one pixel in the middle has
        // to show something.
        QVERIFY(icon.pixelColor(24, 24).alpha() > 0);
    }

    void aboutBoxOpensAndCloses()
    {
        CApplicationDlg& window = m_Fixture.OpenNew();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.CommandAction(Command::About)->trigger();
        // The about box is still open when trigger() returns, so it can be examined directly,
        // without a queued answer. QPointer turns null once the dialog is destroyed.
        QPointer<QDialog> pAbout = window.findChild<QDialog*>(u"aboutDialog"_s);
        QVERIFY(pAbout);
        QVERIFY(pAbout->isVisible());
        QCOMPARE(pAbout->windowTitle(), u"關於 Tarvex"_s);
        QCOMPARE(m_Fixture.FindIn<QLabel>(*pAbout, 1213)->text(), u"Quillon Tarvex Server"_s);
        QVERIFY(m_Fixture.FindIn<QLabel>(*pAbout, 1213)->font().bold());
        // Control ids are unique within their parent only: 1211 is the version label here and the
        // banner on the home page, so the search has to start at the dialog.
        QCOMPARE(m_Fixture.FindIn<QLabel>(*pAbout, 1211)->text(),
                 u"Version "_s + QStringLiteral(TARVEX_VERSION));
        QVERIFY(!m_Fixture.FindIn<QLabel>(*pAbout, 110)->pixmap().isNull());
        auto* pOk = pAbout->findChild<QPushButton*>(u"okButton"_s);
        QCOMPARE(pOk->text(), u"確定"_s);
        QTest::mouseClick(pOk, Qt::LeftButton);
        // Closing also has to delete the dialog. That may wait for the event loop, so the pointer
        // is polled.
        QTRY_VERIFY(pAbout.isNull());
    }
};

// Supplies main() with a GUI application. The moc output is included after it because classes with
// Q_OBJECT are defined in this source and not in a header.
QTEST_MAIN(TestHomePage)
#include "tst_homepage.moc"
