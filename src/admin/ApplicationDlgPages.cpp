// Switching the pages of the main window.

#include "admin/AdminIcons.h"
#include "admin/ApplicationDlg.h"
#include "admin/PageTable.h"
#include "controls/InfobarCtrl.h"
#include "controls/TaskPane.h"

#include <QAction>
#include <QStackedWidget>

void CApplicationDlg::ShowPage(int nType)
{
    const PageSpec* pSpec = FindPage(nType);
    if (!pSpec)
        return;
    // A click on the visible page's menu item would clear its mark.
    m_Commands.Action(pSpec->nCommandId)->setChecked(true);
    if (nType == m_nVisiblePage)
        return;
    m_pPageArea->setCurrentWidget(m_Pages.value(nType));
    if (nType == PageType::Home) {
        m_pHeader->hide();
    } else {
        m_pHeader->SetTitle(pSpec->strTitle);
        m_pHeader->SetIcon(PageIcon(nType));
        m_pHeader->show();
    }
    SetPageTaskGroups(m_nVisiblePage, nType);
    m_nVisiblePage = nType;
}

void CApplicationDlg::SetPageTaskGroups(int nOldType, int nNewType)
{
    if (const PageSpec* pOld = FindPage(nOldType)) {
        for (const PageTaskGroup& group : pOld->taskGroups)
            m_pTaskPane->RemoveGroup(group.strTitle);
    }
    for (const PageTaskGroup& group : FindPage(nNewType)->taskGroups) {
        m_pTaskPane->AddGroup(group.strTitle);
        for (const PageTask& task : group.tasks) {
            m_pTaskPane->AddTask(group.strTitle, task.strText, task.nCommandId);
            // A task the window has no handler for stays greyed.
            m_pTaskPane->SetTaskEnabled(task.nCommandId, HandlesCommand(task.nCommandId));
        }
        m_pTaskPane->ExpandGroup(group.strTitle, true);
    }
}
