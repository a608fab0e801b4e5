/*
 * Holds the fixed table that describes the main window's pages: type, showing command, title,
 * object name, background and task groups. Lookups by type or by command both run through one
 * linear search over that table and hand out pointers into it. The tasks for moving between pages
 * are a separate list, tied to the table only by the command ids, so a new page needs an entry in
 * both.
 */
#include "admin/PageTable.h"

#include "admin/CommandIds.h"
#include "controls/BlueColors.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QColor PageBlue()
{
    return QColor(221, 237, 254);
}

// The first match wins. The pointer leads into the static table, so callers may keep it but must
// not delete it; null means that no entry matched.
template <typename Match> const PageSpec* FindPageWhere(Match match)
{
    const std::vector<PageSpec>& pages = PageSpecs();
    const auto found = std::find_if(pages.begin(), pages.end(), match);
    return found == pages.end() ? nullptr : &*found;
}
} // namespace

const std::vector<PageSpec>& PageSpecs()
{
    using namespace PageType;
    // Built on the first call and never changed afterwards, which keeps the pointers from the
    // lookups valid. The initialisers follow the order of PageSpec's fields, so a field inserted
    // in the middle shifts the meaning of those after it.
    static const std::vector<PageSpec> pages = {
        {Home,
         Command::ShowHome,
         {},
         u"homePage"_s,
         BlueColors::Dark(),
         {{u"其他參考資料"_s,
           {{u"線上支援"_s, Command::Support}, {u"操作手冊"_s, Command::HelpFromPage}}}}},
        {Trace,
         Command::ShowTrace,
         u"即時訊息"_s,
         u"tracePage"_s,
         PageBlue(),
         {{u"即時訊息管理"_s,
           {{u"複製內容"_s, Command::TraceCopy},
            {u"匯出成檔案"_s, Command::TraceExport},
            {u"清除內容"_s, Command::TraceClear}}}}},
        {Accounts,
         Command::ShowAccounts,
         u"帳號管理"_s,
         u"accountsPage"_s,
         PageBlue(),
         {{u"帳號管理"_s,
           {{u"新增帳號"_s, 1017},
            {u"修改帳號"_s, 1027},
            {u"複製帳號"_s, 1108},
            {u"刪除帳號"_s, 1029},
            {u"新增帳號精靈"_s, Command::AccountWizard}}},
          {u"虛擬目錄管理"_s,
           {{u"新增虛擬目錄"_s, 1018}, {u"設定虛擬目錄"_s, 1022}, {u"刪除虛擬目錄"_s, 1024}}}}},
        {Configuration,
         Command::ShowConfiguration,
         u"系統設定"_s,
         u"configurationPage"_s,
         PageBlue(),
         {{u"參考資料"_s,
           {{u"線上支援"_s, Command::SupportFromPage}, {u"操作手冊"_s, Command::HelpFromPage}}}}},
        {Security,
         Command::ShowSecurity,
         u"安全設定"_s,
         u"securityPage"_s,
         PageBlue(),
         {{u"IP 過濾管理"_s,
           {{u"新增 IP 位址"_s, 1066}, {u"編輯 IP 位址"_s, 1068}, {u"刪除 IP 位址"_s, 1067}}}}},
        {OnlineUsers,
         Command::ShowOnlineUsers,
         u"線上使用者"_s,
         u"onlineUsersPage"_s,
         QColor(Qt::white),
         {{u"管理線上使用者"_s,
           {{u"強制使用者離線"_s, Command::OnlineDisconnect},
            {u"加入 IP 限制清單"_s, Command::OnlineBlockAddress}}}}},
        {Statistics,
         Command::ShowStatistics,
         u"統計資料"_s,
         u"statisticsPage"_s,
         PageBlue(),
         {{u"統計資料管理"_s,
           {{u"歸零"_s, Command::ZeroCounters},
            {u"清除統計資料"_s, Command::DeleteReports},
            {u"更新統計資料"_s, Command::StatisticsRefresh}}}}},
        {Messages,
         Command::ShowMessages,
         u"訪客留言"_s,
         u"messagesPage"_s,
         PageBlue(),
         {{u"訪客留言管理"_s,
           {{u"複製內容"_s, Command::MessagesCopy},
            {u"匯出成檔案"_s, Command::MessagesExport},
            {u"刪除選取的訪客留言"_s, Command::MessagesDelete}}}}},
    };
    return pages;
}

// PageType::None has no entry, so looking it up gives null.
const PageSpec* FindPage(int nType)
{
    return FindPageWhere([nType](const PageSpec& page) { return page.nType == nType; });
}

const PageSpec* FindPageByCommand(int nCommandId)
{
    // The tool bar has its own command for the home page, while the table lists one command per
    // page. Mapping it first lets both commands find the same entry.
    if (nCommandId == Command::ShowHomeFromToolBar)
        nCommandId = Command::ShowHome;
    return FindPageWhere(
        [nCommandId](const PageSpec& page) { return page.nCommandId == nCommandId; });
}

QString NavigationGroupTitle()
{
    return u"工作項目"_s;
}

// Each command here must equal the nCommandId of its page, or FindPageByCommand cannot find the
// page for it. The texts are separate from the page titles and may differ from them.
std::vector<PageTask> NavigationTasks()
{
    return {{u"檢視即時訊息"_s, Command::ShowTrace},
            {u"帳號管理"_s, Command::ShowAccounts},
            {u"系統組態設定"_s, Command::ShowConfiguration},
            {u"系統安全設定"_s, Command::ShowSecurity},
            {u"檢視線上使用者"_s, Command::ShowOnlineUsers},
            {u"檢視統計資料"_s, Command::ShowStatistics},
            {u"檢視訪客留言"_s, Command::ShowMessages}};
}
