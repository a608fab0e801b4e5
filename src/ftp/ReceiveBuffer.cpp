#include "ftp/ReceiveBuffer.h"

int CReceiveBuffer::NextReadSize() const
{
    const int freeSpace = MAX_WAITING_BYTES - static_cast<int>(m_bytes.size());
    return freeSpace > 0 ? freeSpace : MAX_WAITING_BYTES;
}

bool CReceiveBuffer::Append(QByteArrayView bytes)
{
    if (m_bytes.size() + bytes.size() > MAX_WAITING_BYTES)
        return false;
    m_bytes.append(bytes);
    return true;
}

std::optional<QByteArray> CReceiveBuffer::TakeLine()
{
    const qsizetype end = m_bytes.indexOf("\r\n");
    if (end < 0)
        return std::nullopt;
    QByteArray line = m_bytes.left(end);
    m_bytes.remove(0, end + 2);
    return line;
}
