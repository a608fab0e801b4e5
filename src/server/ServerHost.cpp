/*
 * Connects the server with its settings, saved figures and trace outputs. Settings flow one way,
 * read by key and pushed through the server's setters, both at an apply and at a reload.
 * Notifications flow the other way: the server calls the host as its sink, the host logs a trace
 * line or blocks an address where that is its part, and then relays the call to the forward sink
 * if one is set. The figures are loaded into the server and written back at shutdown, after the
 * server has stopped.
 */
#include "server/ServerHost.h"

#include "accounts/IpFilterEntry.h"
#include "accounts/UserManager.h"
#include "foundation/AppSettings.h"
#include "foundation/CodePage.h"
#include "foundation/LogFile.h"
#include "server/FTPServer.h"
#include "server/RemoteIPConfig.h"
#include "server/ServerMessages.h"
#include "server/TraceStream.h"

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kSettings = u"Settings";
constexpr QStringView kRemoteIP = u"RemoteIP";
constexpr QStringView kTls = u"TLS";
constexpr QStringView kStatistics = u"Statistics";

// Ties a server counter to its key in the settings. Loading and saving both walk the same table,
// so a counter added there is handled in both directions.
struct PersistedCounter
{
    int nIndex;
    QStringView key;
};

// Counter 1 (current connections) is never persisted.
constexpr PersistedCounter kPersistedCounters[] = {
    {COUNTER_TOTAL_CONNECTIONS, u"TotalConnections"},
    {COUNTER_FILES_DOWNLOADED, u"FilesDownloaded"},
    {COUNTER_FILES_UPLOADED, u"FilesUploaded"},
    {COUNTER_FAILED_DOWNLOADS, u"FailedDownloads"},
    {COUNTER_FAILED_UPLOADS, u"FailedUploads"},
    {COUNTER_MAX_CONNECTIONS, u"MaxConnectionCount"},
};

// Multiplies in 64 bits and then clamps, since the product may not fit an int: 5 gives 5000, while
// 3000000 would give 3000000000 and is cut to 2147483647.
int SecondsToMilliseconds(int nSeconds)
{
    return int(std::clamp<qint64>(qint64(nSeconds) * 1000, INT_MIN, INT_MAX));
}

} // namespace

// Registering as the sink comes last, when the server and its user manager already have their
// settings.
CServerHost::CServerHost(CFTPServer& server, CAppSettings& settings, CLogFile* pLogFile)
    : m_Server(server), m_Settings(settings), m_pLogFile(pLogFile)
{
    m_Server.SetAppSettings(&m_Settings);
    m_Server.GetUserManager().SetSettings(&m_Settings);
    m_Server.SetEventSink(this);
}

// The server outlives the host, so it must not keep a pointer to it. Nothing is stopped or saved
// here; that is Shutdown's work.
CServerHost::~CServerHost()
{
    m_Server.SetEventSink(nullptr);
}

void CServerHost::ApplySettings()
{
    const CAppSettings& s = m_Settings;
    // Any number held by the override wins, even 0; only an empty optional falls back to the
    // setting.
    m_Server.SetPort(m_nPortOverride.value_or(s.GetInt(kSettings, u"Port")));
    m_Server.SetListenIPv6(s.GetBool(kSettings, u"ListenIPv6"));
    m_Server.SetPassiveRange(s.GetInt(kSettings, u"MinPassivePort"),
                             s.GetInt(kSettings, u"MaxPassivePort"));
    m_Server.SetAddress(s.GetString(kSettings, u"Address"));
    m_Server.SetMaxUsers(s.GetInt(kSettings, u"MaxUsers"));
    m_Server.SetMaxIPConnections(s.GetInt(kSettings, u"MaxIPConnections"));
    m_Server.SetTimeout(s.GetInt(kSettings, u"Timeout"));
    m_Server.SetWelcomeMessage(s.GetString(kSettings, u"WelcomeMsg"));
    m_Server.SetGoodbyeMessage(s.GetString(kSettings, u"GoodbyeMsg"));
    m_Server.SetTimeFormat(s.GetInt(kSettings, u"TimeFormat"));
    m_Server.SetShowHiddenFiles(s.GetBool(kSettings, u"ShowHiddenFiles"));
    m_Server.SetEnableStatistics(s.GetBool(kSettings, u"EnableStatistics"));
    m_Server.SetEnableProgress(s.GetBool(kSettings, u"EnableProgress"));
    m_Server.SetDisplaySpeed(s.GetBool(kSettings, u"DisplaySpeed"));
    m_Server.SetAllowQuotaOverflow(s.GetBool(kSettings, u"AllowQuotaOverflow"));
    m_Server.SetDeleteIncompleteUploads(s.GetBool(kSettings, u"DeleteIncompleteUploads"));
    m_Server.SetStatisticsInterval(
        SecondsToMilliseconds(s.GetInt(kSettings, u"StatisticsInterval")));
    CRemoteIPConfig remote;
    remote.strWebSite = s.GetString(kRemoteIP, u"WebSite");
    remote.strProxy = s.GetString(kRemoteIP, u"Proxy");
    remote.strUserName = s.GetString(kRemoteIP, u"UserName");
    remote.strPassword = s.GetString(kRemoteIP, u"Password");
    remote.nInterval = s.GetInt(kRemoteIP, u"Interval");
    m_Server.SetRemoteIPConfig(remote);

    m_Server.SetMaskPassword(s.GetBool(kSettings, u"MaskPassword"));
    m_Server.SetShowVirtualPath(s.GetBool(kSettings, u"ShowVirtualPath"));
    if (m_pLogFile)
        m_pLogFile->SetLogLevel(s.GetInt(kSettings, u"LogLevel"));
    // Comes after SetLogLevel because LowestTraceLevel asks the log for its level. SetForwardSink
    // and SetTraceStream likewise refresh after changing what that method reads.
    m_Server.RefreshTraceLevel();
    m_Server.SetIPFilterMode(s.GetInt(kSettings, u"IPFilterMode"));
    m_Server.SetAllowForeignAddress(s.GetInt(kSettings, u"AllowForeignAddress") != 0);
    m_Server.SetMaxLoginAttempts(s.GetInt(kSettings, u"MaxLoginAttempts"));
    // These two can trace a failure, so they run once the new log level is in force.
    ApplyCodePage();
    ApplyTls();
}

// The certificate and key are loaded again at every apply, so that a
// renewed certificate reaches the next connections without a restart.
void CServerHost::ApplyTls()
{
    const CAppSettings& s = m_Settings;
    // LoadTls returns no result: a failure shows in the trace and leaves the server without a
    // context. The remaining TLS settings are pushed either way.
    m_Server.LoadTls(s.GetString(kTls, u"CertificateFile"), s.GetString(kTls, u"KeyFile"),
                     s.GetBool(kTls, u"KernelOffload"));
    m_Server.SetTlsRequire(s.GetInt(kTls, u"Require"));
    m_Server.SetTlsSessionReuse(s.GetBool(kTls, u"RequireSessionReuse"));
    m_Server.SetImplicitTlsPort(s.GetInt(kTls, u"ImplicitPort"));
}

// A code page that is refused does not stop the apply. The trace line names both the refused one
// and the one still in use.
void CServerHost::ApplyCodePage()
{
    const QString strCodePage = m_Settings.GetString(kSettings, u"CodePage");
    if (!SetAnsiCodePage(strCodePage)) {
        m_Server.AddTraceLine(
            3, u"[%1] 無法使用字碼頁 %2，沿用 %3"_s.arg(
                   QString::number(CFTPServer::CurrentThreadId()), strCodePage, AnsiCodePage()));
    }
}

// The steps do not depend on each other's success: a file that fails is traced and the next is
// still tried. bAllUsed only decides whether the closing line mentions kept data, and it covers
// the three data files, not problems met while applying the settings.
void CServerHost::ReloadFiles()
{
    ApplySettings();
    bool bAllUsed = ReloadAccounts();
    if (!m_Server.GetSecurityManager().ReloadFromFile()) {
        TraceReloadFailure(u"iplist.xml"_s, u"無法讀取檔案"_s);
        bAllUsed = false;
    }
    if (!m_Server.ReloadEventActions()) {
        TraceReloadFailure(u"events.xml"_s, u"無法讀取檔案"_s);
        bAllUsed = false;
    }
    m_Server.AddTraceLine(0, u"[%1] 已重新載入設定與資料檔%2"_s.arg(
                                 QString::number(CFTPServer::CurrentThreadId()),
                                 bAllUsed ? QString() : u"，無法使用的檔案沿用原有的資料"_s));
}

// Only a whole file returns from inside the switch; the other results choose a reason and share
// the trace below it.
bool CServerHost::ReloadAccounts()
{
    QString reason;
    switch (m_Server.GetUserManager().ReloadFromFile()) {
    case UsersFileRead::Whole:
        return true;
    case UsersFileRead::Unreadable:
        reason = u"無法讀取檔案"_s;
        break;
    case UsersFileRead::CutShort:
        reason = u"檔案不完整，在元素中途結束"_s;
        break;
    case UsersFileRead::NotAccounts:
        reason = u"檔案沒有 USER_ACCOUNTS 根元素"_s;
        break;
    }
    TraceReloadFailure(u"users.xml"_s, reason);
    return false;
}

void CServerHost::TraceReloadFailure(const QString& fileName, const QString& reason)
{
    m_Server.AddTraceLine(3, u"[%1] 無法重新載入 %2：%3，沿用原有的資料"_s.arg(
                                 QString::number(CFTPServer::CurrentThreadId()), fileName, reason));
}

void CServerHost::LoadStatistics()
{
    for (const PersistedCounter& counter : kPersistedCounters) {
        const int nValue = m_Settings.GetInt(kStatistics, counter.key);
        m_Server.SetCounter(counter.nIndex, nValue);
        // Calls the host's own sink method, so a forward sink set before the load receives the
        // starting figure. One set later gets nothing from here.
        OnCounterChanged(counter.nIndex, nValue);
    }
    m_Server.SetTotalReceived(
        quint64(m_Settings.MigrateLegacyTotal(kStatistics, u"TotalReceived", u"TotalReceived64")));
    // Reports the total as the server now holds it, read back after the set.
    OnTotalReceived(m_Server.GetTotalReceived());
    m_Server.SetTotalSent(
        quint64(m_Settings.MigrateLegacyTotal(kStatistics, u"TotalSent", u"TotalSent64")));
    OnTotalSent(m_Server.GetTotalSent());
}

// One write for all figures: a stop cut short must not leave some of them
// new and the rest old.
void CServerHost::SaveStatistics()
{
    QList<CAppSettings::NamedNumber> figures;
    for (const PersistedCounter& counter : kPersistedCounters)
        figures.append({counter.key, m_Server.GetCounter(counter.nIndex)});
    // Totals are unsigned in the server and signed in the settings; the cast here and the one in
    // LoadStatistics undo each other. Only the 64-bit keys are written.
    figures.append({u"TotalReceived64", qint64(m_Server.GetTotalReceived())});
    figures.append({u"TotalSent64", qint64(m_Server.GetTotalSent())});
    m_Settings.WriteNumbers(kStatistics, figures);
}

void CServerHost::SetForwardSink(CFTPEventSink* pSink)
{
    m_pForwardSink = pSink;
    m_Server.RefreshTraceLevel();
}

void CServerHost::SetTraceStream(std::FILE* pStream)
{
    // Assigning releases the previous trace stream object, if there was one; null leaves none, and
    // LowestTraceLevel no longer answers 0 on its account.
    m_pTraceStream = pStream ? std::make_unique<CTraceStream>(pStream) : nullptr;
    m_Server.RefreshTraceLevel();
}

// The order matters: figures saved before the stop would miss what the ending connections add, and
// lines traced by the stop must be written before the flush.
void CServerHost::Shutdown()
{
    m_Server.Stop();
    SaveStatistics();
    if (m_pTraceStream)
        m_pTraceStream->Flush(); // before whatever the program prints next
}

// The host has no part of its own in this event, nor in the others that only test the forward
// sink: they are relayed unchanged, or dropped when no sink is set.
void CServerHost::OnUserConnect(unsigned threadId, const QString& user, const QString& address)
{
    if (m_pForwardSink)
        m_pForwardSink->OnUserConnect(threadId, user, address);
}

void CServerHost::OnUserDisconnect(unsigned threadId, const QString& user)
{
    if (m_pForwardSink)
        m_pForwardSink->OnUserDisconnect(threadId, user);
}

void CServerHost::OnUserStatus(unsigned threadId, const QString& status)
{
    if (m_pForwardSink)
        m_pForwardSink->OnUserStatus(threadId, status);
}

// Each output present gets every line with its level; nothing is filtered here. The window comes
// last, after the log and the stream.
void CServerHost::OnTraceMessage(int level, const QString& text)
{
    if (m_pLogFile)
        m_pLogFile->WriteTrace(level, text);
    if (m_pTraceStream)
        m_pTraceStream->Write(level, text);
    if (m_pForwardSink)
        m_pForwardSink->OnTraceMessage(level, text);
}

// A stream takes lines of every level, so its presence settles the answer at 0. Otherwise the
// lower of log and forward sink counts: a log at 3 and a sink at 1 give 1. With neither, the
// answer is NoTraceLevel.
int CServerHost::LowestTraceLevel() const
{
    if (m_pTraceStream)
        return 0;
    int nLevel = m_pLogFile ? m_pLogFile->LowestTraceLevelWritten() : NoTraceLevel;
    if (m_pForwardSink)
        nLevel = std::min(nLevel, m_pForwardSink->LowestTraceLevel());
    return nLevel;
}

void CServerHost::OnTotalReceived(quint64 bytes)
{
    if (m_pForwardSink)
        m_pForwardSink->OnTotalReceived(bytes);
}

void CServerHost::OnTotalSent(quint64 bytes)
{
    if (m_pForwardSink)
        m_pForwardSink->OnTotalSent(bytes);
}

void CServerHost::OnCounterChanged(int index, int value)
{
    if (m_pForwardSink)
        m_pForwardSink->OnCounterChanged(index, value);
}

void CServerHost::OnGuestMessage(const QString& user, const QString& address, const QString& text)
{
    if (m_pForwardSink)
        m_pForwardSink->OnGuestMessage(user, address, text);
}

void CServerHost::OnTransferProgress(unsigned threadId, int percent)
{
    if (m_pForwardSink)
        m_pForwardSink->OnTransferProgress(threadId, percent);
}

void CServerHost::OnTransferSpeed(unsigned threadId, int speed)
{
    if (m_pForwardSink)
        m_pForwardSink->OnTransferSpeed(threadId, speed);
}

// The list is the window's too: its security page shows the new entry
// through the store's change listener, so the forward sink adds nothing.
void CServerHost::OnAddressBlocked(const QString& address)
{
    // Done before the relay, so the forward sink hears of the block when the list already has the
    // entry.
    AddToIPList(address);
    if (m_pForwardSink)
        m_pForwardSink->OnAddressBlocked(address);
}

// Works on a copy of the list and hands the whole list back, but only if it changed: an address
// blocked a second time causes no update. A wider range that merely contains the address does not
// count as its entry.
void CServerHost::AddToIPList(const QString& address)
{
    CSecurityManager& filter = m_Server.GetSecurityManager();
    QStringList entries = filter.GetIPList();
    if (!HasEntryWithLowEnd(entries, address)) {
        // Low and high end, separated by a space; both are the same address, making a range of
        // one.
        entries.append(address + u' ' + address);
        filter.UpdateIPList(entries);
    }
}
