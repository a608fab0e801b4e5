/*
 * Exposes the pane's current rows as accessible children, creating each child on demand and
 * caching its id under the row's key. Indexes are translated through the pane's groups at each
 * call, so a cached child keeps its identity while its index moves.
 */
#include "controls/TaskPaneAccessible.h"

#include "controls/TaskPane.h"
#include "controls/TaskPaneRowAccessible.h"

CTaskPaneAccessible::CTaskPaneAccessible(CTaskPane* pane)
    : QAccessibleWidget(pane, QAccessible::List)
{
}

CTaskPaneAccessible::~CTaskPaneAccessible()
{
    // Registered interfaces belong to Qt's accessibility cache, so they are released by id, not
    // with delete.
    for (const QAccessible::Id id : std::as_const(m_Children))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* CTaskPaneAccessible::Create(const QString& className, QObject* object)
{
    // Qt tries the factory with the class names up an object's hierarchy; null lets it go on
    // looking.
    if (className != QLatin1String(CTaskPane::staticMetaObject.className()))
        return nullptr;
    auto* pane = qobject_cast<CTaskPane*>(object);
    return pane ? new CTaskPaneAccessible(pane) : nullptr;
}

CTaskPane* CTaskPaneAccessible::Pane() const
{
    return static_cast<CTaskPane*>(widget());
}

int CTaskPaneAccessible::childCount() const
{
    return int(Pane()->Groups().Rows().size());
}

QAccessibleInterface* CTaskPaneAccessible::child(int index) const
{
    // This check also lets childAt and focusChild pass on -1 for no row.
    if (index < 0 || index >= childCount())
        return nullptr;
    const int key = Pane()->Groups().KeyOfRow(index);
    auto found = m_Children.constFind(key);
    if (found != m_Children.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto* row = new CTaskPaneRowAccessible(Pane(), key);
    m_Children.insert(key, QAccessible::registerAccessibleInterface(row));
    return row;
}

int CTaskPaneAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (auto it = m_Children.constBegin(); it != m_Children.constEnd(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return Pane()->Groups().RowOfKey(it.key());
    }
    return -1;
}

QAccessibleInterface* CTaskPaneAccessible::childAt(int x, int y) const
{
    const QPoint local = Pane()->mapFromGlobal(QPoint(x, y));
    if (!Pane()->rect().contains(local))
        return nullptr;
    // The whole row counts here, including the margins that ignore the mouse.
    return child(Pane()->Groups().RowAt(local.y()));
}

QAccessibleInterface* CTaskPaneAccessible::focusChild() const
{
    return Pane()->hasFocus() ? child(Pane()->SelectedRow()) : nullptr;
}
