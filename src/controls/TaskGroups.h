#pragma once

#include <QIcon>
#include <QString>
#include <vector>

struct TaskPaneTask
{
    QString strText;
    int nCommandId = 0;
    QIcon icon;
    bool bEnabled = true;
    int nKey = 0; // identity that outlives row changes; never reused
};

struct TaskPaneGroup
{
    QString strTitle;
    bool bExpanded = true;
    std::vector<TaskPaneTask> tasks;
    int nKey = 0;
};

// One line of the pane as shown: a group's header, or a task of an expanded
// group.
struct TaskPaneRow
{
    int nGroup = 0;
    int nTask = -1; // -1: the group's header
    int nTop = 0;
    int nHeight = 0;

    bool IsHeader() const { return nTask < 0; }
};

// The groups and tasks of a task pane and the rows they occupy, without any
// drawing. Rows follow group order: a header, then, while the group is
// expanded, its tasks in the order they were added.
class CTaskGroups
{
public:
    static constexpr int HeaderHeight = 37;
    static constexpr int TaskHeight = 25;

    // Refused (false) when a group of that title exists in any letter case.
    bool AddGroup(const QString& title);
    bool RemoveGroup(const QString& title);
    // The task goes after the group's last task; false without such a group.
    bool AddTask(const QString& groupTitle, const QString& text, int commandId, const QIcon& icon);
    bool SetExpanded(const QString& title, bool expanded);
    // Every task with that command id; false when there is none.
    bool SetTaskEnabled(int commandId, bool enabled);

    const std::vector<TaskPaneRow>& Rows() const { return m_Rows; }
    int TotalHeight() const;
    int RowAt(int y) const; // -1 outside every row
    // The row that shows the group or task of that key, or -1.
    int RowOfKey(int key) const;
    int KeyOfRow(int row) const;

    const TaskPaneGroup& GroupOf(const TaskPaneRow& row) const { return m_Groups[row.nGroup]; }
    const TaskPaneTask& TaskOf(const TaskPaneRow& row) const
    {
        return m_Groups[row.nGroup].tasks[row.nTask];
    }
    bool IsLastTaskOfGroup(const TaskPaneRow& row) const;

private:
    int IndexOfGroup(const QString& title) const;
    void RebuildRows();

    std::vector<TaskPaneGroup> m_Groups;
    std::vector<TaskPaneRow> m_Rows; // derived from m_Groups after every change
    int m_nNextKey = 1;
};
