#pragma once

#include "accounts/SecurityManager.h"
#include "accounts/UserManager.h"
#include "server/BackgroundJob.h"
#include "server/EventActions.h"
#include "server/ExternalAddress.h"
#include "server/FTPEventSink.h"
#include "server/LoginAttempts.h"
#include "server/RemoteIPConfig.h"
#include "server/ServerMessages.h"
#include "server/SessionCapacity.h"
#include "server/TraceBacklog.h"
#include "server/TransferRecord.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CAppSettings;
class CConnectThread;
class CListenSocket;
class CTlsContext;
class CServerNotifier;
class CSoundPlayer;

// The FTP server: the listening socket, one thread per connection, the
// admission rules, the counters and the settings the protocol code reads.
//
// Threads. The object is created, started, stopped and destroyed on the main
// thread, which must run a Qt event loop (or pump one) while the server is
// active: connection threads reach the server through notifications that the
// main thread handles, two of them (thread start and close) blocking the
// connection until handled. Setters are meant for the main thread; getters,
// the admission checks, posting, tracing, FireEvent, KickUser,
// GetOnlineUsersList and ReportFailedLogin may be called from any thread.
// The sink is called on the main thread only.
//
// Locks: m_csThreadList guards m_ThreadList; m_csData guards the counters and
// totals, the per-address connection counts, the texts among the settings,
// the remote-address settings and the failed-login records. The only nesting
// is m_csData, then m_csThreadList. Both are re-entrant (handlers on the main
// thread call back into the server) and standard mutexes, which
// ThreadSanitizer can follow.
class CFTPServer
{
public:
    using CLoginAttempt = CLoginAttempts::CLoginAttempt;

    CFTPServer();
    // Stops a running server and waits for every connection thread to end.
    ~CFTPServer();
    CFTPServer(const CFTPServer&) = delete;
    CFTPServer& operator=(const CFTPServer&) = delete;

    // --- Life cycle (main thread) ---------------------------------------
    // Reloads the stores and the event actions, listens on the port and arms
    // the statistics timer. False when already running or the port cannot be
    // used.
    bool Start();
    // Closes the listening socket and ends every connection, waiting up to
    // 5000 ms for each while the main thread keeps handling notifications.
    // False when not running.
    bool Stop();
    bool IsActive() const { return m_bRunning; }
    // The port actually listened on while running (useful with port 0).
    int GetListeningPort() const;
    // The implicit-TLS port listened on; 0 when none.
    int GetImplicitTlsListeningPort() const;

    // --- Settings ---------------------------------------------------------
    void SetPort(int nPort) { m_nPort = nPort; }
    int GetPort() const { return m_nPort; }
    // Listen on IPv6 as well as IPv4 from the next Start on.
    void SetListenIPv6(bool b) { m_bListenIPv6 = b; }
    bool GetListenIPv6() const { return m_bListenIPv6; }
    // Keeps nMin and the larger of the two as the maximum.
    void SetPassiveRange(int nMin, int nMax);
    void GetPassiveRange(int& nMin, int& nMax) const;
    // Where the next passive port search begins: just after the port the
    // last one took. Ports a finished transfer leaves in TIME_WAIT cannot be
    // bound again for a minute, so a search that always began at the bottom
    // of the range would step over every one of them at each PASV.
    int GetPassiveSearchStart() const { return m_nPasvSearchStart; }
    void SetPassiveSearchStart(int nPort) { m_nPasvSearchStart = nPort; }
    void SetAddress(const QString& strAddress);
    QString GetAddress() const;
    // The address PASV announces: the Address setting, or the external
    // address once one is known; empty while the external address is wanted
    // but none is known yet. Never fetches.
    QString GetPassiveAddress();
    void SetMaxUsers(int n) { m_nMaxUsers = n; }
    int GetMaxUsers() const { return m_nMaxUsers; }
    void SetMaxIPConnections(int n) { m_nMaxIPConnections = n; }
    int GetMaxIPConnections() const { return m_nMaxIPConnections; }
    void SetTimeout(int nMinutes) { m_nTimeout = nMinutes; }
    int GetTimeout() const { return m_nTimeout; }
    void SetWelcomeMessage(const QString& text);
    QString GetWelcomeMessage() const;
    void SetGoodbyeMessage(const QString& text);
    QString GetGoodbyeMessage() const;
    void SetTimeFormat(int n) { m_nTimeFormat = n; }
    int GetTimeFormat() const { return m_nTimeFormat; }
    void SetShowHiddenFiles(bool b) { m_bShowHiddenFiles = b; }
    bool GetShowHiddenFiles() const { return m_bShowHiddenFiles; }
    void SetMaskPassword(bool b) { m_bMaskPassword = b; }
    bool GetMaskPassword() const { return m_bMaskPassword; }
    void SetShowVirtualPath(bool b) { m_bShowVirtualPath = b; }
    bool GetShowVirtualPath() const { return m_bShowVirtualPath; }
    // 0 allow all, 1 refuse listed addresses, 2 allow only listed addresses.
    void SetIPFilterMode(int n) { m_nIPFilterMode = n; }
    int GetIPFilterMode() const { return m_nIPFilterMode; }
    void SetAllowForeignAddress(bool b) { m_bAllowForeignAddress = b; }
    bool GetAllowForeignAddress() const { return m_bAllowForeignAddress; }
    void SetMaxLoginAttempts(int n) { m_nMaxLoginAttempts = n; }
    int GetMaxLoginAttempts() const { return m_nMaxLoginAttempts; }
    void SetDeleteIncompleteUploads(bool b) { m_bDeleteIncompleteUploads = b; }
    bool GetDeleteIncompleteUploads() const { return m_bDeleteIncompleteUploads; }
    void SetAllowQuotaOverflow(bool b) { m_bAllowQuotaOverflow = b; }
    bool GetAllowQuotaOverflow() const { return m_bAllowQuotaOverflow; }

    // --- TLS (FTPServerTls.cpp) ----------------------------------------
    // Loads the certificate and key for the connections greeted from now
    // on; empty names, or a failure (traced at level 3), leave TLS off.
    // Main thread.
    void LoadTls(const QString& strCertificateFile, const QString& strKeyFile, bool bKernelOffload);
    void SetTlsContext(std::shared_ptr<const CTlsContext> pContext);
    // Nothing while TLS is off. Any thread.
    std::shared_ptr<const CTlsContext> GetTlsContext() const;
    // 0 optional, 1 the login must be protected, 2 also every data connection.
    void SetTlsRequire(int n) { m_nTlsRequire = n; }
    int GetTlsRequire() const { return m_nTlsRequire; }
    void SetTlsSessionReuse(bool b) { m_bTlsSessionReuse = b; }
    bool GetTlsSessionReuse() const { return m_bTlsSessionReuse; }
    // Read at Start; 0 for no implicit-TLS listener.
    void SetImplicitTlsPort(int nPort) { m_nImplicitTlsPort = nPort; }
    // Milliseconds; re-arms (or, with 0, stops) the statistics timer of a
    // running server.
    void SetStatisticsInterval(int nMilliseconds);
    int GetStatisticsInterval() const { return m_nStatisticsInterval; }
    void SetEnableStatistics(bool b) { m_bEnableStatistics = b; }
    bool GetEnableStatistics() const { return m_bEnableStatistics; }
    void SetEnableProgress(bool b) { m_bEnableProgress = b; }
    bool GetEnableProgress() const { return m_bEnableProgress; }
    void SetDisplaySpeed(bool b) { m_bDisplaySpeed = b; }
    bool GetDisplaySpeed() const { return m_bDisplaySpeed; }
    void SetRemoteIPConfig(const CRemoteIPConfig& config);
    CRemoteIPConfig GetRemoteIPConfig() const;

    // --- External address (FTPServerExternalAddress.cpp) --------------------
    // Starts fetching the external address in the background, unless a fetch
    // is running already, and returns at once; an address found replaces the
    // last one, anything else keeps it. Main thread; Stop and the destructor
    // end a running fetch.
    void UpdateExternalAddress();
    // The last external address found; empty until one is. Any thread.
    QString GetExternalAddress() const;
    // Fetches the page of the RemoteIP settings and finds the first address
    // in it, on the calling thread, holding no lock. True with the address
    // (empty when the page has none); false, leaving rAddress as it was, when
    // the page could not be fetched or `pCancelled` was raised.
    bool FetchExternalAddress(QString& rAddress, const std::atomic<bool>* pCancelled = nullptr);
    // The first address in a page's text, traced; empty when there is none.
    QString ParseExternalAddress(const QString& strText);
    // Starts timer 2 for the refresh choice of the settings (main thread).
    void ArmRefreshTimer();
    // Tests fetch from another port with a shorter time limit, and shorten
    // the refresh minute; set them before the server starts.
    CExternalAddressFetcher& GetExternalAddressFetcher() { return m_ExternalAddressFetcher; }
    CRefreshCountdown& GetRefreshCountdown() { return m_RefreshCountdown; }
    // Set before Start; the sink must outlive the server or be replaced.
    void SetEventSink(CFTPEventSink* pSink);
    // Asks the sink again which trace levels it shows (main thread).
    void RefreshTraceLevel();
    // Where admission reads EnableUtf8Option; null reads as off.
    void SetAppSettings(const CAppSettings* pSettings) { m_pAppSettings = pSettings; }
    const CAppSettings* GetAppSettings() const { return m_pAppSettings; }
    // Plays the sounds of event actions; null for silence. Set before Start.
    void SetSoundPlayer(CSoundPlayer* pPlayer) { m_EventActions.SetSoundPlayer(pPlayer); }

    // --- Stores -----------------------------------------------------------
    CUserManager& GetUserManager() { return m_UserManager; }
    CSecurityManager& GetSecurityManager() { return m_SecurityManager; }

    // --- Admission (connection threads) -------------------------------------
    // True when the connection limit is exceeded (fires
    // CONNECTION_LIMIT_REACHED).
    bool CheckMaxUsers();
    bool IsIPAddressAllowed(const QString& strAddress);
    // True when the address may have one more connection (otherwise fires
    // CONNECTIONPERIP_LIMIT_REACHED).
    bool CheckMaxConnectionsForIP(const QString& strAddress);

    // --- Connection bookkeeping ---------------------------------------------
    // Main thread: a new connection thread joins the list before it runs.
    void AddThread(CConnectThread* pThread);
    // Any thread: leaves the list; false when it was not in it.
    bool RemoveThread(CConnectThread* pThread);
    // Blocking notifications from a connection thread; they return once the
    // main thread has handled them (OnThreadStart / OnThreadClose).
    void SendThreadStart(CConnectThread* pThread);
    void SendThreadClose(CConnectThread* pThread);
    // Posted notifications from connection threads; they never block.
    void PostThreadMessage(int nType, int nValue, const QString& text = {});
    void PostUserStatus(unsigned nThreadId, const QString& text);
    void PostIncomingMessage(unsigned nThreadId, const QString& text);
    void PostUserConnected(unsigned nThreadId);
    // The password was accepted: fires USER_LOGGEDIN.
    void PostUserLoggedIn(const QString& strUser, const QString& strAddress);

    // --- Connection control -------------------------------------------------
    // The thread with that id, or null. The pointer stays valid on the main
    // thread until it returns to its event loop; elsewhere use it only under
    // the guarantees of the caller's own thread.
    CConnectThread* FindThread(unsigned nThreadId) const;
    void DisconnectThread(unsigned nThreadId);
    // Ends every connection of a user name, or of a client address when the
    // text is a dotted IPv4 address or an IPv6 address (in any spelling);
    // case is ignored.
    void KickUser(const QString& strUserOrAddress);
    // Appends "user\taddress\tconnect time\tstatus\r\n" per connection.
    void GetOnlineUsersList(QString& text) const;
    // The per-address count of live connections that admission uses.
    int GetConnectionCount(const QString& strAddress) const;
    // Connections whose threads are still alive, listed or not (main thread).
    int GetLiveThreadCount() const { return m_nLiveThreads; }

    // --- Tracing, events, records ---------------------------------------------
    // Any thread; reaches the sink on the main thread without blocking, when
    // the sink shows that level. Lines of other threads wait in a bounded
    // backlog (CTraceBacklog).
    void AddTraceLine(int nLevel, const QString& text);
    // The line `prefix` followed by `text`, joined only where it is kept.
    void AddTraceLine(int nLevel, QStringView prefix, QStringView text);
    // Whether a line of that level reaches anyone: callers skip building
    // lines nobody shows. Any thread.
    bool IsTraced(int nLevel) const { return nLevel >= m_nLowestTraceLevel; }
    // Lines of other threads waiting for the main thread. Any thread.
    int GetTraceBacklogSize() const { return m_TraceBacklog.Size(); }
    // Reloads events.xml (main thread); false, with the actions unchanged,
    // when the file cannot be read.
    bool ReloadEventActions();
    static QString EventsFilePath();
    // Any thread; never blocks.
    void FireEvent(const QString& strEvent, const QString& strUser, const QString& strAddress,
                   const QString& strFullName);
    // Connection thread, after a refused password.
    void ReportFailedLogin(const QString& strAddress);
    QList<CLoginAttempt> GetLoginAttempts() const;
    // Deletes reports.xml.
    bool DeleteReportsFile();
    static QString ReportsFilePath();

    // --- Counters and totals ----------------------------------------------------
    int GetCounter(int nIndex) const;
    void SetCounter(int nIndex, int nValue);
    quint64 GetTotalReceived() const;
    void SetTotalReceived(quint64 nBytes);
    quint64 GetTotalSent() const;
    void SetTotalSent(quint64 nBytes);

    // --- Notification handlers (main thread) ------------------------------------
    int OnThreadStart(CConnectThread* pThread);
    void OnThreadClose(CConnectThread* pThread);
    void OnThreadMessage(int nType, int nValue, const QString& text);
    void OnUserStatus(unsigned nThreadId, const QString& text);
    void OnIncomingMessage(unsigned nThreadId, const QString& text);
    void OnUserConnected(unsigned nThreadId);
    void OnUserLoggedIn(const QString& text);
    // Timer 1: totals, counters, and per-connection progress and speed.
    void OnStatisticsTimer();

    // The kernel id of the calling thread, as trace lines show it.
    static unsigned CurrentThreadId();

    // WM_THREADMSG carries the type in the low 16 bits of its parameter and
    // the value above them (the whole value: a thread id is not cut short).
    static quintptr PackThreadMessage(int nType, int nValue);
    static int ThreadMessageType(quintptr wParam);
    static int ThreadMessageValue(quintptr wParam);

private:
    friend class CListenSocket;
    friend class CServerNotifier;

    // Accepted descriptor -> new connection thread (main thread).
    // bImplicitTls: from the implicit-TLS listener.
    void OnAccept(int nSocket, const QString& strPeerAddress, bool bImplicitTls = false);
    // Opens the implicit-TLS listener when a port is set and TLS is on;
    // false, traced, when the port cannot be used.
    bool ListenImplicitTls();
    // A listening socket on the port, or nothing (traced).
    std::unique_ptr<CListenSocket> OpenListenSocket(int nPort, bool bImplicitTls);
    // Answers the connection with a refusal and closes it, when the
    // process's descriptors could not carry another connection (main thread).
    void RefuseForLackOfDescriptors(int nSocket, const QString& strPeerAddress);
    // A connection thread has finished: delete it (main thread).
    void OnThreadFinished(CConnectThread* pThread);
    CConnectThread* FirstThread() const;
    // False when the thread did not end within the stop's wait.
    bool StopThread(CConnectThread* pThread);
    void WaitForLiveThreads();
    // Runs a handler; a failure inside is traced with `strFailure`.
    void RunHandler(const QString& strFailure, const std::function<void()>& handler);
    void OnStatisticsTick();
    void OnRefreshTimer();
    void DeliverTraceLine(int nLevel, const QString& text);
    void DeliverTraceBacklog();
    void OnAddressBlocked(const QString& strAddress);
    void OnFileEvent(int nCode, const QString& text);
    void WriteTransferRecord(int nCode, const QString& strUser, const QString& strAddress,
                             const QString& strPath);
    // Writes the records kept since the last write to reports.xml.
    void FlushTransferRecords();
    void AddToCounter(int nIndex, int nDelta);
    void ReportTransferFigures();

    CUserManager m_UserManager;
    CSecurityManager m_SecurityManager;

    // Transfer records not written yet; main thread only. They go to the
    // file together once the event loop has delivered what was waiting, so
    // a busy server opens reports.xml once per turn, not once per transfer.
    QList<CTransferRecord> m_PendingRecords;

    mutable std::recursive_mutex m_csThreadList;
    QList<CConnectThread*> m_ThreadList; // m_csThreadList

    mutable std::recursive_mutex m_csData;
    std::array<int, COUNTER_COUNT> m_nCounters{}; // m_csData
    quint64 m_nTotalReceived = 0;                 // m_csData
    quint64 m_nTotalSent = 0;                     // m_csData
    QHash<QString, int> m_mapIPConnections;       // m_csData
    QString m_strAddress;                         // m_csData
    QString m_strWelcomeMessage;                  // m_csData
    QString m_strGoodbyeMessage;                  // m_csData
    CRemoteIPConfig m_RemoteIPConfig;             // m_csData
    QString m_strExternalAddress;                 // m_csData
    CLoginAttempts m_LoginAttempts;               // m_csData
    std::shared_ptr<const CTlsContext> m_pTlsContext; // m_csData; the context itself is read-only

    // Plain numbers and flags: written by the main thread, read anywhere.
    std::atomic<int> m_nPort{21};
    std::atomic<bool> m_bListenIPv6{false};
    std::atomic<int> m_nPasvMinPort{1024};
    std::atomic<int> m_nPasvMaxPort{65535};
    std::atomic<int> m_nPasvSearchStart{0};
    std::atomic<int> m_nMaxUsers{10};
    std::atomic<int> m_nMaxIPConnections{3};
    std::atomic<int> m_nTimeout{5};
    std::atomic<int> m_nTimeFormat{0};
    std::atomic<bool> m_bShowHiddenFiles{false};
    std::atomic<bool> m_bMaskPassword{true};
    std::atomic<bool> m_bEnableStatistics{false};
    std::atomic<bool> m_bEnableProgress{false};
    std::atomic<bool> m_bDisplaySpeed{false};
    std::atomic<int> m_nIPFilterMode{0};
    std::atomic<int> m_nStatisticsInterval{0};
    std::atomic<int> m_nMaxLoginAttempts{3};
    std::atomic<bool> m_bDeleteIncompleteUploads{false};
    std::atomic<bool> m_bAllowQuotaOverflow{false};
    std::atomic<bool> m_bAllowForeignAddress{false};
    std::atomic<bool> m_bShowVirtualPath{false};
    std::atomic<int> m_nTlsRequire{0};
    std::atomic<bool> m_bTlsSessionReuse{true};
    std::atomic<int> m_nImplicitTlsPort{0};
    std::atomic<bool> m_bUseExternalAddress{false};
    std::atomic<bool> m_bRunning{false};
    std::atomic<CFTPEventSink*> m_pEventSink{nullptr};
    std::atomic<int> m_nLowestTraceLevel{CFTPEventSink::NoTraceLevel}; // the sink's answer, for every thread
    std::atomic<const CAppSettings*> m_pAppSettings{nullptr};

    CTraceBacklog m_TraceBacklog; // locks itself
    CEventActions m_EventActions; // locks itself
    CExternalAddressFetcher m_ExternalAddressFetcher; // read-only while the server runs
    CRefreshCountdown m_RefreshCountdown{[this] { OnRefreshTimer(); }}; // timer 2, main thread

    // The thread that made the server and its notifier; constant, read by
    // every thread: each trace line asks whether it is on it, and QThread's
    // own answer costs several times more.
    const std::thread::id m_MainThread = std::this_thread::get_id();

    // Main thread only.
    int m_nLiveThreads = 0;
    CSessionCapacity m_SessionCapacity; // measured when the server starts
    std::unique_ptr<CServerNotifier> m_pNotifier;
    std::unique_ptr<CListenSocket> m_pListenSocket;
    std::unique_ptr<CListenSocket> m_pImplicitTlsListenSocket;
    // Last, so that it ends first: its fetch uses the members above.
    CBackgroundJob m_ExternalAddressJob; // started and stopped on the main thread
};
