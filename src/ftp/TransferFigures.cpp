/*
 * Shares a transfer's progress with other threads through separate atomics, m_bOpen deciding
 * whether the rest counts.
 */
#include "ftp/TransferFigures.h"

void CTransferFigures::Open(qint64 tmStart)
{
    m_nPosition = 0;
    m_nSize = 0;
    m_nBytesTransferred = 0;
    m_tmStart = tmStart;
    // Set last, so a reader that sees it true also sees the new start time.
    m_bOpen = true;
}

void CTransferFigures::Close()
{
    m_bOpen = false;
    m_nSize = 0;
    m_nPosition = 0;
}

void CTransferFigures::SetDownloadProgress(qint64 nPosition, qint64 nSize)
{
    m_nPosition = nPosition;
    m_nSize = nSize;
}

void CTransferFigures::AddBytesTransferred(qint64 nBytes)
{
    m_nBytesTransferred += nBytes;
}

int CTransferFigures::GetPercent() const
{
    if (!m_bOpen)
        return -1;
    // Read once, so a Close running meanwhile cannot turn the divisor into 0 after the check.
    const qint64 nSize = m_nSize;
    const qint64 nPosition = m_nPosition;
    if (nSize <= 0)
        return -1;
    return int(double(qBound<qint64>(0, nPosition, nSize)) / double(nSize) * 100.0);
}

int CTransferFigures::GetSpeed(qint64 tmNow) const
{
    if (!m_bOpen)
        return 0;
    const qint64 nSeconds = tmNow - m_tmStart;
    // Also catches a clock set back since Open.
    if (nSeconds < 1)
        return 0;
    return int(m_nBytesTransferred / nSeconds / 1024);
}
