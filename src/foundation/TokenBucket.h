#pragma once

#include <QtGlobal>

// A rate limit that allows a burst: it holds up to `nCapacity` tokens, gains
// `nPerSecond` of them a second, and each permitted action takes one. It
// starts full.
//
// Threads: not locked; its owner guards it.
class CTokenBucket
{
public:
    CTokenBucket(int nCapacity, int nPerSecond);

    // Takes a token when one is there; `nNowMs` is a monotonic time in
    // milliseconds that never goes back between calls.
    bool TryTake(qint64 nNowMs);

private:
    void Refill(qint64 nNowMs);

    int m_nCapacity;
    int m_nPerSecond;
    // In thousandths of a token, so that refills of a few milliseconds
    // are not lost to rounding.
    qint64 m_nMilliTokens;
    qint64 m_nLastRefillMs = -1;
};
