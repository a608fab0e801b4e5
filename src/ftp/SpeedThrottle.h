#pragma once

#include <QtGlobal>

#include <functional>

// The speed limit of one data connection. Time is cut into windows of
// 100 ms; a block may go while the bytes of the current window stay within a
// tenth of the limit. When a window is overdrawn the connection sleeps until
// it ends and the blocks get smaller (in steps of 409 bytes, down to 100);
// a window that ends underused lets them grow again (up to 4096).
//
// Threads: used by the connection's thread only. The clock and the sleep are
// given so that tests can drive the windows.
class CSpeedThrottle
{
public:
    using Clock = std::function<qint64()>;         // milliseconds, never going back
    using Sleeper = std::function<void(qint64)>;   // milliseconds

    static constexpr int MaxBlockSize = 4096;
    static constexpr int MinBlockSize = 100;
    static constexpr int BlockSizeStep = 409;
    static constexpr int WindowMs = 100;

    // The real monotonic clock and a sleep of the calling thread.
    CSpeedThrottle();
    CSpeedThrottle(Clock clock, Sleeper sleep);

    // KB/s; 0 for no limit.
    void SetLimit(int nKBps) { m_nSpeedLimit = nKBps; }
    int Limit() const { return m_nSpeedLimit; }
    int BlockSize() const { return m_nBlockSize; }

    // Asked before each block: true when it may go now. False after sleeping
    // out an overdrawn window; the caller then asks again.
    bool ThrottleBlock();
    // A block of this many bytes went.
    void CountBlock(qint64 nBytes) { m_nWindowBytes += nBytes; }

private:
    void StartWindow(qint64 nNow);

    Clock m_Clock;
    Sleeper m_Sleep;
    int m_nSpeedLimit = 50;
    int m_nBlockSize = MaxBlockSize;
    qint64 m_nWindowStart = 0;
    qint64 m_nWindowBytes = 0;
};
