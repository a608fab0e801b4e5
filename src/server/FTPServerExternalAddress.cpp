// The server's external address: fetched in the background at start, by
// timer 2 and on demand, and announced by PASV.
#include "server/FTPServer.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The Address setting that asks for the external address.
const QString strFromExternalServer = u"由外部伺服器取得"_s;

} // namespace

// Never fetches: a PASV must not wait for a web page. Until an address is
// known the answer is empty, and PASV announces the control connection's own.
QString CFTPServer::GetPassiveAddress()
{
    std::lock_guard lock(m_csData);
    if (m_bUseExternalAddress && !m_strExternalAddress.isEmpty())
        return m_strExternalAddress;
    if (m_strAddress.compare(strFromExternalServer, Qt::CaseInsensitive) == 0)
        return QString();
    return m_strAddress;
}

QString CFTPServer::GetExternalAddress() const
{
    std::lock_guard lock(m_csData);
    return m_strExternalAddress;
}

// A fetch that is still running is not started again. Only an address
// found replaces the last one: a page that failed or showed none says
// nothing about where the server is reached.
void CFTPServer::UpdateExternalAddress()
{
    m_ExternalAddressJob.Start([this](const std::atomic<bool>& bCancelled) {
        QString strAddress;
        if (!FetchExternalAddress(strAddress, &bCancelled) || strAddress.isEmpty() || bCancelled)
            return;
        std::lock_guard lock(m_csData);
        m_strExternalAddress = strAddress;
    });
}

bool CFTPServer::FetchExternalAddress(QString& rAddress, const std::atomic<bool>* pCancelled)
{
    AddTraceLine(0, u"[%1] 由外部伺服器取得 IP 位址..."_s.arg(CurrentThreadId()));
    try {
        const CRemoteIPConfig config = GetRemoteIPConfig();
        const QByteArray url = m_ExternalAddressFetcher.PageUrl(config.strWebSite);
        if (url.isEmpty()) {
            AddTraceLine(3, u"無法取得 IP 位址：無效的外部伺服器位址！"_s);
            return false;
        }
        AddTraceLine(0, u"正在下載資料..."_s);
        QString strPage;
        switch (m_ExternalAddressFetcher.Fetch(url, config, strPage, pCancelled)) {
        case CExternalAddressFetcher::Result::Fetched:
            break;
        case CExternalAddressFetcher::Result::HttpFailure:
            AddTraceLine(3, u"由外部伺服器下載資料發生錯誤！"_s);
            return false;
        case CExternalAddressFetcher::Result::OtherFailure:
            AddTraceLine(3, u"由外部伺服器下載資料發生錯誤!"_s);
            return false;
        case CExternalAddressFetcher::Result::Cancelled:
            return false;
        }
        AddTraceLine(0, u"資料解析中..."_s);
        rAddress = ParseExternalAddress(strPage);
        return true;
    } catch (const std::exception&) {
        AddTraceLine(3, u"由外部伺服器下載資料發生錯誤!"_s);
        return false;
    }
}

QString CFTPServer::ParseExternalAddress(const QString& strText)
{
    const QString strAddress = FindFirstIPv4Address(strText);
    if (strAddress.isEmpty())
        AddTraceLine(3, u"無法取得有效 IP 位址，請確認外部伺服器正常運作，或更換其他伺服器。"_s);
    else
        AddTraceLine(0, u"取得 IP 位址： %1"_s.arg(strAddress));
    return strAddress;
}

// The choice is read again at every arming, so a changed Interval applies
// from the next expiry on.
void CFTPServer::ArmRefreshTimer()
{
    m_RefreshCountdown.Arm(RefreshMinutes(GetRemoteIPConfig().nInterval));
}

void CFTPServer::OnRefreshTimer()
{
    RunHandler(u"CFTPServer::OnTimer()發生錯誤, nIDEvent: 2."_s, [this] {
        UpdateExternalAddress();
        ArmRefreshTimer();
    });
}
