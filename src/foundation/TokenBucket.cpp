/*
 * Credits the time passed since the last call, then takes a token if a whole one is there.
 */
#include "foundation/TokenBucket.h"

#include <algorithm>

namespace {

constexpr qint64 kMilliPerToken = 1000;

} // namespace

CTokenBucket::CTokenBucket(int nCapacity, int nPerSecond)
    : m_nCapacity(nCapacity)
    , m_nPerSecond(nPerSecond)
    , m_nMilliTokens(qint64(nCapacity) * kMilliPerToken)
{
}

bool CTokenBucket::TryTake(qint64 nNowMs)
{
    Refill(nNowMs);
    if (m_nMilliTokens < kMilliPerToken)
        return false;
    m_nMilliTokens -= kMilliPerToken;
    return true;
}

// A token per second gives a thousandth of a token per millisecond.
void CTokenBucket::Refill(qint64 nNowMs)
{
    // The first call only sets the clock, as the bucket starts full.
    if (m_nLastRefillMs >= 0 && nNowMs > m_nLastRefillMs) {
        // At 5 tokens a second, 40 ms gain 200 thousandths; an empty bucket permits the next
        // action after 200 ms.
        const qint64 nGained = (nNowMs - m_nLastRefillMs) * m_nPerSecond;
        m_nMilliTokens = std::min(m_nMilliTokens + nGained, qint64(m_nCapacity) * kMilliPerToken);
    }
    m_nLastRefillMs = std::max(m_nLastRefillMs, nNowMs);
}
