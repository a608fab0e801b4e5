#pragma once

#include "controls/TaskGroups.h"

#include <QWidget>

// The window's column of collapsible task groups. Each group is a header row
// followed, while expanded, by one row per task. A click (press and release on
// the same row) or the space bar on the selected row toggles a header's group
// or triggers a task: TaskActivated carries the task's command id, which the
// window maps to its action. Up and down move the selection.
//
// Rows are tracked by their group's or task's key rather than by position, so
// the hovered, selected and pressed rows survive rows coming and going above
// them.
//
// Threads: a widget; main thread only.
class CTaskPane : public QWidget
{
    Q_OBJECT

public:
    explicit CTaskPane(QWidget* parent = nullptr);

    // Refused (false) when a group of that title exists in any letter case.
    bool AddGroup(const QString& title);
    bool RemoveGroup(const QString& title);
    // Appends the task to the group; false when there is no such group.
    bool AddTask(const QString& groupTitle, const QString& text, int commandId,
                 const QIcon& icon = QIcon());
    bool ExpandGroup(const QString& title, bool expand);
    // A disabled task is greyed and does nothing when clicked.
    bool SetTaskEnabled(int commandId, bool enabled);

    const CTaskGroups& Groups() const { return m_Groups; }
    QRect RowRect(int row) const;
    int SelectedRow() const { return m_Groups.RowOfKey(m_nSelectedKey); }
    int HotRow() const { return m_Groups.RowOfKey(m_nHotKey); }
    // What a click on the row does.
    void ActivateRow(int row);

    QSize sizeHint() const override;
    // Every row: in a short window the pane wants a scroll area around it
    // rather than losing its last tasks.
    QSize minimumSizeHint() const override;

signals:
    void TaskActivated(int commandId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The part of a row that answers the mouse: 12 pixels off either side,
    // and off the top of a header.
    QRect HitRect(int row) const;
    int HitRow(const QPoint& pos) const;
    int KeyAt(const QPoint& pos) const;
    void SetHotKey(int key);
    void SelectRow(int row);
    // Passes `changed` through; when true, lays out and repaints the pane.
    bool RowsChanged(bool changed);
    void PaintHeader(QPainter& painter, int row) const;
    void PaintTask(QPainter& painter, int row) const;
    void PaintFocus(QPainter& painter) const;

    CTaskGroups m_Groups;
    int m_nHotKey = 0;      // row under the mouse; 0: none
    int m_nSelectedKey = 0; // keyboard selection; 0: none
    int m_nPressedKey = 0;  // row of the left button's press; 0: none
};
