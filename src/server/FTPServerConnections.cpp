/*
 * Admits, counts, lists and ends client connections. OnThreadStart and OnThreadClose run on the
 * main thread and move the current and per-address counts, which the admission checks compare with
 * the limits. Connection threads reach those two handlers through blocking calls and send their
 * other news as posted notifications. The thread list is kept apart from the counts: AddThread and
 * RemoveThread change the list alone, and the lookup, kick and listing methods walk it under its
 * own lock. Each OnThreadStart needs one matching OnThreadClose, or the counts drift and the
 * limits act on wrong figures.
 */
#include "server/FTPServer.h"

#include "foundation/NetAddress.h"
#include "server/ConnectThread.h"
#include "server/EventNames.h"
#include "server/FTPEventSink.h"
#include "server/ServerNotifier.h"
#include "server/TimeText.h"

#include <arpa/inet.h>

using namespace Qt::StringLiterals;

namespace {

// The classic text-to-address rule: one to four dot-separated numbers, with
// 255.255.255.255 indistinguishable from a failure.
bool IsDottedAddress(const QString& text)
{
    // The temporary byte array lives until the end of this full expression, so the pointer is
    // valid for the whole call.
    return inet_addr(text.toLatin1().constData()) != INADDR_NONE;
}

} // namespace

bool CFTPServer::CheckMaxUsers()
{
    bool bExceeded = false;
    {
        std::lock_guard lock(m_csData);
        // A count equal to the limit still passes: with a limit of 10, 10 connections give false
        // and 11 give true.
        bExceeded = m_nCounters[COUNTER_CURRENT_CONNECTIONS] > m_nMaxUsers;
    }
    if (bExceeded)
        FireEvent(EventName(EVENT_CONNECTION_LIMIT_REACHED), {}, {}, {});
    return bExceeded;
}

bool CFTPServer::IsIPAddressAllowed(const QString& strAddress)
{
    try {
        // The atomic is read once here, so a mode changed meanwhile by the main thread cannot mix
        // two cases.
        switch (m_nIPFilterMode) {
        case 0:
            return true;
        case 1:
            return !m_SecurityManager.IsIPInList(strAddress);
        case 2:
            return m_SecurityManager.IsIPInList(strAddress);
        default:
            // An unknown mode refuses everyone, as a failed list lookup does below.
            return false;
        }
    } catch (...) {
        AddTraceLine(3, u"CFTPServer::IsIPAddressAllowed()發生錯誤"_s);
        return false;
    }
}

bool CFTPServer::CheckMaxConnectionsForIP(const QString& strAddress)
{
    // Beyond this many connections from one address nobody is admitted,
    // whatever the setting says.
    constexpr int kHardLimit = 99;
    bool bAllowed = false;
    try {
        std::lock_guard lock(m_csData);
        // value() leaves the hash unchanged for an unknown address, where operator[] would insert
        // an entry nobody erases.
        const int nCount = m_mapIPConnections.value(strAddress, 0);
        // Both limits must hold. With a setting of 3, a count of 3 passes and 4 is refused; with a
        // setting of 500, 99 passes and 100 is refused.
        bAllowed = nCount <= m_nMaxIPConnections && nCount <= kHardLimit;
    } catch (...) {
        AddTraceLine(3, u"CFTPServer::CheckMaxConnectionsForIP()發生錯誤！"_s);
        return false;
    }
    if (!bAllowed)
        FireEvent(EventName(EVENT_CONNECTIONPERIP_LIMIT_REACHED), {}, {}, {});
    return bAllowed;
}

int CFTPServer::GetConnectionCount(const QString& strAddress) const
{
    std::lock_guard lock(m_csData);
    return m_mapIPConnections.value(strAddress, 0);
}

void CFTPServer::AddThread(CConnectThread* pThread)
{
    std::lock_guard lock(m_csThreadList);
    m_ThreadList.append(pThread);
}

bool CFTPServer::RemoveThread(CConnectThread* pThread)
{
    std::lock_guard lock(m_csThreadList);
    // Takes the pointer off the list without deleting the object. A second call for the same
    // thread returns false.
    return m_ThreadList.removeOne(pThread);
}

void CFTPServer::SendThreadStart(CConnectThread* pThread)
{
    // The raw pointer can be captured because the caller waits here until the handler has run. The
    // caller must not hold m_csData: the handler locks it on the main thread, and both would wait
    // forever.
    m_pNotifier->Call([this, pThread] { OnThreadStart(pThread); });
}

void CFTPServer::SendThreadClose(CConnectThread* pThread)
{
    m_pNotifier->Call([this, pThread] { OnThreadClose(pThread); });
}

void CFTPServer::PostThreadMessage(int nType, int nValue, const QString& text)
{
    m_pNotifier->Post(WM_THREADMSG, PackThreadMessage(nType, nValue), text);
}

void CFTPServer::PostUserStatus(unsigned nThreadId, const QString& text)
{
    m_pNotifier->Post(WM_USERSTATUS, nThreadId, text);
}

void CFTPServer::PostIncomingMessage(unsigned nThreadId, const QString& text)
{
    m_pNotifier->Post(WM_INCOMINGMESSAGE, nThreadId, text);
}

void CFTPServer::PostUserConnected(unsigned nThreadId)
{
    m_pNotifier->Post(WM_USERCONNECTED, nThreadId);
}

// The texts travel with the notification: the connection may be gone by the
// time it is handled, and its login still counts.
void CFTPServer::PostUserLoggedIn(const QString& strUser, const QString& strAddress)
{
    m_pNotifier->Post(WM_USERLOGGEDIN, 0, strAddress + u'*' + strUser);
}

// The counts change under the data lock; the sink and the event actions are
// told after it is released, so that they may call back into the server.
int CFTPServer::OnThreadStart(CConnectThread* pThread)
{
    RunHandler(u"CFTPServer::OnThreadStart()發生錯誤！"_s, [this, pThread] {
        const unsigned nThreadId = pThread->GetThreadId();
        const QString strAddress = pThread->GetRemoteHost();
        {
            std::lock_guard lock(m_csData);
            int& nCurrent = m_nCounters[COUNTER_CURRENT_CONNECTIONS];
            ++nCurrent;
            ++m_nCounters[COUNTER_TOTAL_CONNECTIONS];
            // nCurrent is a reference to the counter just raised, so the peak includes this
            // connection: with 5 current and a peak of 5, both become 6.
            m_nCounters[COUNTER_MAX_CONNECTIONS] = std::max(m_nCounters[COUNTER_MAX_CONNECTIONS], nCurrent);
            // operator[] starts a new address at 0, so its first connection makes it 1.
            ++m_mapIPConnections[strAddress];
        }
        AddTraceLine(0, u"[%1] 使用者建立連線， IP %2."_s.arg(nThreadId).arg(strAddress));
        // The pointer is loaded once, so the null test and the call use the same sink even if it
        // is replaced in between.
        if (CFTPEventSink* pSink = m_pEventSink)
            pSink->OnUserConnect(nThreadId, u"<未知>"_s, strAddress);
        FireEvent(EventName(EVENT_CLIENT_CONNECTED), {}, strAddress, {});
    });
    return 1;
}

void CFTPServer::OnThreadClose(CConnectThread* pThread)
{
    RunHandler(u"CFTPServer::OnThreadClose()發生錯誤！"_s, [this, pThread] {
        const unsigned nThreadId = pThread->GetThreadId();
        const QString strAddress = pThread->GetRemoteHost();
        const QString strUser = pThread->GetUserName();
        {
            std::lock_guard lock(m_csData);
            --m_nCounters[COUNTER_CURRENT_CONNECTIONS];
            const auto it = m_mapIPConnections.find(strAddress);
            // Erasing at zero keeps only connected addresses in the hash: 2 drops to 1 and stays,
            // 1 drops to 0 and goes. An address without an entry is left alone.
            if (it != m_mapIPConnections.end() && --it.value() <= 0)
                m_mapIPConnections.erase(it);
        }
        AddTraceLine(0, u"[%1] %2 使用者已離線"_s.arg(nThreadId).arg(strAddress));
        if (CFTPEventSink* pSink = m_pEventSink)
            pSink->OnUserDisconnect(nThreadId, strUser);
        FireEvent(EventName(EVENT_CLIENT_DISCONNECTED), strUser, strAddress, {});
    });
}

CConnectThread* CFTPServer::FindThread(unsigned nThreadId) const
{
    std::lock_guard lock(m_csThreadList);
    for (CConnectThread* pThread : m_ThreadList) {
        if (pThread->GetThreadId() == nThreadId)
            return pThread;
    }
    return nullptr;
}

void CFTPServer::DisconnectThread(unsigned nThreadId)
{
    {
        std::lock_guard lock(m_csThreadList);
        // FindThread takes the same mutex again, which works because it is recursive. The outer
        // lock must span both steps, so that RemoveThread cannot take the thread off the list
        // between finding it and asking it to quit.
        CConnectThread* pThread = FindThread(nThreadId);
        if (!pThread)
            return;
        pThread->RequestQuit();
    }
    AddTraceLine(0, u"[%1] 結束執行緒..."_s.arg(nThreadId));
}

// An IPv6 address in any spelling is compared in the form the connections'
// addresses have.
void CFTPServer::KickUser(const QString& strUserOrAddress)
{
    const std::optional<QString> ipv6 = CanonicalIPv6Text(strUserOrAddress);
    const bool bByAddress = ipv6 || IsDottedAddress(strUserOrAddress);
    const QString strWanted = ipv6.value_or(strUserOrAddress);
    std::lock_guard lock(m_csThreadList);
    for (CConnectThread* pThread : std::as_const(m_ThreadList)) {
        // Text that parses as an address is compared with addresses only, not tried as a user name
        // as well.
        const QString strKey = bByAddress ? pThread->GetRemoteHost() : pThread->GetUserName();
        // The walk goes on after a match, so every connection of that user or address is told to
        // quit.
        if (strKey.compare(strWanted, Qt::CaseInsensitive) == 0)
            pThread->PostQuit();
    }
}

void CFTPServer::GetOnlineUsersList(QString& text) const
{
    std::lock_guard lock(m_csThreadList);
    for (const CConnectThread* pThread : m_ThreadList) {
        // Appends to what the caller's text already holds; with no connections it stays as it was.
        text += pThread->GetUserName() + u'\t' + pThread->GetRemoteHost() + u'\t'
            + FormatCLocaleTime(pThread->GetLoginTime()) + u'\t' + pThread->GetStatusText() + u"\r\n"_s;
    }
}
