// The commands of the main window, the server's state in the window, its
// events and closing.

#include "admin/AdminIcons.h"
#include "admin/ApplicationDlg.h"
#include "admin/CommandIds.h"
#include "admin/CommandTable.h"
#include "admin/OnlineUsersPage.h"
#include "admin/PageTable.h"
#include "admin/ServerStatusBar.h"
#include "admin/StatisticsPage.h"
#include "admin/SystemTray.h"
#include "admin/UserPrompts.h"
#include "foundation/AppSettings.h"
#include "foundation/ByteSize.h"
#include "server/FTPServer.h"
#include "server/ServerHost.h"
#include "server/ServerMessages.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QLocale>
#include <QSettings>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kSettings = u"Settings";

QString Caption()
{
    return u"Quillon Tarvex"_s;
}

QString PositionKey()
{
    return u"MainWindow/Geometry"_s;
}

// Counter 1 (current connections) keeps its value when the others are zeroed.
constexpr int kZeroedCounters[] = {COUNTER_TOTAL_CONNECTIONS, COUNTER_FILES_DOWNLOADED,
                                   COUNTER_FILES_UPLOADED,    COUNTER_FAILED_DOWNLOADS,
                                   COUNTER_FAILED_UPLOADS,    COUNTER_MAX_CONNECTIONS};
} // namespace

// Fills the table that ConnectCommands wires to the actions. The lambdas read the page pointers
// and the server when they run, not when they are inserted. Inserting a number a second time
// replaces its earlier handler.
void CApplicationDlg::AddHandlers()
{
    for (const PageSpec& page : PageSpecs())
        m_Handlers.insert(page.nCommandId, [this, nType = page.nType] { ShowPage(nType); });
    m_Handlers.insert(Command::ShowHomeFromToolBar, [this] { ShowPage(PageType::Home); });
    m_Handlers.insert(Command::Start, [this] { StartServer(); });
    m_Handlers.insert(Command::Stop, [this] { StopServer(); });
    m_Handlers.insert(Command::Exit, [this] { Exit(); });
    m_Handlers.insert(Command::Apply, [this] { ApplySettings(); });
    // The settings are applied first, so that the address update that follows works with the new
    // values.
    m_Handlers.insert(Command::ApplyAndRefreshAddress, [this] {
        ApplySettings();
        m_Server.UpdateExternalAddress();
    });
    m_Handlers.insert(Command::ZeroCounters, [this] { ZeroCounters(); });
    m_Handlers.insert(Command::DeleteReports, [this] { DeleteReports(); });
    AddDialogHandlers();
}

// The handler table must be complete before this runs: connect keeps a copy of each function, so a
// handler inserted later would neither run from its action nor lift the greying done here.
void CApplicationDlg::ConnectCommands()
{
    for (const CommandSpec& spec : CommandSpecs()) {
        QAction* pAction = m_Commands.Action(spec.nId);
        const auto handler = m_Handlers.constFind(spec.nId);
        if (handler == m_Handlers.cend()) {
            // Nothing in the window runs it: greyed.
            pAction->setEnabled(false);
            continue;
        }
        connect(pAction, &QAction::triggered, this, *handler);
    }
}

void CApplicationDlg::ApplySettings()
{
    m_Host.ApplySettings();
}

// Applies the settings before Start, so that the server comes up with the current ones. When Start
// fails, the method returns early and the buttons, the tray and the start time stay as they were.
void CApplicationDlg::StartServer()
{
    ApplySettings();
    if (!m_Server.Start())
        return;
    ShowServerState();
    m_pStatisticsPage->SetRowText(
        CStatisticsPage::StartTimeRow,
        QLocale().toString(QDateTime::currentDateTime(), QLocale::LongFormat));
}

void CApplicationDlg::StopServer()
{
    m_Server.Stop();
    ShowServerState();
    m_pStatisticsPage->SetRowText(CStatisticsPage::StartTimeRow, u"停止"_s);
}

// Asks the server for its state instead of taking it from the caller, so the status bar, the icon
// and the tip agree, and Start and Stop are set to opposite states. Call it after the server has
// changed, as StartServer and StopServer do.
void CApplicationDlg::ShowServerState()
{
    const bool bRunning = m_Server.IsActive();
    m_pStatusBar->SetRunning(bRunning);
    m_Commands.Action(Command::Start)->setEnabled(!bRunning);
    m_Commands.Action(Command::Stop)->setEnabled(bRunning);
    m_pTray->SetIcon(bRunning ? AppIcon() : StoppedIcon());
    if (bRunning)
        UpdateRunningTip();
    else
        m_pTray->SetTip(u"%1 - 已停止"_s.arg(Caption()));
}

// The first arg call puts the caption in place of %1, the second puts the count in place of %2.
// With 3 current connections the second line ends in 3.
void CApplicationDlg::UpdateRunningTip()
{
    m_pTray->SetTip(u"%1 - 已啟動\n線上人數 %2"_s.arg(Caption()).arg(
        m_Server.GetCounter(COUNTER_CURRENT_CONNECTIONS)));
}

// Each value is cleared in the server and again in the window by calling the sink methods
// directly, so the display shows zero without waiting for an event.
void CApplicationDlg::ZeroCounters()
{
    for (int nIndex : kZeroedCounters) {
        m_Server.SetCounter(nIndex, 0);
        OnCounterChanged(nIndex, 0);
    }
    m_Server.SetTotalReceived(0);
    m_Server.SetTotalSent(0);
    OnTotalReceived(0);
    OnTotalSent(0);
}

void CApplicationDlg::DeleteReports()
{
    if (CUserPrompts::AskYesNo(this, Caption(),
                               u"您確定要清除統計資料嗎？\n按下確定，系統將刪除統計資料檔 "
                               u"reports.xml"_s))
        m_Server.DeleteReportsFile();
}

// close() runs closeEvent before it returns, so the flag has to be set first. Otherwise the
// question could still appear.
void CApplicationDlg::Exit()
{
    m_bExiting = true;
    close();
}

void CApplicationDlg::OnUserConnect(unsigned threadId, const QString& user, const QString& address)
{
    m_pOnlineUsersPage->AddOrRefreshUser(threadId, user, address);
    UpdateRunningTip();
}

// The thread id alone picks the row to remove; it is the id under which OnUserConnect added the
// user.
void CApplicationDlg::OnUserDisconnect(unsigned threadId, const QString&)
{
    m_pOnlineUsersPage->RemoveUser(threadId);
    UpdateRunningTip();
}

// ZeroCounters calls this too, with 0. The text is formatted once, so the status bar and the
// statistics page show the same figure.
void CApplicationDlg::OnTotalReceived(quint64 bytes)
{
    const QString size = FormatByteSize(qint64(bytes));
    m_pStatusBar->SetReceivedText(size);
    m_pStatisticsPage->SetRowText(CStatisticsPage::ReceivedRow, size);
}

void CApplicationDlg::OnTotalSent(quint64 bytes)
{
    const QString size = FormatByteSize(qint64(bytes));
    m_pStatusBar->SetSentText(size);
    m_pStatisticsPage->SetRowText(CStatisticsPage::SentRow, size);
}

// The question comes first: a refusal returns before the position is saved or Closed is emitted.
// Closed follows each accepted close, also one that came through Exit.
void CApplicationDlg::closeEvent(QCloseEvent* event)
{
    if (!m_bExiting) {
        if (m_Settings.GetBool(kSettings, u"ConfirmExit") &&
            !CUserPrompts::AskYesNo(this, Caption(), u"您確定要關閉 Tarvex 伺服器嗎？"_s)) {
            event->ignore();
            return;
        }
        if (m_Settings.GetBool(kSettings, u"SavePosition"))
            QSettings().setValue(PositionKey(), saveGeometry());
    }
    event->accept();
    emit Closed();
}

// Without a saved value the byte array is empty; restoreGeometry then changes nothing.
void CApplicationDlg::RestorePosition()
{
    restoreGeometry(QSettings().value(PositionKey()).toByteArray());
}

void CApplicationDlg::changeEvent(QEvent* event)
{
    // In the condition below the event type is tested first and the tray last, because change
    // events of other types can arrive before BuildTray has set m_pTray. The zero timer delays
    // hiding until this event has been handled.
    QMainWindow::changeEvent(event);
    // Minimising hides the window in the tray, where a double click brings
    // it back; without a tray it stays minimised on the task bar.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_pTray->IsAvailable())
        QTimer::singleShot(0, this, &QWidget::hide);
}
