// The frame of the main window: task pane, menu bar, tool bar and tray.

#include "admin/AdminIcons.h"
#include "admin/ApplicationDlg.h"
#include "admin/CommandIds.h"
#include "admin/CommandTable.h"
#include "admin/PageTable.h"
#include "admin/SystemTray.h"
#include "controls/BlueToolBar.h"
#include "controls/TaskPane.h"

#include <QAction>
#include <QActionGroup>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace {
constexpr int ToolBarIconPixels = 48;

// Reads the item codes of a menu: 0 is a separator, a positive number is a command, and a negative
// number is a submenu, filled by a recursive call. The submenu index is -n - 1, because 0 is
// already taken: -1 means SubMenus().at(0) and -3 means SubMenus().at(2). A submenu must not
// contain itself, directly or through another, or the recursion would not end.
void FillMenu(QMenu* pMenu, const MenuSpec& spec, const CCommandActions& commands)
{
    for (int nItem : spec.items) {
        if (nItem == 0)
            pMenu->addSeparator();
        else if (nItem < 0)
            FillMenu(pMenu->addMenu(SubMenus().at(-nItem - 1).strTitle), SubMenus().at(-nItem - 1),
                     commands);
        else
            pMenu->addAction(commands.Action(nItem));
    }
}
} // namespace

// Each navigation task's command must belong to a page in the page table, because the page found
// is used for its icon without a null check.
void CApplicationDlg::BuildTaskPane()
{
    const QString group = NavigationGroupTitle();
    m_pTaskPane->AddGroup(group);
    for (const PageTask& task : NavigationTasks()) {
        const PageSpec* pPage = FindPageByCommand(task.nCommandId);
        m_pTaskPane->AddTask(group, task.strText, task.nCommandId, PageIcon(pPage->nType));
    }
    m_pTaskPane->ExpandGroup(group, true);
    connect(m_pTaskPane, &CTaskPane::TaskActivated, this,
            [this](int nCommandId) { RunCommand(nCommandId); });
}

void CApplicationDlg::BuildMenuBar()
{
    for (const MenuSpec& spec : MenuBarSpecs())
        FillMenu(menuBar()->addMenu(spec.strTitle), spec, m_Commands);
    // The page commands show which page is visible; none is before a page
    // has been chosen.
    auto* pPageGroup = new QActionGroup(this);
    // Checking one page action clears the others. Unlike the plain exclusive policy, this one also
    // lets a click clear the checked action, which is why ShowPage sets the mark again even for
    // the page already visible.
    pPageGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const PageSpec& page : PageSpecs()) {
        QAction* pAction = m_Commands.Action(page.nCommandId);
        pAction->setCheckable(true);
        pPageGroup->addAction(pAction);
    }
}

void CApplicationDlg::BuildToolBar()
{
    m_pToolBar = new CBlueToolBar(this);
    m_pToolBar->setObjectName(u"toolBar"_s);
    m_pToolBar->setMovable(false);
    m_pToolBar->setIconSize(QSize(ToolBarIconPixels, ToolBarIconPixels));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The icons are set on the shared actions, not on the buttons, so other places that show these
    // actions can display them too.
    m_Commands.Action(Command::Start)->setIcon(StartButtonIcon());
    m_Commands.Action(Command::Stop)->setIcon(StopButtonIcon());
    m_Commands.Action(Command::ShowHomeFromToolBar)->setIcon(HomeButtonIcon());
    for (int nCommandId : {Command::Start, Command::Stop, Command::ShowHomeFromToolBar})
        m_pToolBar->addAction(m_Commands.Action(nCommandId));
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

// Needs m_Commands, whose actions it hands to the tray for About, Start, Stop and Exit. Showing
// the window has no command number, so it gets an action of its own, tied to BringBack like the
// double click.
void CApplicationDlg::BuildTray()
{
    m_pTray = new CSystemTray(this);
    m_pTray->AddMenuItem(u"關於..."_s, m_Commands.Action(Command::About));
    auto* pShowWindow = new QAction(this);
    connect(pShowWindow, &QAction::triggered, this, &CApplicationDlg::BringBack);
    m_pTray->AddMenuItem(u"系統設定..."_s, pShowWindow);
    m_pTray->AddMenuItem(u"啟動伺服器"_s, m_Commands.Action(Command::Start));
    m_pTray->AddMenuItem(u"停止伺服器"_s, m_Commands.Action(Command::Stop));
    m_pTray->AddMenuItem(u"關閉程式"_s, m_Commands.Action(Command::Exit));
    connect(m_pTray, &CSystemTray::DoubleClicked, this, &CApplicationDlg::BringBack);
}

// showNormal both shows a hidden window and ends its minimised state; show alone would leave it
// minimised. The other two calls put it above other windows and ask for the keyboard focus.
void CApplicationDlg::BringBack()
{
    showNormal();
    raise();
    activateWindow();
}
