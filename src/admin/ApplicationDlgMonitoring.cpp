// The monitoring pages of the main window (trace, online users, statistics,
// guest messages): building them, their commands and the server events they
// show.

#include "admin/ApplicationDlg.h"
#include "admin/CommandIds.h"
#include "admin/MessagesPage.h"
#include "admin/OnlineUsersPage.h"
#include "admin/PageTable.h"
#include "admin/SecurityPage.h"
#include "admin/StatisticsPage.h"
#include "admin/TracePage.h"

#include <QAction>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {
// Ties a menu command to the trace page option it switches, so that AddMonitoringHandlers can
// treat the toggles alike.
struct TraceToggle
{
    int nCommandId;
    CTracePage::Option option;
};
constexpr TraceToggle kTraceToggles[] = {{Command::TraceShowDate, CTracePage::ShowDate},
                                         {Command::TraceShowTime, CTracePage::ShowTime},
                                         {Command::TraceNewestFirst, CTracePage::NewestFirst}};
} // namespace

// Creates the page without passing a parent and keeps a typed pointer to it. The server events and
// the commands below go straight to these pointers without a null check, so the four pages must be
// built before either can arrive.
QWidget* CApplicationDlg::CreateMonitoringPage(int nType)
{
    switch (nType) {
    case PageType::Trace:
        return m_pTracePage = new CTracePage(m_Settings);
    case PageType::OnlineUsers:
        m_pOnlineUsersPage = new COnlineUsersPage(m_Server);
        // The security page's rule decides whether the address is listed
        // already; the page exists by the time the operator can ask.
        connect(m_pOnlineUsersPage, &COnlineUsersPage::BlockAddress, this,
                [this](const QString& address) { m_pSecurityPage->AddIPAddress(address); });
        return m_pOnlineUsersPage;
    case PageType::Statistics:
        return m_pStatisticsPage = new CStatisticsPage;
    case PageType::Messages:
        return m_pMessagesPage = new CMessagesPage;
    default:
        return nullptr;
    }
}

// The trace page must exist when this is called, because the check marks are read from it at once.
// The other pages are needed only when a command runs.
void CApplicationDlg::AddMonitoringHandlers()
{
    m_Handlers.insert(Command::TraceCopy, [this] { m_pTracePage->Copy(); });
    m_Handlers.insert(Command::TraceExport, [this] { m_pTracePage->Export(); });
    m_Handlers.insert(Command::TraceClear, [this] { m_pTracePage->Clear(); });
    for (const TraceToggle& toggle : kTraceToggles) {
        QAction* pAction = m_Commands.Action(toggle.nCommandId);
        pAction->setCheckable(true);
        // The mark starts from the page's own state, so the menu agrees with the page before the
        // first click.
        pAction->setChecked(m_pTracePage->IsOn(toggle.option));
        // A click has already flipped the action's mark, while a command run in another way has
        // not. Setting the mark from the page after the toggle gives the right result in both
        // cases. For example, with the date off, a click marks the action, Toggle turns the option
        // on, and setChecked(true) changes nothing. setChecked does not emit triggered, so the
        // handler is not started again.
        m_Handlers.insert(toggle.nCommandId, [this, pAction, toggle] {
            m_pTracePage->Toggle(toggle.option);
            pAction->setChecked(m_pTracePage->IsOn(toggle.option));
        });
    }
    m_Handlers.insert(Command::OnlineDisconnect,
                      [this] { m_pOnlineUsersPage->DisconnectSelected(); });
    m_Handlers.insert(Command::OnlineBlockAddress, [this] { m_pOnlineUsersPage->BlockSelected(); });
    m_Handlers.insert(Command::StatisticsRefresh, [this] { m_pStatisticsPage->ReloadRecords(); });
    // Runs the same method as Command::ZeroCounters, so the totals of bytes are cleared along with
    // the counters.
    m_Handlers.insert(Command::StatisticsZero, [this] { ZeroCounters(); });
    m_Handlers.insert(Command::MessagesCopy, [this] { m_pMessagesPage->Copy(); });
    m_Handlers.insert(Command::MessagesExport, [this] { m_pMessagesPage->Export(); });
    m_Handlers.insert(Command::MessagesDelete, [this] { m_pMessagesPage->DeleteSelected(); });
}

// Call this after the monitoring pages are built, since it sets a menu on each of them. The menus
// use the shared actions, so greying and the check marks of the trace toggles show here as well.
void CApplicationDlg::BuildPageMenus()
{
    // 0 is a separator.
    const auto menu = [this](std::initializer_list<int> items) -> QMenu& {
        // The window is the parent and deletes the menu, so the reference returned stays valid
        // after the lambda ends.
        auto* pMenu = new QMenu(this);
        for (int nItem : items) {
            if (nItem == 0)
                pMenu->addSeparator();
            else
                pMenu->addAction(m_Commands.Action(nItem));
        }
        return *pMenu;
    };
    // The zeros divide the menu into copying and exporting, clearing, the date and time columns,
    // and the order of the lines.
    m_pTracePage->SetContextMenu(
        menu({Command::TraceCopy, Command::TraceExport, 0, Command::TraceClear, 0,
              Command::TraceShowDate, Command::TraceShowTime, 0, Command::TraceNewestFirst}));
    m_pOnlineUsersPage->SetContextMenu(
        menu({Command::OnlineDisconnect, Command::OnlineBlockAddress}));
    m_pStatisticsPage->SetContextMenu(menu({Command::StatisticsRefresh, Command::StatisticsZero}));
    m_pMessagesPage->SetContextMenu(
        menu({Command::MessagesCopy, Command::MessagesExport, 0, Command::MessagesDelete}));
}

// The thread id names the connection, as in OnUserConnect; progress and speed below are passed on
// under the same id.
void CApplicationDlg::OnUserStatus(unsigned threadId, const QString& status)
{
    m_pOnlineUsersPage->SetStatus(threadId, status);
}

void CApplicationDlg::OnTransferProgress(unsigned threadId, int percent)
{
    m_pOnlineUsersPage->SetProgress(threadId, percent);
}

void CApplicationDlg::OnTransferSpeed(unsigned threadId, int speed)
{
    m_pOnlineUsersPage->SetSpeed(threadId, speed);
}

// Each line of a text of several lines is a trace line of its own; a text
// that ends with a line break gives a last, empty line.
void CApplicationDlg::OnTraceMessage(int level, const QString& text)
{
    // Only the pair of carriage return and line feed divides the text; a line feed alone stays
    // inside its line. "a\r\nb" gives the lines "a" and "b", both with the same level.
    for (const QString& line : text.split(u"\r\n"_s))
        m_pTracePage->AddTraceLine(level, line);
}

// ZeroCounters calls this as well, to show a cleared counter at once.
void CApplicationDlg::OnCounterChanged(int index, int value)
{
    m_pStatisticsPage->SetCounter(index, value);
}

void CApplicationDlg::OnGuestMessage(const QString& user, const QString& address,
                                     const QString& text)
{
    m_pMessagesPage->AddMessage(user, address, text);
}
