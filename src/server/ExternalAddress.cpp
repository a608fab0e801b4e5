/*
 * Finds the server's public address on a web page and times the refreshes. PageUrl normalises the
 * configured address, Fetch downloads that page into one line of text, and FindFirstIPv4Address
 * picks the first public address from it. Fetch keeps its transfer state in local variables, and
 * its libcurl callbacks reach the page buffer and the cancel flag through user pointers.
 * CRefreshCountdown is independent of the fetch and only calls back when its minutes are used up.
 */
#include "server/ExternalAddress.h"

#include "foundation/CodePage.h"

#include <QByteArray>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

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

// Four decimal numbers of 0 to 255 joined by dots, none with a leading zero
// (which older parsers read as octal, so its meaning is not clear).
std::optional<quint32> ParseDottedQuad(const QString& strText)
{
    const QStringList parts = strText.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 nAddress = 0;
    for (const QString& part : parts) {
        // The digits are compared one by one because only ASCII digits count, and at most three of
        // them keep toUInt far from overflow.
        const bool bPlainDigits = !part.isEmpty() && part.size() <= 3
            && std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!bPlainDigits || (part.size() > 1 && part.startsWith(u'0')))
            return std::nullopt;
        const uint nPart = part.toUInt();
        if (nPart > 255)
            return std::nullopt;
        nAddress = (nAddress << 8) | nPart;
    }
    return nAddress;
}

struct CNetwork
{
    quint32 nAddress;
    // Must be 1 to 32, since 0 would make the mask in IsPublicIPv4 shift by the full width of the
    // type. The bits of nAddress beyond the prefix must be zero, or the entry never matches.
    int nPrefixLength;
};

// Networks no machine on the Internet can be reached at: "this" network,
// private, shared (carrier-grade NAT), loopback, link-local, protocol
// assignments, benchmarking, multicast and the reserved rest up to the
// broadcast address. A page that shows one of them is not showing our
// public address. The documentation networks (192.0.2/24, 198.51.100/24,
// 203.0.113/24) are left out: examples use them, and no real page shows
// them.
constexpr CNetwork kNonPublicNetworks[] = {
    {0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},
    {0xA9FE0000, 16}, {0xAC100000, 12}, {0xC0000000, 24}, {0xC0A80000, 16},
    {0xC6120000, 15}, {0xE0000000, 4},  {0xF0000000, 4},
};

bool IsPublicIPv4(quint32 nAddress)
{
    return std::none_of(std::begin(kNonPublicNetworks), std::end(kNonPublicNetworks), [nAddress](const CNetwork& net) {
        const quint32 nMask = ~quint32(0) << (32 - net.nPrefixLength);
        return (nAddress & nMask) == net.nAddress;
    });
}

void InitialiseCurlOnce()
{
    // Fetches may start on several threads at once; call_once makes the others wait until the
    // global set-up is done.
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
    // With 60 KiB held and 16 KiB arriving, 4 KiB are kept and the transfer ends. A body of
    // exactly 64 KiB fits and is not marked as cut.
    if (nBytes > nRoom) {
        pBody->bytes.append(pData, nRoom);
        pBody->bCut = true;
        return 0; // ends the transfer; what was kept is used
    }
    pBody->bytes.append(pData, nBytes);
    return size_t(nBytes);
}

// libcurl asks at least once a second, also while nothing arrives.
int AbortWhenCancelled(void* pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* pCancelled = static_cast<const std::atomic<bool>*>(pUser);
    // Any value but 0 makes libcurl give up with CURLE_ABORTED_BY_CALLBACK, which Fetch reports as
    // Cancelled.
    return pCancelled->load() ? 1 : 0;
}

struct CCurlDeleter
{
    void operator()(CURL* pCurl) const { curl_easy_cleanup(pCurl); }
};

} // namespace

QString FindFirstIPv4Address(const QString& strText)
{
    // Only spaces separate tokens, which is why Fetch turns line breaks into spaces first.
    const QStringList tokens = strText.split(u' ', Qt::SkipEmptyParts);
    for (const QString& strToken : tokens) {
        const QString strCandidate = LeadingAddressText(strToken);
        const std::optional<quint32> nAddress = ParseDottedQuad(strCandidate);
        if (nAddress && IsPublicIPv4(*nAddress))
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
    // An address typed without a scheme is refused here and not completed.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QByteArray();
    // Scheme and port are overwritten, and user info and fragment dropped; host, path and query
    // stay as configured.
    url.setScheme(u"http"_s);
    url.setPort(m_nHttpPort);
    url.setUserInfo(QString());
    url.setFragment(QString());
    if (url.path().isEmpty())
        url.setPath(u"/"_s);
    return url.toEncoded();
}

CExternalAddressFetcher::Result CExternalAddressFetcher::Fetch(const QByteArray& url, const CRemoteIPConfig& config,
                                                               QString& rText,
                                                               const std::atomic<bool>* pCancelled) const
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
    // Limits the whole transfer, connecting included, not just a pause in it.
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
    if (pCancelled) {
        // libcurl leaves progress reporting off by default and would not call AbortWhenCancelled
        // without this.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortWhenCancelled);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(pCancelled));
    }
    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_ABORTED_BY_CALLBACK)
        return Result::Cancelled;
    // A write error is accepted only when AppendToBody caused it by reaching the size limit; the
    // kept beginning is then searched like a full page.
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && body.bCut))
        return Result::HttpFailure;
    // rText is assigned only on this path, so every other result leaves the caller's text as it
    // was.
    rText = FromAnsiString(body.bytes);
    rText.replace(u'\n', u' ').replace(u'\r', u' ');
    return Result::Fetched;
}

CRefreshCountdown::CRefreshCountdown(std::function<void()> onExpired)
    : m_OnExpired(std::move(onExpired))
{
    // The handler keeps a pointer to this object; with the timer as context the connection ends
    // together with the timer.
    QObject::connect(&m_Timer, &QTimer::timeout, &m_Timer, [this] { OnTick(); });
}

void CRefreshCountdown::Arm(int nMinutes)
{
    if (nMinutes <= 0)
        return;
    // Arming a running countdown starts it afresh with the full number of minutes.
    m_nMinutesLeft = nMinutes;
    m_Timer.start(m_nMinuteMs);
}

void CRefreshCountdown::Stop()
{
    m_Timer.stop();
}

void CRefreshCountdown::OnTick()
{
    // After Arm(15) the first 14 ticks bring the count down to 1, and the 15th brings it to 0 and
    // expires.
    if (--m_nMinutesLeft >= 1)
        return;
    // Stopped before the callback, because the callback may call Arm; stopping afterwards would
    // end the new countdown.
    m_Timer.stop();
    m_OnExpired();
}
