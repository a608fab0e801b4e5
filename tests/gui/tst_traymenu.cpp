/*
 * Triggers the tray menu's actions on a real application window and checks what follows in the
 * window, the server and the Closed signal. Each test opens its own window through the shared
 * fixture and finds menu items by their visible text. The table-driven test covers one command per
 * row, and the others follow state across several steps.
 */
#include "admin/CommandIds.h"
#include "admin/SystemTray.h"
#include "gui/AdminWindowFixture.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The match is on the exact text, so a reworded item gives nullptr.
QAction* MenuItem(const CSystemTray& tray, const QString& text)
{
    for (QAction* pItem : tray.Menu()->actions()) {
        if (pItem->text() == text)
            return pItem;
    }
    return nullptr;
}
} // namespace

// The tray icon's menu and the way back from the tray, with ConfirmExit
// on, so that a question asked where none belongs would show.
class TestTrayMenu : public QObject
{
    Q_OBJECT

private:
    AdminWindowFixture m_Fixture;

private slots:
    // Qt Test calls this after each test function and each data row, even when a check failed and
    // returned early.
    void cleanup() { m_Fixture.TearDown(); }

    void menuItems()
    {
        CApplicationDlg& window = m_Fixture.OpenNew();
        QStringList texts;
        for (QAction* pItem : window.Tray().Menu()->actions())
            texts << pItem->text();
        // Order and count matter too: a separator would add an empty text and fail the comparison.
        QCOMPARE(texts, (QStringList{u"關於..."_s, u"系統設定..."_s, u"啟動伺服器"_s,
                                     u"停止伺服器"_s, u"關閉程式"_s}));
    }

    void itemRunsItsCommand_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("runningBefore");
        QTest::addColumn<bool>("hiddenBefore");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("about") << u"關於..."_s << false << false << u"about box"_s;
        QTest::newRow("about from the tray") << u"關於..."_s << false << true << u"about box"_s;
        QTest::newRow("show the window") << u"系統設定..."_s << false << true << u"shown"_s;
        QTest::newRow("start") << u"啟動伺服器"_s << false << false << u"running"_s;
        // The server runs first, as the item must be enabled. "stopped" equals none of the
        // outcomes compared below, so this row expects an inactive server, no about box and no
        // Closed.
        QTest::newRow("stop") << u"停止伺服器"_s << true << false << u"stopped"_s;
        QTest::newRow("exit") << u"關閉程式"_s << false << true << u"closed"_s;
    }

    void itemRunsItsCommand()
    {
        QFETCH(QString, item);
        QFETCH(bool, runningBefore);
        QFETCH(bool, hiddenBefore);
        QFETCH(QString, outcome);
        CApplicationDlg& window = m_Fixture.OpenNew(u"ConfirmExit=1\n"_s);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (runningBefore)
            QVERIFY(window.RunCommand(Command::Start));
        if (hiddenBefore)
            window.hide();
        // The spy records only signals emitted after its creation, so it must precede trigger().
        QSignalSpy closed(&window, &CApplicationDlg::Closed);
        QAction* pItem = MenuItem(window.Tray(), item);
        QVERIFY(pItem);
        QVERIFY(pItem->isEnabled());
        pItem->trigger();

        auto* pAbout = window.findChild<QDialog*>(u"aboutDialog"_s);
        // This is reached only once trigger() returns, so the about box must not block. Rows with
        // another outcome require that it is not showing.
        QCOMPARE(pAbout != nullptr && pAbout->isVisible(), outcome == u"about box"_s);
        QCOMPARE(m_Fixture.Server().IsActive(), outcome == u"running"_s);
        QCOMPARE(closed.size(), outcome == u"closed"_s ? 1 : 0);
        if (outcome == u"shown"_s)
            QVERIFY(window.isVisible() && !window.isMinimized());
        // The tray's exit never asks.
        QVERIFY(CUserPrompts::AnsweredQuestions().empty());
    }

    void startAndStopFollowTheServer()
    {
        CApplicationDlg& window = m_Fixture.OpenNew();
        QAction* pStart = MenuItem(window.Tray(), u"啟動伺服器"_s);
        QAction* pStop = MenuItem(window.Tray(), u"停止伺服器"_s);
        QVERIFY(pStart->isEnabled());
        QVERIFY(!pStop->isEnabled());
        // No events are processed before the checks, so both actions must be updated by the time
        // trigger() returns.
        pStart->trigger();
        QVERIFY(!pStart->isEnabled());
        QVERIFY(pStop->isEnabled());
        QCOMPARE(window.Tray().Tip(), u"Quillon Tarvex - 已啟動\n線上人數 0"_s);
        pStop->trigger();
        QVERIFY(pStart->isEnabled());
        QCOMPARE(window.Tray().Tip(), u"Quillon Tarvex - 已停止"_s);
    }

    void minimisingGoesToTheTray()
    {
        CApplicationDlg& window = m_Fixture.OpenNew();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showMinimized();
        if (window.Tray().IsAvailable()) {
            // Hiding may need further events, so this polls instead of checking once.
            QTRY_VERIFY(!window.isVisible());
        } else {
            // Without a tray nothing could bring a hidden window back.
            QCoreApplication::processEvents();
            QVERIFY(window.isVisible());
            QVERIFY(window.isMinimized());
        }
        // A double click on the tray icon brings it back.
        emit window.Tray().DoubleClicked();
        // Both branches arrive here, so the window returns from hidden or from merely minimised.
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }
};

// Supplies main() and the application object the widgets need.
QTEST_MAIN(TestTrayMenu)
#include "tst_traymenu.moc"
