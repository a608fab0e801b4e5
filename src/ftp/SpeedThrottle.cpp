/*
 * Paces a connection by holding the bytes counted in a window against a tenth of the limit, in
 * whole KB. An overdrawn window is slept out but not restarted; a later ThrottleBlock call finds
 * it over and starts a new one.
 */
#include "ftp/SpeedThrottle.h"

#include <QThread>

#include <algorithm>
#include <chrono>

namespace {

qint64 SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

CSpeedThrottle::CSpeedThrottle()
    : CSpeedThrottle(&SteadyMilliseconds, [](qint64 nMs) { QThread::msleep(static_cast<unsigned long>(nMs)); })
{
}

CSpeedThrottle::CSpeedThrottle(Clock clock, Sleeper sleep)
    : m_Clock(std::move(clock))
    , m_Sleep(std::move(sleep))
    , m_nWindowStart(m_Clock())
{
}

// Each byte of the window counts once against the allowance, so a limit of
// 100 KB/s moves about 100 KB per second.
bool CSpeedThrottle::ThrottleBlock()
{
    if (m_nSpeedLimit == 0)
        return true;
    const qint64 nNow = m_Clock();
    // At the initial limit of 50 the allowance is 5, so 6143 bytes still pass and 6144 do not.
    const qint64 nUsed = m_nWindowBytes / 1024;
    const qint64 nAllowance = m_nSpeedLimit / 10;
    const qint64 nWindowEnd = m_nWindowStart + WindowMs;
    if (nNow < nWindowEnd) {
        if (nUsed <= nAllowance)
            return true;
        m_Sleep(nWindowEnd - nNow);
        m_nBlockSize = std::max(m_nBlockSize - BlockSizeStep, MinBlockSize);
        return false;
    }
    // An overdrawn window fails this test after the sleep, so the reduced block size stays.
    if (nUsed < nAllowance)
        m_nBlockSize = std::min(m_nBlockSize + BlockSizeStep, MaxBlockSize);
    StartWindow(nNow);
    return true;
}

void CSpeedThrottle::StartWindow(qint64 nNow)
{
    m_nWindowBytes = 0;
    m_nWindowStart = nNow;
}
