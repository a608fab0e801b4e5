/*
 * Holds, as fixed data, the commands with their texts and keys, and the layout of the menus that
 * list them. CommandSpecs() describes a command once, and the menus refer to it by number. A
 * sub-menu hangs in a menu through a negative item, so MenuBarSpecs() and SubMenus() have to be
 * changed together.
 */
#include "admin/CommandTable.h"

#include "admin/CommandIds.h"

using namespace Qt::StringLiterals;

// The table is built at the first call and the same one is returned from then on. A number must
// occur once: CCommandActions files its actions by number, and a second row would replace the
// first in its hash.
const std::vector<CommandSpec>& CommandSpecs()
{
    // Keys must differ too, because Qt triggers neither of two enabled actions in one window that
    // share a key. The home page has two rows: one with Alt+Home for the menu, one with a tool tip
    // and no key.
    static const std::vector<CommandSpec> specs = {
        {Command::Start, u"開始(&S)"_s, QKeySequence(Qt::Key_F11), u"啟動伺服器"_s},
        {Command::Stop, u"停止(&T)"_s, QKeySequence(Qt::Key_F12), u"停止伺服器"_s},
        {Command::SetupWizard, u"系統設定精靈..."_s, {}, {}},
        {Command::AccountWizard, u"帳號新增精靈..."_s, {}, {}},
        {Command::Exit, u"結束(&X)"_s, {}, {}},
        {Command::ShowHome, u"首頁(&H)"_s, QKeySequence(Qt::ALT | Qt::Key_Home), {}},
        {Command::ShowHomeFromToolBar, u"首頁"_s, {}, u"首頁"_s},
        {Command::ShowTrace, u"即時訊息(&L)"_s, QKeySequence(Qt::Key_F2), {}},
        {Command::ShowAccounts, u"帳號管理(&U)"_s, QKeySequence(Qt::Key_F3), {}},
        {Command::ShowConfiguration, u"系統設定(&C)"_s, QKeySequence(Qt::Key_F4), {}},
        {Command::ShowSecurity, u"安全設定(&S)"_s, QKeySequence(Qt::Key_F5), {}},
        {Command::ShowOnlineUsers, u"線上使用者(&O)"_s, QKeySequence(Qt::Key_F6), {}},
        {Command::ShowStatistics, u"統計資料(&A)"_s, QKeySequence(Qt::Key_F7), {}},
        {Command::ShowMessages, u"訪客留言(&M)"_s, QKeySequence(Qt::Key_F8), {}},
        {Command::TraceCopy, u"複製(&C)"_s, {}, {}},
        {Command::TraceExport, u"匯出成檔案(&F)..."_s, {}, {}},
        {Command::TraceClear, u"清除(&L)"_s, {}, {}},
        {Command::TraceShowDate, u"顯示日期(&D)"_s, {}, {}},
        {Command::TraceShowTime, u"顯示時間(&T)"_s, {}, {}},
        {Command::TraceNewestFirst, u"新訊息在前面(&I)"_s, {}, {}},
        {Command::OnlineDisconnect, u"強制使用者離線"_s, {}, {}},
        {Command::OnlineBlockAddress, u"加入 IP 限制清單"_s, {}, {}},
        {Command::StatisticsRefresh, u"重新整理"_s, {}, {}},
        {Command::StatisticsZero, u"歸零"_s, {}, {}},
        {Command::MessagesCopy, u"複製(&C)"_s, {}, {}},
        {Command::MessagesExport, u"匯出成檔案(&S)..."_s, {}, {}},
        {Command::MessagesDelete, u"刪除選取的留言(&R)"_s, {}, {}},
        {Command::ServerAddress, u"伺服器 IP 設定值"_s, {}, {}},
        {Command::Help, u"操作手冊(&H)"_s, QKeySequence(Qt::Key_F1), {}},
        {Command::Support, u"線上支援(&O)"_s, {}, {}},
        {Command::About, u"關於(&A)..."_s, {}, {}},
    };
    return specs;
}

const std::vector<MenuSpec>& MenuBarSpecs()
{
    // A command number used here needs a row in CommandSpecs(). In the third menu, -1 opens the
    // trace sub-menu, 0 draws a separator and the last item is the server address command.
    static const std::vector<MenuSpec> menus = {
        {u"伺服器(&S)"_s,
         {Command::Start, Command::Stop, 0, Command::SetupWizard, Command::AccountWizard, 0,
          Command::Exit}},
        {u"檢視(&V)"_s,
         {Command::ShowHome, 0, Command::ShowTrace, Command::ShowAccounts,
          Command::ShowConfiguration, Command::ShowSecurity, Command::ShowOnlineUsers,
          Command::ShowStatistics, Command::ShowMessages}},
        {u"工具(&T)"_s, {-1, 0, Command::ServerAddress}},
        {u"說明(&H)"_s, {Command::Help, Command::Support, 0, Command::About}},
    };
    return menus;
}

const std::vector<MenuSpec>& SubMenus()
{
    // Index 0 is opened by the item -1.
    static const std::vector<MenuSpec> menus = {
        {u"即時訊息(&T)"_s,
         {Command::TraceCopy, Command::TraceExport, Command::TraceClear, 0, Command::TraceShowDate,
          Command::TraceShowTime, 0, Command::TraceNewestFirst}},
    };
    return menus;
}
