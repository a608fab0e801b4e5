#pragma once

#include <QAccessibleActionInterface>
#include <QPointer>

class CTaskPane;

// One row of a task pane for assistive technology, bound to its group's or
// task's key: a header is an expandable list item whose default action
// toggles it; a task is a button whose default action is the click. When its
// row disappears (group collapsed or removed) the interface turns invalid.
class CTaskPaneRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CTaskPaneRowAccessible(CTaskPane* pane, int key);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    int Row() const; // -1 once the row is gone
    bool IsHeader() const;

    QPointer<CTaskPane> m_pPane;
    int m_nKey;
};
