#pragma once

// The numbers of the window's commands. Menu, tool bar, tray menu, task pane
// and pages all name a command by its number, so one table of actions can
// serve every one of them.
namespace Command {
inline constexpr int Apply = 102;
inline constexpr int HelpFromPage = 103;
inline constexpr int SupportFromPage = 104;
inline constexpr int ApplyAndRefreshAddress = 1118;
inline constexpr int ShowWindow = 32771;
inline constexpr int Start = 32772;
inline constexpr int Stop = 32773;
inline constexpr int About = 32775;
inline constexpr int ShowTrace = 32783;
inline constexpr int ShowOnlineUsers = 32784;
inline constexpr int ShowConfiguration = 32785;
inline constexpr int TraceClear = 32787;
inline constexpr int OnlineDisconnect = 32790;
inline constexpr int OnlineBlockAddress = 32792;
inline constexpr int ShowStatistics = 32793;
inline constexpr int ShowSecurity = 32794;
inline constexpr int AccountWizard = 32796;
inline constexpr int ShowAccounts = 32799;
inline constexpr int TraceShowDate = 32807;
inline constexpr int TraceShowTime = 32808;
inline constexpr int ServerAddress = 32809;
inline constexpr int TraceNewestFirst = 32811;
inline constexpr int ShowMessages = 32813;
inline constexpr int StatisticsZero = 32814;
inline constexpr int DeleteReports = 32815;
inline constexpr int MessagesDelete = 32816;
inline constexpr int MessagesExport = 32817;
inline constexpr int MessagesCopy = 32818;
inline constexpr int ZeroCounters = 32819;
inline constexpr int StatisticsRefresh = 32820;
inline constexpr int TraceCopy = 32821;
inline constexpr int TraceExport = 32822;
inline constexpr int SetupWizard = 32824;
inline constexpr int ShowHome = 32826;
inline constexpr int Support = 32827;
inline constexpr int ShowHomeFromToolBar = 32828;
inline constexpr int Exit = 57665;
inline constexpr int Help = 57666;
} // namespace Command
