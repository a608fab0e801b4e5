#pragma once

#include <QHash>
#include <QObject>

class QAction;
class QWidget;

// One action per command of the menu bar and the tool bar, its number kept
// as the action's data. Menu, tool bar, tray menu and task pane all trigger
// these same actions, so a command is enabled, checked and run in one place.
// The actions belong to the window given, which makes their keys work
// wherever the focus is in it.
class CCommandActions
{
public:
    explicit CCommandActions(QWidget* pWindow);

    // Null when no action has that number.
    QAction* Action(int nCommandId) const { return m_Actions.value(nCommandId); }
    // Triggers the command's action; false when there is none or it is
    // disabled.
    bool Trigger(int nCommandId) const;

private:
    QHash<int, QAction*> m_Actions;
};
