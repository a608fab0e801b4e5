/*
 * Answers accessibility queries about one pane row by looking its position up from the stored key
 * at each call. No position is kept, since rows move when groups open or close. Row() is the base
 * of it all: the other queries test it, directly or through isValid(), before they touch the
 * pane's row list.
 */
#include "controls/TaskPaneRowAccessible.h"

#include "controls/TaskPane.h"

CTaskPaneRowAccessible::CTaskPaneRowAccessible(CTaskPane* pane, int key)
    : m_pPane(pane), m_nKey(key)
{
}

int CTaskPaneRowAccessible::Row() const
{
    // The QPointer turns null when the pane is destroyed, so a client still holding this interface
    // gets -1.
    return m_pPane ? m_pPane->Groups().RowOfKey(m_nKey) : -1;
}

bool CTaskPaneRowAccessible::IsHeader() const
{
    // Needs a valid row: neither the pane nor the index is checked here, so callers test isValid()
    // first.
    return m_pPane->Groups().Rows()[Row()].IsHeader();
}

bool CTaskPaneRowAccessible::isValid() const
{
    return Row() >= 0;
}

QObject* CTaskPaneRowAccessible::object() const
{
    return nullptr;
}

QWindow* CTaskPaneRowAccessible::window() const
{
    // A top-level widget has no window handle until its native window exists, so this can be null
    // for a live pane.
    return m_pPane ? m_pPane->window()->windowHandle() : nullptr;
}

QAccessibleInterface* CTaskPaneRowAccessible::parent() const
{
    return m_pPane ? QAccessible::queryAccessibleInterface(m_pPane.data()) : nullptr;
}

QAccessibleInterface* CTaskPaneRowAccessible::child(int) const
{
    return nullptr;
}

int CTaskPaneRowAccessible::childCount() const
{
    return 0;
}

int CTaskPaneRowAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QAccessibleInterface* CTaskPaneRowAccessible::childAt(int, int) const
{
    return nullptr;
}

QAccessibleInterface* CTaskPaneRowAccessible::focusChild() const
{
    return nullptr;
}

QString CTaskPaneRowAccessible::text(QAccessible::Text t) const
{
    // Only the name is offered; descriptions, values and other kinds of text come back empty.
    if (t != QAccessible::Name || !isValid())
        return QString();
    const CTaskGroups& groups = m_pPane->Groups();
    const TaskPaneRow& row = groups.Rows()[Row()];
    return row.IsHeader() ? groups.GroupOf(row).strTitle : groups.TaskOf(row).strText;
}

void CTaskPaneRowAccessible::setText(QAccessible::Text, const QString&) {}

QRect CTaskPaneRowAccessible::rect() const
{
    if (!isValid())
        return QRect();
    const QRect local = m_pPane->RowRect(Row());
    // Clients expect screen coordinates, so the pane-relative corner is mapped and the size kept.
    return QRect(m_pPane->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role CTaskPaneRowAccessible::role() const
{
    // The && binds before the ?:, so an invalid row reports PushButton without reaching
    // IsHeader().
    return isValid() && IsHeader() ? QAccessible::ListItem : QAccessible::PushButton;
}

QAccessible::State CTaskPaneRowAccessible::state() const
{
    QAccessible::State state;
    const int row = Row();
    if (row < 0) {
        state.invalid = true;
        return state;
    }
    const CTaskGroups& groups = m_pPane->Groups();
    const TaskPaneRow& r = groups.Rows()[row];
    if (r.IsHeader()) {
        state.expandable = true;
        state.expanded = groups.GroupOf(r).bExpanded;
        state.collapsed = !state.expanded;
    } else {
        state.disabled = !groups.TaskOf(r).bEnabled;
    }
    state.focusable = true;
    state.selectable = true;
    state.selected = row == m_pPane->SelectedRow();
    // Keyboard focus belongs to the pane widget; its selected row stands for it while the pane has
    // it.
    state.focused = state.selected && m_pPane->hasFocus();
    state.hotTracked = row == m_pPane->HotRow();
    state.invisible = !m_pPane->isVisible();
    return state;
}

void* CTaskPaneRowAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast must come before the conversion to void*: the action base lies at another address
    // than the first base.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
}

QStringList CTaskPaneRowAccessible::actionNames() const
{
    if (!isValid())
        return {};
    return {IsHeader() ? toggleAction() : pressAction()};
}

void CTaskPaneRowAccessible::doAction(const QString& actionName)
{
    // An invalid row has no action names, so this test also guards the pane pointer, and it
    // refuses a task's action on a header.
    if (actionNames().contains(actionName))
        m_pPane->ActivateRow(Row());
}

QStringList CTaskPaneRowAccessible::keyBindingsForAction(const QString& actionName) const
{
    return actionNames().contains(actionName) ? QStringList{QStringLiteral("Space")}
                                              : QStringList();
}
