#pragma once

#include <QAccessibleWidget>
#include <QHash>

class CTaskPane;

// Assistive technology sees a task pane as a list whose children are its
// rows (CTaskPaneRowAccessible): group headers that expand and collapse, and
// tasks that press.
//
// Threads: accessibility runs on the main thread, like the pane.
class CTaskPaneAccessible : public QAccessibleWidget
{
public:
    explicit CTaskPaneAccessible(CTaskPane* pane);
    ~CTaskPaneAccessible() override;

    // The accessibility factory: answers for task panes only.
    static QAccessibleInterface* Create(const QString& className, QObject* object);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    CTaskPane* Pane() const;

    // One registered interface per group or task key, made on first request
    // and kept until the pane goes, so a reader's handle stays stable.
    mutable QHash<int, QAccessible::Id> m_Children;
};
