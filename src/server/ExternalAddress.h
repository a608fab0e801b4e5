#pragma once

#include "server/RemoteIPConfig.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>

// Learning the address other machines reach this server at, from a web page
// that shows the caller's address: the fetch of that page, the search for the
// first address in it, and the countdown between two refreshes.

// The first token of `strText` (cut at spaces) whose leading run of digits,
// dots and brackets is a public IPv4 address written as four decimal numbers
// of 0 to 255; empty when no token has one. Bare numbers (a year, a count)
// and addresses of private or reserved networks do not count: announcing
// them would send clients nowhere.
QString FindFirstIPv4Address(const QString& strText);

// Minutes between two refreshes for the refresh choice of the settings: 0
// (refresh only at start), 15, 30, 60 and 1440 for the choices 1 to 4, the
// value itself for any other.
int RefreshMinutes(int nInterval);

// Fetches the page with a plain HTTP GET through the configured proxy (or
// the system's, from the environment, when none is configured). The scheme
// and port written in the page address are not used: the page is always
// fetched from port 80. The whole fetch is bounded in time.
//
// Threads: Fetch may run on any thread; the test setters are for a fetcher
// nobody uses yet.
class CExternalAddressFetcher
{
public:
    enum class Result
    {
        Fetched,     // the page text is in rText
        HttpFailure, // the HTTP client reported an error (also a time-out)
        OtherFailure,
        Cancelled, // the caller's flag was raised
    };

    static constexpr int DefaultHttpPort = 80;
    static constexpr int DefaultTimeLimitMs = 10000;

    // "http://host/path" with the fetch's port, from the page address of
    // the settings; empty when that names no scheme and host.
    QByteArray PageUrl(const QString& strPageAddress) const;

    // Fetches `url` (from PageUrl) with the proxy settings of `config`. The
    // page's text is decoded from the ANSI code page, with every line break
    // turned into a space; at most the first 64 KiB of the body are kept.
    // A raised `pCancelled` ends the fetch within about a second.
    Result Fetch(const QByteArray& url, const CRemoteIPConfig& config, QString& rText,
                 const std::atomic<bool>* pCancelled = nullptr) const;

    // Tests talk to a server on another port and do not wait 10 s.
    void SetHttpPortForTesting(int nPort) { m_nHttpPort = nPort; }
    void SetTimeLimitForTesting(int nMilliseconds) { m_nTimeLimitMs = nMilliseconds; }

private:
    int m_nHttpPort = DefaultHttpPort;
    int m_nTimeLimitMs = DefaultTimeLimitMs;
};

// Timer 2 of the server: counts the minutes down to the next refresh and
// calls `onExpired` once they are used up; the timer is then stopped, and
// the callback arms it again if it wants.
//
// Threads: created, armed and ticking on the main thread.
class CRefreshCountdown
{
public:
    explicit CRefreshCountdown(std::function<void()> onExpired);

    // Starts counting nMinutes down; 0 (or less) leaves the countdown stopped.
    void Arm(int nMinutes);
    void Stop();
    bool IsActive() const { return m_Timer.isActive(); }
    int MinutesLeft() const { return m_nMinutesLeft; }

    // Tests let a "minute" pass in a few milliseconds.
    void SetMinuteLengthForTesting(int nMilliseconds) { m_nMinuteMs = nMilliseconds; }

private:
    void OnTick();

    QTimer m_Timer;
    int m_nMinutesLeft = 0;
    int m_nMinuteMs = 60000;
    std::function<void()> m_OnExpired;
};
