#pragma once

#include <QtGlobal>

#include <atomic>

// The two figures of a connection's data transfer that the server's
// statistics timer shows: how far a download has come, and how fast the data
// connection moves bytes.
//
// Threads: written only by the connection's thread, while its data
// connection lives; read from any thread. Each value is atomic on its own, so
// a reader may see a position of one moment and a size of the next; the
// figures are for display and tolerate that.
class CTransferFigures
{
public:
    // A data connection exists from now on (seconds since 1970).
    void Open(qint64 tmStart);
    // The data connection is gone.
    void Close();
    // Where a download stands; a size of 0 means no download is running.
    void SetDownloadProgress(qint64 nPosition, qint64 nSize);
    void AddBytesTransferred(qint64 nBytes);

    // Percent of the running download, truncated; -1 when none runs.
    int GetPercent() const;
    // KB/s over the data connection's whole life, truncated; 0 during its
    // first second and when there is none.
    int GetSpeed(qint64 tmNow) const;

private:
    std::atomic<bool> m_bOpen{false};
    std::atomic<qint64> m_tmStart{0};
    std::atomic<qint64> m_nPosition{0};
    std::atomic<qint64> m_nSize{0};
    std::atomic<qint64> m_nBytesTransferred{0};
};
