// Pictures of the administration window for the README: the window over a
// real server in this process, with accounts, finished and running
// downloads and guest messages left by real clients, so every page shows
// what an operator would see. Usage: gui_screenshots OUTPUT_FOLDER

#include "AdminWindowFixture.h"
#include "accounts/SecurityManager.h"
#include "admin/AccountControlIds.h"
#include "admin/AddIPDlg.h"
#include "admin/CommandIds.h"
#include "admin/ConfigurationPage3.h"
#include "admin/ExtensionsControlIds.h"
#include "admin/OnlineUsersPage.h"
#include "admin/PageTable.h"
#include "admin/ShowIpDlg.h"
#include "admin/SystemTray.h"
#include "admin/UserPrompts.h"
#include "controls/OneNoteTabBar.h"
#include "controls/OneNoteTabCtrl.h"
#include "protocol/DataChannel.h"
#include "server/EventsFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QWizard>
#include <cstdio>
#include <list>

using namespace Qt::StringLiterals;

namespace {
// The values ending in Id are control ids for the fixture's Find and FindIn. UserDownloadRecords,
// ExternalAddressItem and LoginMustBeProtected are rows of combo boxes and ExtensionsTab is a tab
// index, so reordering those items or tabs changes what gets pictured.
constexpr int CategoryId = 1124;
constexpr int UserDownloadRecords = 2;
constexpr int OnlineUsersListId = 1001;
constexpr int ConfigurationTabsId = 1152;
constexpr int PassiveAddressId = 1090;
constexpr int ExternalAddressItem = 1;
constexpr int RemoteIpButtonId = 1115;
constexpr int WizardPortId = 1033;
constexpr int ExtensionsTab = 3;
constexpr int LoginMustBeProtected = 1;
// Read as kilobytes per second, this limit makes the 24 MiB file last about 24 seconds and brings
// it to 35 percent after about 8.4, well inside the 60 seconds ShootPages waits. A smaller file or
// a higher limit could end the download before its page is pictured.
constexpr int SlowSpeedKBps = 1024;
constexpr qsizetype LargeFileSize = 24 * 1024 * 1024;
// Enough of the large download for its bar to show clearly.
constexpr int ShownProgress = 35;

// A port free at this moment: the trace then shows a port a client could
// use, not the 0 that lets the system choose.
int FreePort()
{
    // The zeroed address means any interface and port 0, so bind lets the system pick a port and
    // getsockname reads the choice back into the same struct.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    const bool bBound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    // Closed before returning, since the server has to bind this port itself.
    if (fd >= 0)
        ::close(fd);
    // sin_port is in network byte order, hence ntohs. When any call failed the result is 0, and
    // the server then listens on whatever port the system gives it.
    return bBound ? ntohs(address.sin_port) : 0;
}

// One run, from an empty data folder to the last picture, over a single window and server that all
// steps share. Members are destroyed in reverse order, so the data channel and the clients go
// before the fixture that holds their server.
class ScreenshotSession
{
public:
    explicit ScreenshotSession(QString outputFolder) : m_OutputFolder(std::move(outputFolder)) {}

    bool Run()
    {
        // The order matters and the first failure ends the run. Accounts and files must exist
        // before the clients log in and download, and the clients must have run before the pages
        // that list their sessions, downloads and messages are pictured. The event actions are
        // written only after the clients are done.
        return OpenWindow() && AddAccounts() && DescribeAccounts() && WriteFiles() &&
               RunClients() && ShootPages() && ShootSecurity() && ShootTrayMenu() &&
               ShootAbout() && ShootServerAddress() && ShootConfiguration() &&
               ShootEventActions() && ShootSetupWizard() && ShootAccountPage() &&
               ShootAccountDialogs() && ShootAccountWizard();
    }

private:
    // The result is false in every case, so `condition || Fail("...")` keeps the value of the
    // condition and prints the reason only when it did not hold.
    bool Fail(const char* what)
    {
        std::fprintf(stderr, "screenshots: %s\n", what);
        return false;
    }

    bool OpenWindow()
    {
        // RunClients keeps five control connections open at once from this one process, which fits
        // within the 20 that MaxUsers and MaxIPConnections give. The settings and the port are
        // written before Open, so that the window and its server start with them.
        if (!m_Fixture.SetUp(u"AutoActivate=1\nEnableStatistics=1\nConfirmExit=0\n"
                             u"EnableProgress=1\nDisplaySpeed=1\nAddress=203.0.113.7\nMaxUsers=20\n"
                             u"MaxIPConnections=20\n"_s) ||
            !m_Fixture.Settings().WriteInt(u"Settings", u"Port", FreePort()))
            return Fail("no data folder");
        CApplicationDlg& window = m_Fixture.Open();
        window.resize(1000, 720);
        window.show();
        return QTest::qWaitForWindowExposed(&window) || Fail("the window did not show");
    }

    bool AddAccounts()
    {
        for (const QString& name : {u"alice"_s, u"bob"_s, u"王小明"_s, u"carol"_s}) {
            if (!m_Fixture.AddAccount(name))
                return Fail("an account could not be added");
        }
        CUserManager& users = m_Fixture.Server().GetUserManager();
        // GetUser fills a copy and UpdateUser stores the whole record, so the fields left alone
        // keep their values. Only carol gets a download limit here: the other downloads finish at
        // once while hers is still running when the online users are pictured.
        CUser carol;
        users.GetUser(u"carol"_s, carol);
        carol.m_nMaxDownloadSpeed = SlowSpeedKBps;
        return users.UpdateUser(u"carol"_s, carol) || Fail("no speed limit for carol");
    }

    // Full names, notes, a shared folder, limits and a disabled account,
    // as the account page shows them.
    bool DescribeAccounts()
    {
        CUserManager& users = m_Fixture.Server().GetUserManager();
        const QString shared = m_Fixture.DataPath(u"共用文件"_s);
        const QString reports = m_Fixture.DataPath(u"Monthly Reports"_s);
        if (!QDir().mkpath(shared) || !QDir().mkpath(reports) || !users.AddUser(u"guest"_s, {}))
            return Fail("no folders for the accounts");
        // Reads the whole record, lets `change` alter a few fields and writes it all back. An
        // account that cannot be updated gives false, which stops the chain below.
        const auto describe = [&](const QString& name, auto change) {
            CUser user;
            users.GetUser(name, user);
            change(user);
            return users.UpdateUser(name, user);
        };
        // Download and listing are on for both folders, while bUpload switches uploading and
        // creating directories together. The shared folder is thus read-only and the reports
        // folder also takes files.
        const auto folder = [](const QString& path, const QString& alias, bool bUpload) {
            CDirectory directory;
            directory.m_strDir = path;
            directory.m_strAlias = alias;
            directory.m_bAllowDownload = directory.m_bAllowList = true;
            directory.m_bAllowUpload = directory.m_bAllowCreateDirectory = bUpload;
            return directory;
        };
        const bool bDone =
            describe(u"alice"_s,
                     [&](CUser& user) {
                         user.m_strFullName = u"陳愛麗"_s;
                         user.m_strNotes = u"業務部，負責每月報表上傳。\n分機 2301"_s;
                         user.m_bAllowChangePassword = true;
                         user.m_nMaxUploadSpeed = 512;
                         // The LL is needed: 2048 * 1024 * 1024 is 2147483648, one more than a
                         // 32-bit int can hold. With 734 MiB used, the account stands at about 36
                         // percent of its quota.
                         user.m_nDiskSpaceMax = 2048LL * 1024 * 1024;
                         user.m_nDiskSpaceUsed = 734LL * 1024 * 1024;
                         user.m_strTypeFilter = u"*.pdf;*.xlsx;*.txt"_s;
                         // Entry 0 is there already from the account's creation; the two folders
                         // appended below follow it as entries 1 and 2. ShootAccountDialogs
                         // selects row 1 of the folder list, so it depends on there being more
                         // than one.
                         user.m_DirectoryArray[0].m_bAllowUpload = true;
                         user.m_DirectoryArray.append(folder(shared, u"共用文件"_s, false));
                         user.m_DirectoryArray.append(folder(reports, u"MonthlyReports"_s, true));
                     }) &&
            describe(u"bob"_s, [](CUser& user) { user.m_strFullName = u"Bob Lin"_s; }) &&
            describe(u"王小明"_s, [](CUser& user) { user.m_bIsAdministrator = true; }) &&
            describe(u"guest"_s, [](CUser& user) { user.m_bAccountDisabled = true; });
        return bDone || Fail("the accounts could not be described");
    }

    bool WriteFiles()
    {
        // RunClients and StartSlowDownload ask for these files by the same bare names, so a name
        // changed here must change there too. The sizes must stay above zero, because Download
        // takes an empty transfer for a failure.
        const QList<std::pair<QString, qsizetype>> files = {{u"readme.txt"_s, 2400},
                                                            {u"月報-2026-11.pdf"_s, 180000},
                                                            {u"photo.jpg"_s, 640000},
                                                            {u"backup.tar.gz"_s, LargeFileSize}};
        for (const auto& [name, size] : files) {
            if (!TestData::writeAll(m_Fixture.DataPath(name), QByteArray(size, 'x')))
                return Fail("a file could not be written");
        }
        return true;
    }

    // A client greeted by the server; null when it was not.
    FtpTestClient* Connect()
    {
        // The client joins the list before it is known to work. One that was not greeted stays
        // there unused, and the null result is what tells the caller.
        FtpTestClient& client = m_Clients.emplace_back();
        const bool bGreeted =
            client.connect(quint16(m_Fixture.Server().GetListeningPort())) && client.expect(220);
        return bGreeted ? &client : nullptr;
    }

    // A client logged in as `name` for binary transfers; null when it is not.
    FtpTestClient* LogIn(const QString& name)
    {
        FtpTestClient* pClient = Connect();
        // The steps stop at the first unexpected reply: 331 asks for the password, 230 confirms
        // the login and 200 accepts binary mode. The password has to be the one the fixture's
        // AddAccount gives an account when none is named.
        const bool bReady = pClient && pClient->expectAfter(u"USER "_s + name, 331) &&
                            pClient->expectAfter(u"PASS pw"_s, 230) &&
                            pClient->expectAfter(u"TYPE I"_s, 200);
        return bReady ? pClient : nullptr;
    }

    static bool OpenPassive(FtpTestClient& client, DataChannel& data)
    {
        // Only the port is taken from the PASV reply, so the external address set in OpenWindow
        // does not get in the way. In such a reply the last two numbers form the port: 200,10
        // stands for 200 * 256 + 10 = 51210.
        return data.connectTo(DataChannel::passivePort(client.command(u"PASV"_s)));
    }

    bool Download(FtpTestClient* pClient, const QString& file)
    {
        DataChannel data;
        // The data connection is opened before RETR, so the server has somewhere to send. The data
        // is then read to its end before 226 is awaited, because that reply comes only once the
        // file is sent, and a large file would stall on full socket buffers if nobody read it. A
        // null client gives false, which spares RunClients a check after each login.
        return pClient && OpenPassive(*pClient, data) &&
               pClient->expectAfter(u"RETR "_s + file, 150) && !data.readAll().isEmpty() &&
               pClient->expect(226);
    }

    static bool LeaveMessage(FtpTestClient* pClient, const QString& text)
    {
        // Any reply in the 200 range counts as accepted; a null client counts as a failure, as in
        // Download.
        return pClient && pClient->command(u"SITE MSG "_s + text).startsWith(u'2');
    }

    bool RunClients()
    {
        FtpTestClient* pAlice = LogIn(u"alice"_s);
        FtpTestClient* pBob = LogIn(u"bob"_s);
        FtpTestClient* pWang = LogIn(u"王小明"_s);
        // This leaves four finished downloads, with the monthly report fetched by two accounts,
        // and three messages. The sessions are not closed afterwards, so the online users page
        // still lists them.
        const bool bDone =
            Download(pAlice, u"readme.txt"_s) && Download(pAlice, u"月報-2026-11.pdf"_s) &&
            Download(pBob, u"photo.jpg"_s) && Download(pWang, u"月報-2026-11.pdf"_s) &&
            LeaveMessage(pBob, u"請於週五前上傳十一月的月報"_s) &&
            LeaveMessage(pWang, u"Thanks, the photos arrived safely."_s) &&
            LeaveMessage(pAlice, u"伺服器今晚十點維護嗎？"_s) && Connect(); // stays at the login
        return bDone ? StartSlowDownload() : Fail("a client session went wrong");
    }

    // carol's download runs at her speed limit while the pictures are
    // taken; the timer keeps reading it.
    bool StartSlowDownload()
    {
        FtpTestClient* pCarol = LogIn(u"carol"_s);
        // Only the opening 150 is awaited. The closing 226 would come after the whole file, and
        // this method has to return while the transfer is still going on.
        if (!pCarol || !OpenPassive(*pCarol, m_SlowData) ||
            !pCarol->expectAfter(u"RETR backup.tar.gz"_s, 150))
            return Fail("the large download did not start");
        // The window is the parent and deletes the timer. The bytes read are thrown away; what
        // counts is that the socket is drained, since a full buffer would hold the server back and
        // freeze the progress bar.
        auto* pReader = new QTimer(&m_Fixture.Window());
        QObject::connect(pReader, &QTimer::timeout, [this] {
            QByteArray received;
            m_SlowData.readAvailable(received);
        });
        // At about 1024 KB a second, each tick of 20 ms has some 20 KB to collect. The timer fires
        // only while events are processed, which the qWait calls between the pictures take care
        // of.
        pReader->start(20);
        return true;
    }

    bool Save(QWidget& widget, const QString& name)
    {
        // The wait also runs the event loop, so carol's download moves on during each picture.
        QTest::qWait(300); // lets layouts and deferred updates settle
        const QString path = QDir(m_OutputFolder).filePath(name + u".png"_s);
        // grab paints the widget itself, so neither the window frame nor other windows on the
        // screen get into the picture. The .png ending of the path selects the format.
        if (!widget.grab().save(path))
            return Fail("a picture could not be saved");
        std::printf("%s\n", qPrintable(path));
        return true;
    }

    bool ShowAndSave(int nPage, const QString& name)
    {
        m_Fixture.Window().ShowPage(nPage);
        return Save(m_Fixture.Window(), name);
    }

    bool SlowDownloadShown()
    {
        auto* pList = m_Fixture.Find<QAbstractItemView>(OnlineUsersListId);
        const QAbstractItemModel& model = *pList->model();
        // One row at or above the threshold is enough. Progress text that is not a whole number
        // turns into 0 through toInt, so sessions without a transfer do not count.
        for (int nRow = 0; nRow < model.rowCount(); ++nRow) {
            if (model.index(nRow, COnlineUsersPage::Progress).data().toInt() >= ShownProgress)
                return true;
        }
        return false;
    }

    bool ShootPages()
    {
        if (!ShowAndSave(PageType::Home, u"home"_s) || !ShowAndSave(PageType::Trace, u"trace"_s))
            return false;
        m_Fixture.Window().ShowPage(PageType::OnlineUsers);
        // The condition is polled while events run, so the timer of StartSlowDownload keeps
        // reading meanwhile. Without those reads the progress could stop short of 35 percent and
        // the wait would run out.
        if (!QTest::qWaitFor([this] { return SlowDownloadShown(); }, 60000))
            return Fail("the large download shows no progress");
        if (!Save(m_Fixture.Window(), u"online-users"_s))
            return false;
        // The category is chosen while the statistics page is still hidden, so the page already
        // shows the download records when it is pictured.
        m_Fixture.Find<QComboBox>(CategoryId)->setCurrentIndex(UserDownloadRecords);
        return ShowAndSave(PageType::Statistics, u"statistics"_s) &&
               ShowAndSave(PageType::Messages, u"guest-messages"_s);
    }

    // The IP filter refusing one address, a range, a network and an IPv6
    // prefix, and the address dialog adding one address, editing a range and
    // editing the IPv6 prefix.
    bool ShootSecurity()
    {
        CSecurityManager& filter = m_Fixture.Server().GetSecurityManager();
        if (!filter.UpdateIPList({u"203.0.113.45 203.0.113.45"_s, u"198.51.100.1 198.51.100.63"_s,
                                  u"192.168.*.* 192.168.*.*"_s,
                                  u"2001:db8:85a3::/48 2001:db8:85a3::/48"_s}))
            return Fail("no IP filter entries");
        m_Fixture.Window().ShowPage(PageType::Security);
        if (auto* pRefuse = m_Fixture.Window().findChild<QRadioButton*>(u"filterMode1"_s))
            pRefuse->click();
        // A click is used above instead of setChecked, so that handlers of the button's clicked
        // signal run as they do for an operator.
        if (!Save(m_Fixture.Window(), u"security"_s))
            return false;
        // These dialogs live on the stack although the window is their parent. They are destroyed
        // when this method returns, which takes them off the window's list of children, so Qt does
        // not delete them a second time.
        CAddIPDlg adding(CAddIPDlg::Purpose::Add, u"172.16.5.20"_s, {}, &m_Fixture.Window());
        CAddIPDlg editing(CAddIPDlg::Purpose::Edit, u"198.51.100.1"_s, u"198.51.100.63"_s,
                          &m_Fixture.Window());
        CAddIPDlg editingIPv6(CAddIPDlg::Purpose::Edit, u"2001:db8:85a3::/48"_s,
                              u"2001:db8:85a3::/48"_s, &m_Fixture.Window());
        return ShootDialog(adding, u"add-ip"_s) && ShootDialog(editing, u"edit-ip-range"_s) &&
               ShootDialog(editingIPv6, u"edit-ipv6-prefix"_s);
    }

    bool ShootDialog(QDialog& dialog, const QString& name)
    {
        // show returns at once where exec would block, so the picture can be taken from here. The
        // dialog is closed even when saving failed, so it does not stay on top of later pictures.
        dialog.show();
        const bool bSaved = QTest::qWaitForWindowExposed(&dialog) && Save(dialog, name);
        dialog.close();
        return bSaved;
    }

    bool ShootTrayMenu()
    {
        QMenu& menu = *m_Fixture.Window().Tray().Menu();
        // popup returns immediately, unlike exec, which would wait for a choice and never reach
        // Save.
        menu.popup(QPoint(200, 200));
        const bool bSaved = Save(menu, u"tray-menu"_s);
        menu.hide();
        return bSaved;
    }

    bool ShootAbout()
    {
        m_Fixture.Trigger(Command::About);
        // The command leaves the about box open as a child of the window, so it can be found by
        // its object name, pictured and closed without a queued answer.
        auto* pAbout = m_Fixture.Window().findChild<QDialog*>(u"aboutDialog"_s);
        if (!pAbout || !QTest::qWaitForWindowExposed(pAbout))
            return Fail("no about box");
        const bool bSaved = Save(*pAbout, u"about"_s);
        pAbout->close();
        return bSaved;
    }

    bool ShootServerAddress()
    {
        m_Fixture.Trigger(Command::ServerAddress);
        // The dialog need not exist yet when the command returns, so this waits until it turns up
        // among the window's children. The wait reports only success, which is why the dialog is
        // looked up again below.
        if (!QTest::qWaitFor([this] { return m_Fixture.Window().findChild<CShowIpDlg*>(); }))
            return Fail("no server address dialog");
        auto* pDialog = m_Fixture.Window().findChild<CShowIpDlg*>();
        const bool bSaved =
            QTest::qWaitForWindowExposed(pDialog) && Save(*pDialog, u"server-address"_s);
        pDialog->close();
        return bSaved;
    }

    // Actions an operator might keep: sounds for the everyday events, a
    // notice and an audit log for the ones that need attention.
    static EventRows OperatorEventRows()
    {
        // Starts from empty rows, so events not named here keep no action. In the braced rows the
        // sound comes second, the program third and its arguments fourth; the %NAME% fields go
        // into the file as they stand.
        EventRows rows = EmptyEventRows();
        const QString sounds = u"/usr/share/sounds/tarvex/"_s;
        rows[EVENT_UPLOAD_OK] = {{},
                                 sounds + u"upload.wav"_s,
                                 u"/usr/local/bin/ftp-notify"_s,
                                 u"%USERNAME% %FILENAME%"_s};
        rows[EVENT_DOWNLOAD_FAILED].m_strSound = sounds + u"error.wav"_s;
        rows[EVENT_UPLOAD_FAILED].m_strSound = sounds + u"error.wav"_s;
        rows[EVENT_FILE_DELETED] = {
            {}, {}, u"/usr/local/bin/ftp-audit"_s, u"delete %USERNAME% \"%FULLNAME%\""_s};
        rows[EVENT_CLIENT_CONNECTED].m_strSound = sounds + u"connect.wav"_s;
        rows[EVENT_USER_LOGGEDIN] = {
            {}, {}, u"/usr/bin/logger"_s, u"-t tarvex 登入 %USERNAME% %IPADDRESS%"_s};
        rows[EVENT_CONNECTION_LIMIT_REACHED] = {{},
                                                sounds + u"alarm.wav"_s,
                                                u"/usr/bin/notify-send"_s,
                                                u"Tarvex \"同時連線數已達上限\""_s};
        return rows;
    }

    // The tab in a window of its own that takes the main window's style
    // sheet: the page's own tab read events.xml when the window opened, and
    // the file is written only now, so that the clients above started no
    // program.
    bool ShootEventActions()
    {
        // The file has to be written before the tab is constructed, because a tab reads it at that
        // moment.
        if (!WriteEventRows(CFTPServer::EventsFilePath(), OperatorEventRows()))
            return Fail("events.xml could not be written");
        CConfigurationPage3 tab(m_Fixture.Server(), &m_Fixture.Window());
        // With a parent and no such flag, the tab would be drawn inside the main window instead of
        // standing as a window of its own.
        tab.setWindowFlag(Qt::Window);
        tab.resize(680, 460);
        tab.show();
        auto* pList = tab.findChild<QAbstractItemView*>(u"eventList"_s);
        // The event constant is used as a row number, so the list must show the events in the
        // order of those constants. The edit button below works on this selected row.
        pList->setCurrentIndex(pList->model()->index(EVENT_UPLOAD_OK, 0));
        if (!QTest::qWaitForWindowExposed(&tab) || !Save(tab, u"events-tab"_s))
            return Fail("no events tab");
        bool bSaved = false;
        // The answer must be queued before the click, because the click opens the dialog and
        // returns only when it is answered. That is also why the lambda may capture bSaved by
        // reference. Rejected leaves the event as it was.
        CUserPrompts::QueueDialog([&](QDialog& dialog) {
            bSaved = QTest::qWaitForWindowExposed(&dialog) && Save(dialog, u"event-properties"_s);
            return int(QDialog::Rejected);
        });
        tab.findChild<QPushButton*>(u"editEventButton"_s)->click();
        return bSaved || Fail("no event properties dialog");
    }

    // Every settings tab, with the external address chosen so that its
    // dialog can open, and the dialog itself.
    bool ShootConfiguration()
    {
        CApplicationDlg& window = m_Fixture.Window();
        window.ShowPage(PageType::Configuration);
        m_Fixture.Find<QComboBox>(PassiveAddressId)->setCurrentIndex(ExternalAddressItem);
        auto* pTabs = m_Fixture.Find<QWidget>(ConfigurationTabsId);
        auto* pTabBar = pTabs->findChild<QTabBar*>();
        if (!Save(window, u"configuration-general"_s))
            return false;
        // Tab 0 was pictured above as the general one, 1 is the advanced one and ExtensionsTab is
        // 3; index 2 is not pictured here. The two results are kept instead of returned at once,
        // so the bar is back at tab 0 before the button for the external address is clicked.
        pTabBar->setCurrentIndex(1);
        const bool bAdvanced = Save(window, u"configuration-advanced"_s);
        pTabBar->setCurrentIndex(ExtensionsTab);
        const bool bExtensions = ShootExtensions(window);
        pTabBar->setCurrentIndex(0);
        bool bDialog = false;
        CUserPrompts::QueueDialog([this, &bDialog](QDialog& dialog) {
            bDialog = QTest::qWaitForWindowExposed(&dialog) && Save(dialog, u"remote-ip"_s);
            return int(QDialog::Rejected);
        });
        m_Fixture.Find<QAbstractButton>(RemoteIpButtonId)->click();
        return bAdvanced && bExtensions && (bDialog || Fail("no external address dialog"));
    }

    // The extensions tab as an operator sets it up: both protocol switches
    // on, a certificate and its key in place, the login protected and the
    // implicit port of RFC 4217's era.
    bool ShootExtensions(QWidget& window)
    {
        namespace Id = ExtensionsControl;
        for (int nId : {Id::EnableExtensions, Id::ListenIPv6})
            m_Fixture.Find<QCheckBox>(nId)->setChecked(true);
        const std::pair<int, QString> files[] = {{Id::CertificateFile, u"tls/tarvex.crt"_s},
                                                 {Id::KeyFile, u"tls/tarvex.key"_s}};
        // A failed mkdir needs no check of its own, since writing the files into the folder then
        // fails and is reported.
        QDir(m_Fixture.DataPath({})).mkdir(u"tls"_s);
        for (const auto& [nId, name] : files) {
            // The files are created before their paths are entered, because the tab shows the path
            // of a file that does not exist in red.
            if (!TestData::writeAll(m_Fixture.DataPath(name), "placeholder\n"))
                return Fail("no TLS file");
            m_Fixture.Find<QLineEdit>(nId)->setText(m_Fixture.DataPath(name));
        }
        // Set after both paths, as choosing a protected login without a certificate and a key
        // brings up a warning, for which no answer is queued here.
        m_Fixture.Find<QComboBox>(Id::Require)->setCurrentIndex(LoginMustBeProtected);
        m_Fixture.Find<QLineEdit>(Id::ImplicitPort)->setText(u"990"_s);
        return Save(window, u"configuration-extensions"_s);
    }

    // Every page of the setup wizard, through the router's page; the
    // wizard is cancelled at the end.
    bool ShootSetupWizard()
    {
        bool bShot = false;
        CUserPrompts::QueueDialog([this, &bShot](QDialog& dialog) {
            // The whole walk happens inside the queued answer, while the wizard is open. Once a
            // picture fails, bShot stays false and the later saves are skipped, though the pages
            // are still turned.
            auto& wizard = static_cast<QWizard&>(dialog);
            if (!QTest::qWaitForWindowExposed(&wizard))
                return int(QDialog::Rejected);
            bShot = Save(wizard, u"setup-wizard-1"_s);
            wizard.next();
            AdminWindowFixture::FindIn<QLineEdit>(wizard, WizardPortId)->setText(u"2121"_s);
            bShot = bShot && Save(wizard, u"setup-wizard-2"_s);
            wizard.next();
            // This choice leads on to the page about the router, so it must be made before next is
            // called again.
            wizard.findChild<QAbstractButton*>(u"routedRadio"_s)->click();
            bShot = bShot && Save(wizard, u"setup-wizard-3"_s);
            wizard.next();
            bShot = bShot && Save(wizard, u"setup-wizard-4"_s);
            wizard.next();
            bShot = bShot && Save(wizard, u"setup-wizard-5"_s);
            return int(QDialog::Rejected);
        });
        // bShot is read after Trigger has returned, by which time the queued answer has run. Fail
        // is reached only when the command was carried out but the pictures were not complete.
        return m_Fixture.Trigger(Command::SetupWizard) && (bShot || Fail("no setup wizard"));
    }

    COneNoteTabCtrl& AccountTabs()
    {
        return *m_Fixture.Find<COneNoteTabCtrl>(AccountControl::Tabs);
    }

    bool ShootAccountPage()
    {
        m_Fixture.Window().ShowPage(PageType::Accounts);
        auto& list = *m_Fixture.Find<QAbstractItemView>(AccountControl::AccountList);
        list.setCurrentIndex(list.model()->index(0, 0)); // alice
        // The names follow the order of the tabs, so a tab moved or inserted on the page needs the
        // same change here.
        const QString names[] = {u"accounts-general"_s, u"accounts-folders"_s, u"accounts-limits"_s,
                                 u"accounts-notes"_s};
        for (int nTab = 0; nTab < 4; ++nTab) {
            AccountTabs().TabBar()->setCurrentIndex(nTab);
            if (!Save(m_Fixture.Window(), names[nTab]))
                return false;
        }
        AccountTabs().TabBar()->setCurrentIndex(0);
        return true;
    }

    // Each dialog is pictured where the operator meets it, then cancelled.
    bool ShootDialog(const QString& name, const std::function<void(QDialog&)>& fill,
                     const std::function<void()>& open)
    {
        // `open` must not return before the dialog is answered, because the queued lambda refers
        // to locals of this method and bSaved is read right after it. `fill` runs first, so its
        // entries are in the picture.
        bool bSaved = false;
        CUserPrompts::QueueDialog([&](QDialog& dialog) {
            fill(dialog);
            bSaved = QTest::qWaitForWindowExposed(&dialog) && Save(dialog, name);
            return int(QDialog::Rejected);
        });
        open();
        return bSaved || Fail("an account dialog was not pictured");
    }

    bool ShootAccountDialogs()
    {
        const auto type = [](int nControlId, const QString& text) {
            // The id and the text are captured by copy, since the inner function runs later, when
            // the parameters of the outer one are gone.
            return [nControlId, text](QDialog& dialog) {
                AdminWindowFixture::FindIn<QLineEdit>(dialog, nControlId)->setText(text);
            };
        };
        auto& folders = *m_Fixture.Find<QAbstractItemView>(AccountControl::FolderList);
        AccountTabs().TabBar()->setCurrentIndex(1);
        // The folder must be selected before EditFolder runs, as that command works on the current
        // row. The add-user dialog comes first but is cancelled, so it leaves this selection
        // alone.
        folders.setCurrentIndex(folders.model()->index(1, 0));
        return ShootDialog(u"add-user"_s, type(AccountControl::SingleField, u"david"_s),
                           [this] { m_Fixture.Window().RunCommand(AccountCommand::AddAccount); }) &&
               ShootDialog(
                   u"directory-dialog"_s, [](QDialog&) {},
                   [this] { m_Fixture.Window().RunCommand(AccountCommand::EditFolder); }) &&
               ShootDialog(u"add-file-extension"_s, type(AccountControl::SingleField, u"*.docx"_s),
                           [this] {
                               // The filter button belongs to another tab, so the switch happens
                               // just before the click and the directory dialog is still pictured
                               // over the folders.
                               AccountTabs().TabBar()->setCurrentIndex(2);
                               m_Fixture.Find<QAbstractButton>(AccountControl::AddFilter)->click();
                           });
    }

    // The account wizard page by page with believable entries; cancelled at
    // its last page, so it makes no account.
    bool ShootAccountWizard()
    {
        const QString home = m_Fixture.DataPath(u"Monthly Reports"_s);
        int nShots = 0;
        CUserPrompts::QueueDialog([&](QDialog& dialog) {
            auto& wizard = *qobject_cast<QWizard*>(&dialog);
            const auto field = [&](int nControlId) {
                return AdminWindowFixture::FindIn<QLineEdit>(wizard, nControlId);
            };
            field(1019)->setText(u"reports"_s);
            // nPage only numbers the pictures from 1 to 5; what to fill in depends on the wizard's
            // own page id, which need not be the same number. A failed picture breaks the loop and
            // leaves nShots below 5, which the check at the end reports. On the last page next has
            // nowhere to go and changes nothing.
            for (int nPage = 1; nPage <= 5; ++nPage) {
                if (wizard.currentId() == 1) {
                    field(1013)->setText(u"secret"_s);
                    field(1021)->setText(u"secret"_s);
                } else if (wizard.currentId() == 2) {
                    field(1075)->setText(home);
                }
                if (!QTest::qWaitForWindowExposed(&wizard) ||
                    !Save(wizard, u"account-wizard-%1"_s.arg(nPage)))
                    break;
                ++nShots;
                wizard.next();
            }
            return int(QDialog::Rejected);
        });
        m_Fixture.Trigger(Command::AccountWizard);
        return nShots == 5 || Fail("the account wizard was not pictured");
    }

    QString m_OutputFolder;
    AdminWindowFixture m_Fixture;
    std::list<FtpTestClient> m_Clients; // stable addresses: sessions stay open
    // A member and not a local, because the transfer goes on long after StartSlowDownload has
    // returned.
    DataChannel m_SlowData;
};
} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before any widget. The session is created after it and so
    // is destroyed before it, along with its window.
    QApplication app(argc, argv);
    // Exit code 2 stands for wrong usage and 1 for a folder that could not be made or a step that
    // failed, so a script can tell them apart.
    if (argc != 2) {
        std::fputs("usage: gui_screenshots OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    if (!QDir().mkpath(QString::fromLocal8Bit(argv[1])))
        return 1;
    ScreenshotSession session(QString::fromLocal8Bit(argv[1]));
    const bool bDone = session.Run();
    return bDone ? 0 : 1;
}
