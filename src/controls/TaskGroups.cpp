/*
 * Keeps groups and tasks as the source and a flat list of rows derived from it, which serves
 * position lookups. Changes that affect layout end in RebuildRows, so row indexes and references
 * to rows hold only until the next such change; keys are what callers can keep. Groups and tasks
 * draw keys from one counter starting at 1, so no two share a key and 0 is free to mean none.
 */
#include "controls/TaskGroups.h"

bool CTaskGroups::AddGroup(const QString& title)
{
    if (IndexOfGroup(title) >= 0)
        return false;
    m_Groups.push_back(TaskPaneGroup{title, true, {}, m_nNextKey++});
    RebuildRows();
    return true;
}

bool CTaskGroups::RemoveGroup(const QString& title)
{
    const int index = IndexOfGroup(title);
    if (index < 0)
        return false;
    m_Groups.erase(m_Groups.begin() + index);
    RebuildRows();
    return true;
}

bool CTaskGroups::AddTask(const QString& groupTitle, const QString& text, int commandId,
                          const QIcon& icon)
{
    const int index = IndexOfGroup(groupTitle);
    if (index < 0)
        return false;
    m_Groups[index].tasks.push_back(TaskPaneTask{text, commandId, icon, true, m_nNextKey++});
    RebuildRows();
    return true;
}

bool CTaskGroups::SetExpanded(const QString& title, bool expanded)
{
    const int index = IndexOfGroup(title);
    if (index < 0)
        return false;
    m_Groups[index].bExpanded = expanded;
    RebuildRows();
    return true;
}

bool CTaskGroups::SetTaskEnabled(int commandId, bool enabled)
{
    bool found = false;
    for (TaskPaneGroup& group : m_Groups) {
        for (TaskPaneTask& task : group.tasks) {
            if (task.nCommandId == commandId) {
                // The search goes on after a match, since several tasks may share a command id.
                // Rows hold no enabled state, so no rebuild is needed.
                task.bEnabled = enabled;
                found = true;
            }
        }
    }
    return found;
}

int CTaskGroups::TotalHeight() const
{
    return m_Rows.empty() ? 0 : m_Rows.back().nTop + m_Rows.back().nHeight;
}

int CTaskGroups::RowAt(int y) const
{
    for (int i = 0; i < int(m_Rows.size()); ++i) {
        // The bottom edge is exclusive: with a header at 0 and a task below it, 36 is the header
        // and 37 the task.
        if (y >= m_Rows[i].nTop && y < m_Rows[i].nTop + m_Rows[i].nHeight)
            return i;
    }
    return -1;
}

int CTaskGroups::RowOfKey(int key) const
{
    for (int i = 0; i < int(m_Rows.size()); ++i) {
        if (KeyOfRow(i) == key)
            return i;
    }
    return -1;
}

int CTaskGroups::KeyOfRow(int row) const
{
    const TaskPaneRow& r = m_Rows[row];
    return r.IsHeader() ? GroupOf(r).nKey : TaskOf(r).nKey;
}

bool CTaskGroups::IsLastTaskOfGroup(const TaskPaneRow& row) const
{
    return !row.IsHeader() && row.nTask == int(GroupOf(row).tasks.size()) - 1;
}

int CTaskGroups::IndexOfGroup(const QString& title) const
{
    for (int i = 0; i < int(m_Groups.size()); ++i) {
        if (m_Groups[i].strTitle.compare(title, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Two groups, the first expanded with two tasks, give tops 0, 37, 62 and 87 and a total height of
// 124. Collapsing the first leaves tops 0 and 37 and a height of 74.
void CTaskGroups::RebuildRows()
{
    m_Rows.clear();
    int top = 0;
    for (int g = 0; g < int(m_Groups.size()); ++g) {
        m_Rows.push_back(TaskPaneRow{g, -1, top, HeaderHeight});
        top += HeaderHeight;
        if (!m_Groups[g].bExpanded)
            continue;
        for (int t = 0; t < int(m_Groups[g].tasks.size()); ++t) {
            m_Rows.push_back(TaskPaneRow{g, t, top, TaskHeight});
            top += TaskHeight;
        }
    }
}
