#include "server/ExternalAddress.h"

#include "foundation/CodePage.h"

#include <QByteArray>
#include <QUrl>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// A page that shows an address is short; more than this is not kept.
constexpr qsizetype kMaxPageBytes = 64 * 1024;

bool IsAddressCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u' ' || c == u'[' || c == u']';
}

QString LeadingAddressText(const QString& strToken)
{
    qsizetype nLength = 0;
    while (nLength < strToken.size() && IsAddressCharacter(strToken[nLength]))
        ++nLength;
    return strToken.left(nLength).trimmed();
}

// The classic conversion accepts one to four numbers (decimal, or octal with
// a leading 0) and cannot tell 255.255.255.255 from a failure.
bool IsConvertibleIPv4(const QString& strText)
{
    in_addr address{};
    return inet_aton(strText.toLatin1().constData(), &address) != 0 && address.s_addr != INADDR_NONE;
}

void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CPageBody
{
    QByteArray bytes;
    bool bCut = false; // more arrived than is kept
};

size_t AppendToBody(char* pData, size_t nSize, size_t nCount, void* pUser)
{
    auto* pBody = static_cast<CPageBody*>(pUser);
    const qsizetype nBytes = qsizetype(nSize * nCount);
    const qsizetype nRoom = kMaxPageBytes - pBody->bytes.size();
    if (nBytes > nRoom) {
        pBody->bytes.append(pData, nRoom);
        pBody->bCut = true;
        return 0; // ends the transfer; what was kept is used
    }
    pBody->bytes.append(pData, nBytes);
    return size_t(nBytes);
}

struct CCurlDeleter
{
    void operator()(CURL* pCurl) const { curl_easy_cleanup(pCurl); }
};

} // namespace

QString FindFirstIPv4Address(const QString& strText)
{
    const QStringList tokens = strText.split(u' ', Qt::SkipEmptyParts);
    for (const QString& strToken : tokens) {
        const QString strCandidate = LeadingAddressText(strToken);
        if (!strCandidate.isEmpty() && IsConvertibleIPv4(strCandidate))
            return strCandidate;
    }
    return QString();
}

int RefreshMinutes(int nInterval)
{
    switch (nInterval) {
    case 0:
        return 0;
    case 1:
        return 15;
    case 2:
        return 30;
    case 3:
        return 60;
    case 4:
        return 1440;
    default:
        return nInterval;
    }
}

QByteArray CExternalAddressFetcher::PageUrl(const QString& strPageAddress) const
{
    QUrl url(strPageAddress.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QByteArray();
    url.setScheme(u"http"_s);
    url.setPort(m_nHttpPort);
    url.setUserInfo(QString());
    url.setFragment(QString());
    if (url.path().isEmpty())
        url.setPath(u"/"_s);
    return url.toEncoded();
}

CExternalAddressFetcher::Result CExternalAddressFetcher::Fetch(const QByteArray& url, const CRemoteIPConfig& config,
                                                               QString& rText) const
{
    InitialiseCurlOnce();
    std::unique_ptr<CURL, CCurlDeleter> pCurl(curl_easy_init());
    if (!pCurl)
        return Result::OtherFailure;
    CURL* curl = pCurl.get();
    CPageBody body;
    const QByteArray proxy = config.strProxy.toUtf8();
    const QByteArray proxyUser = config.strUserName.toUtf8();
    const QByteArray proxyPassword = config.strPassword.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // several threads may fetch
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(m_nTimeLimitMs));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendToBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (!config.strProxy.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, ""); // no bypass list
        if (!config.strUserName.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }
    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && body.bCut))
        return Result::HttpFailure;
    rText = FromAnsiString(body.bytes);
    rText.replace(u'\n', u' ').replace(u'\r', u' ');
    return Result::Fetched;
}

CRefreshCountdown::CRefreshCountdown(std::function<void()> onExpired)
    : m_OnExpired(std::move(onExpired))
{
    QObject::connect(&m_Timer, &QTimer::timeout, &m_Timer, [this] { OnTick(); });
}

void CRefreshCountdown::Arm(int nMinutes)
{
    if (nMinutes <= 0)
        return;
    m_nMinutesLeft = nMinutes;
    m_Timer.start(m_nMinuteMs);
}

void CRefreshCountdown::Stop()
{
    m_Timer.stop();
}

void CRefreshCountdown::OnTick()
{
    if (--m_nMinutesLeft >= 1)
        return;
    m_Timer.stop();
    m_OnExpired();
}
