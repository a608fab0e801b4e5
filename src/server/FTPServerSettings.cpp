/*
 * Stores the server's settings and hands out copies. Strings and the remote IP settings are
 * guarded by m_csData, because another thread may replace them during a read; the port range and
 * the statistics interval are set without it.
 */
#include "server/FTPServer.h"

#include "server/ServerNotifier.h"

#include <algorithm>

void CFTPServer::SetPassiveRange(int nMin, int nMax)
{
    m_nPasvMinPort = nMin;
    // A maximum below the minimum is raised to it: 5000 and 4000 give the single port 5000, never
    // a reversed range.
    m_nPasvMaxPort = std::max(nMin, nMax);
}

void CFTPServer::GetPassiveRange(int& nMin, int& nMax) const
{
    nMin = m_nPasvMinPort;
    nMax = m_nPasvMaxPort;
}

void CFTPServer::SetAddress(const QString& strAddress)
{
    std::lock_guard lock(m_csData);
    m_strAddress = strAddress;
}

QString CFTPServer::GetAddress() const
{
    std::lock_guard lock(m_csData);
    return m_strAddress;
}


void CFTPServer::SetWelcomeMessage(const QString& text)
{
    std::lock_guard lock(m_csData);
    m_strWelcomeMessage = text;
}

QString CFTPServer::GetWelcomeMessage() const
{
    std::lock_guard lock(m_csData);
    return m_strWelcomeMessage;
}

void CFTPServer::SetGoodbyeMessage(const QString& text)
{
    std::lock_guard lock(m_csData);
    m_strGoodbyeMessage = text;
}

QString CFTPServer::GetGoodbyeMessage() const
{
    std::lock_guard lock(m_csData);
    return m_strGoodbyeMessage;
}

void CFTPServer::SetRemoteIPConfig(const CRemoteIPConfig& config)
{
    std::lock_guard lock(m_csData);
    m_RemoteIPConfig = config;
}

CRemoteIPConfig CFTPServer::GetRemoteIPConfig() const
{
    std::lock_guard lock(m_csData);
    return m_RemoteIPConfig;
}

void CFTPServer::SetStatisticsInterval(int nMilliseconds)
{
    m_nStatisticsInterval = nMilliseconds;
    // A running server changes its timer at once; otherwise the value is only kept.
    if (m_bRunning)
        m_pNotifier->SetStatisticsPeriod(nMilliseconds);
}
