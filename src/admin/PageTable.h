#pragma once

#include <QColor>
#include <QString>
#include <vector>

// The pages of the main window. A page type is also what the DefaultPage
// setting stores, less one.
namespace PageType {
inline constexpr int None = -2; // no page chosen yet
inline constexpr int Home = -1;
inline constexpr int Trace = 0;
inline constexpr int Accounts = 1;
inline constexpr int Configuration = 2;
inline constexpr int Security = 3;
inline constexpr int OnlineUsers = 4;
inline constexpr int Statistics = 5;
inline constexpr int Messages = 6;
} // namespace PageType

struct PageTask
{
    QString strText;
    int nCommandId = 0;
};

struct PageTaskGroup
{
    QString strTitle;
    std::vector<PageTask> tasks;
};

struct PageSpec
{
    int nType = PageType::None;
    int nCommandId = 0; // the command that shows the page
    QString strTitle;   // the page header's title; empty for the home page
    QString strName;    // the page widget's object name
    QColor background;
    std::vector<PageTaskGroup> taskGroups; // the page's own groups of the task pane
};

// Home first, then the pages in the order of their types.
const std::vector<PageSpec>& PageSpecs();
// Null when no page has that type.
const PageSpec* FindPage(int nType);
const PageSpec* FindPageByCommand(int nCommandId);

// The group that is always in the task pane: one task per page but the home
// page.
QString NavigationGroupTitle();
std::vector<PageTask> NavigationTasks();
