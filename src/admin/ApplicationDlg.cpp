/*
 * Builds the main window around a server, its host and the settings, all handed in from outside,
 * and routes commands to their handlers. The constructor creates the pages and bars, applies the
 * saved settings, registers the window as the host's forward sink and may then start the server;
 * the destructor shuts the host down and unregisters. The host must therefore outlive the window.
 * RunCommand takes a command id through its action when there is one, and otherwise straight to
 * m_Handlers.
 */
#include "admin/ApplicationDlg.h"

#include "admin/AdminIcons.h"
#include "admin/CommandIds.h"
#include "admin/HomePage.h"
#include "admin/PageTable.h"
#include "admin/ServerStatusBar.h"
#include "admin/SystemTray.h"
#include "controls/BlueColors.h"
#include "controls/BlueStyleSheet.h"
#include "controls/InfobarCtrl.h"
#include "controls/TaskPane.h"
#include "controls/WidgetColor.h"
#include "foundation/AppSettings.h"
#include "server/FTPServer.h"
#include "server/ServerHost.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kSettings = u"Settings";
constexpr int TaskPaneWidth = 210;
constexpr QSize DefaultSize(900, 600);
constexpr int PageHeaderId = 1045;
constexpr int TaskPaneId = 1109;
constexpr int PageAreaId = 1003;

} // namespace

CApplicationDlg::CApplicationDlg(CFTPServer& server, CServerHost& host, CAppSettings& settings,
                                 QWidget* parent)
    : QMainWindow(parent), m_Server(server), m_Host(host), m_Settings(settings), m_Commands(this),
      m_pTaskPane(new CTaskPane), m_pHeader(new CInfobarCtrl), m_pPageArea(new QStackedWidget),
      m_pStatusBar(new CServerStatusBar(this)), m_nVisiblePage(PageType::None)
{
    setWindowIcon(AppIcon());
    setStyleSheet(BlueControlsStyleSheet());
    BuildPages();
    BuildTaskPane();
    BuildMenuBar();
    BuildToolBar();
    setStatusBar(m_pStatusBar);
    BuildTray();
    AddHandlers();
    AddMonitoringHandlers();
    AddEditingHandlers();
    ConnectCommands();
    BuildPageMenus();
    ShowServerState();
    resize(DefaultSize);
    // Comes after the default size, so that a restored position has the last word.
    if (m_Settings.GetBool(kSettings, u"SavePosition"))
        RestorePosition();

    // The stored number is one higher than the value ShowPage takes: 1 becomes 0.
    ShowPage(m_Settings.GetInt(kSettings, u"DefaultPage") - 1);
    setWindowTitle(u"Quillon Tarvex"_s);
    ApplySettings();
    m_Host.SetForwardSink(this);
    m_Host.LoadStatistics();
    // Runs last, so that a start finds the sink set and the statistics loaded.
    if (m_Settings.GetBool(kSettings, u"AutoActivate"))
        RunCommand(Command::Start);
}

CApplicationDlg::~CApplicationDlg()
{
    // The stop still reports the connections it ends, to this window too.
    m_Host.Shutdown();
    ShowServerState();
    // Without this the host would keep a pointer to a destroyed window.
    m_Host.SetForwardSink(nullptr);
}

// With "StartInTray" on and a tray available nothing is shown; without a tray the window comes up
// minimised, so that it can still be reached.
void CApplicationDlg::ShowAtStartUp()
{
    if (!m_Settings.GetBool(kSettings, u"StartInTray"))
        show();
    else if (!m_pTray->IsAvailable())
        showMinimized();
}

bool CApplicationDlg::RunCommand(int nCommandId)
{
    // An id with an action returns what Trigger reports. The handler is called directly only for
    // an id without one, and an id with neither gives false.
    if (m_Commands.Action(nCommandId))
        return m_Commands.Trigger(nCommandId);
    const auto handler = m_Handlers.constFind(nCommandId);
    if (handler == m_Handlers.cend())
        return false;
    (*handler)();
    return true;
}

bool CApplicationDlg::HandlesCommand(int nCommandId) const
{
    return m_Handlers.contains(nCommandId);
}

void CApplicationDlg::BuildPages()
{
    for (const PageSpec& page : PageSpecs()) {
        // The monitoring factory is asked first, then the editing one; a type that both answer
        // with null becomes the home page, which is given no background colour here.
        QWidget* pPage = CreateMonitoringPage(page.nType);
        if (!pPage)
            pPage = CreateEditingPage(page.nType);
        if (pPage) {
            pPage->setAutoFillBackground(true);
            SetWidgetColor(*pPage, QPalette::Window, page.background);
        } else {
            pPage = new CHomePage(m_Commands);
        }
        pPage->setObjectName(page.strName);
        m_pPageArea->addWidget(pPage);
        m_Pages.insert(page.nType, pPage);
    }
    // Before a page is chosen the page area shows nothing.
    auto* pNoPage = new QWidget;
    // The stack made the first page current when it was added, and inserting in front does not
    // change that, hence the explicit choice below. The blank page also shifts the others by one:
    // the first table entry sits at index 1.
    m_pPageArea->insertWidget(0, pNoPage);
    m_pPageArea->setCurrentWidget(pNoPage);
    m_pPageArea->setObjectName(u"pageArea"_s);
    m_pPageArea->setProperty("controlId", PageAreaId);

    m_pHeader->setObjectName(u"pageHeader"_s);
    m_pHeader->setProperty("controlId", PageHeaderId);
    m_pHeader->hide();
    m_pTaskPane->setObjectName(u"taskPane"_s);
    m_pTaskPane->setProperty("controlId", TaskPaneId);

    auto* pScroll = new QScrollArea;
    pScroll->setWidget(m_pTaskPane);
    // The pane is fitted to the fixed width, and a pane taller than the window scrolls vertically.
    pScroll->setWidgetResizable(true);
    pScroll->setFrameShape(QFrame::NoFrame);
    pScroll->setFixedWidth(TaskPaneWidth);
    pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* pCentral = new QWidget;
    pCentral->setAutoFillBackground(true);
    QPalette colours = pCentral->palette();
    colours.setColor(QPalette::Window, BlueColors::Dark());
    pCentral->setPalette(colours);
    auto* pRight = new QVBoxLayout;
    pRight->setContentsMargins(0, 0, 0, 0);
    pRight->setSpacing(0);
    pRight->addWidget(m_pHeader);
    pRight->addWidget(m_pPageArea, 1);
    auto* pLayout = new QHBoxLayout(pCentral);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(pScroll);
    pLayout->addLayout(pRight, 1);
    // The task pane, header and page area were created without a parent; the window owns them
    // through this tree.
    setCentralWidget(pCentral);
}
