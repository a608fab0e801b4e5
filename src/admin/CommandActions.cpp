/*
 * Creates one window-wide QAction for each row of CommandSpecs() and indexes it by command number,
 * so Trigger() can run a command without knowing which menu or button asked for it.
 */
#include "admin/CommandActions.h"

#include "admin/CommandTable.h"

#include <QAction>
#include <QWidget>

CCommandActions::CCommandActions(QWidget* pWindow)
{
    for (const CommandSpec& spec : CommandSpecs()) {
        auto* pAction = new QAction(spec.strText, pWindow);
        pAction->setData(spec.nId);
        pAction->setShortcut(spec.key);
        pAction->setShortcutContext(Qt::WindowShortcut);
        if (!spec.strToolTip.isEmpty())
            pAction->setToolTip(spec.strToolTip);
        pWindow->addAction(pAction);
        m_Actions.insert(spec.nId, pAction);
    }
}

bool CCommandActions::Trigger(int nCommandId) const
{
    QAction* pAction = Action(nCommandId);
    // Numbers without a row in the table, such as Command::Apply, end here.
    if (!pAction || !pAction->isEnabled())
        return false;
    pAction->trigger();
    return true;
}
