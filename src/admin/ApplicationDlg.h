#pragma once

#include "admin/CommandActions.h"
#include "server/BackgroundJob.h"
#include "server/FTPEventSink.h"

#include <QHash>
#include <QMainWindow>
#include <functional>

class CAppSettings;
class CBlueToolBar;
class CConfigurationPage;
class CFTPServer;
class CInfobarCtrl;
class CMessagesPage;
class COnlineUsersPage;
class CSecurityPage;
class CServerHost;
class CServerStatusBar;
class CStatisticsPage;
class CSystemTray;
class CTaskPane;
class CTracePage;
class CUserAccountPage;
class QDialog;
class QStackedWidget;

// The administration window: a task pane on the left, the page header and
// the page area on the right, a menu bar, a tool bar, a status bar and the
// tray icon. It starts and stops the server, has the settings applied
// through the host, and is the host's forward sink for the server's events.
//
// Construction runs the start-up steps: the default page, the apply step,
// the event sink, the counters, and the automatic start. ShowAtStartUp then
// shows the window, or keeps it in the tray. Destruction saves the counters
// and stops the server.
//
// Threads: main thread only, like every call of the server's sink.
class CApplicationDlg : public QMainWindow, public CFTPEventSink
{
    Q_OBJECT

public:
    // The three must outlive the window.
    CApplicationDlg(CFTPServer& server, CServerHost& host, CAppSettings& settings,
                    QWidget* parent = nullptr);
    ~CApplicationDlg() override;

    // Shows the window, unless StartInTray keeps it in the tray (or, on a
    // desktop without a tray, minimised).
    void ShowAtStartUp();

    // Shows the page of that type (a PageType); nothing for an unknown type.
    void ShowPage(int nType);
    // The visible page's type, PageType::None before one is chosen.
    int VisiblePage() const { return m_nVisiblePage; }
    // Runs a command as a click in the task pane or on a page would; false
    // when the window has nothing for it.
    bool RunCommand(int nCommandId);

    QAction* CommandAction(int nCommandId) const { return m_Commands.Action(nCommandId); }
    CSystemTray& Tray() const { return *m_pTray; }

    // CFTPEventSink
    void OnUserConnect(unsigned threadId, const QString& user, const QString& address) override;
    void OnUserDisconnect(unsigned threadId, const QString& user) override;
    void OnTotalReceived(quint64 bytes) override;
    void OnTotalSent(quint64 bytes) override;
    void OnUserStatus(unsigned threadId, const QString& status) override;
    void OnTraceMessage(int level, const QString& text) override;
    void OnCounterChanged(int index, int value) override;
    void OnGuestMessage(const QString& user, const QString& address, const QString& text) override;
    void OnTransferProgress(unsigned threadId, int percent) override;
    void OnTransferSpeed(unsigned threadId, int speed) override;

signals:
    // The window was closed for good (not hidden in the tray).
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildPages();
    // The page of that type, or null when it is not built yet.
    QWidget* CreateMonitoringPage(int nType);
    void AddMonitoringHandlers();
    // The accounts, configuration and security pages: null for other types.
    QWidget* CreateEditingPage(int nType);
    void AddEditingHandlers();
    void BuildPageMenus();
    void BuildTaskPane();
    void BuildMenuBar();
    void BuildToolBar();
    void BuildTray();
    // Shows the window again from the tray or from its minimised state.
    void BringBack();
    void AddHandlers();
    void AddDialogHandlers();
    // Opens the dialog modal to this window, without waiting for it; it
    // deletes itself when closed.
    void OpenDialog(QDialog* pDialog);
    void ShowServerAddress();
    void ConnectCommands();
    void ApplySettings();
    void StartServer();
    void StopServer();
    void ShowServerState();
    void ZeroCounters();
    void DeleteReports();
    void Exit();
    void UpdateRunningTip();
    void SetPageTaskGroups(int nOldType, int nNewType);
    void RestorePosition();
    bool HandlesCommand(int nCommandId) const;

    CFTPServer& m_Server;
    CServerHost& m_Host;
    CAppSettings& m_Settings;
    CCommandActions m_Commands;
    CTaskPane* m_pTaskPane;
    CInfobarCtrl* m_pHeader;
    QStackedWidget* m_pPageArea;
    CServerStatusBar* m_pStatusBar;
    CBlueToolBar* m_pToolBar = nullptr;
    CSystemTray* m_pTray = nullptr;
    CTracePage* m_pTracePage = nullptr;
    COnlineUsersPage* m_pOnlineUsersPage = nullptr;
    CStatisticsPage* m_pStatisticsPage = nullptr;
    CMessagesPage* m_pMessagesPage = nullptr;
    CUserAccountPage* m_pAccountPage = nullptr;
    CConfigurationPage* m_pConfigurationPage = nullptr;
    CSecurityPage* m_pSecurityPage = nullptr;
    QHash<int, std::function<void()>> m_Handlers; // by command number
    QHash<int, QWidget*> m_Pages;                 // by page type
    int m_nVisiblePage;
    bool m_bExiting = false; // Exit skips the question and the saved position
    // The server address dialog's fetch of the external address; last, so
    // that it ends (and posts nothing more) before anything else goes.
    CBackgroundJob m_AddressFetch;
};
