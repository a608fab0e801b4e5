#include "ftp/ReceiveBuffer.h"

#include <cstring>

namespace {

// Where the first CR LF begins, -1 without one. Every command line is
// found here: a search for the CR alone is several times cheaper than
// Qt's search for the pair.
qsizetype FirstLineEnd(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return -1; // the data of an empty view may be null, which memchr must not see
    const char* const pBegin = bytes.data();
    const char* const pEnd = pBegin + bytes.size();
    for (const char* pCr = pBegin;
         (pCr = static_cast<const char*>(std::memchr(pCr, '\r', std::size_t(pEnd - pCr)))) != nullptr; ++pCr) {
        if (pCr + 1 == pEnd)
            return -1;
        if (pCr[1] == '\n')
            return pCr - pBegin;
    }
    return -1;
}

} // namespace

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

std::optional<QByteArrayView> CReceiveBuffer::FirstLine() const
{
    const qsizetype end = FirstLineEnd(m_bytes);
    if (end < 0)
        return std::nullopt;
    return QByteArrayView(m_bytes).first(end);
}

void CReceiveBuffer::DropLine(QByteArrayView line)
{
    m_bytes.remove(0, line.size() + 2);
}

qsizetype CReceiveBuffer::CompleteLinesSize() const
{
    const qsizetype nLastEnd = m_bytes.lastIndexOf("\r\n");
    // The 2 steps over the CR LF itself: "NOOP\r\nLI" gives 6, the index of "L".
    return nLastEnd < 0 ? 0 : nLastEnd + 2;
}

std::optional<QByteArray> CReceiveBuffer::TakeFirstLineWhere(const std::function<bool(const QByteArray&)>& wanted,
                                                             qsizetype nFrom)
{
    qsizetype start = nFrom;
    for (qsizetype end = m_bytes.indexOf("\r\n", start); end >= 0; end = m_bytes.indexOf("\r\n", start)) {
        QByteArray line = m_bytes.sliced(start, end - start);
        if (wanted(line)) {
            m_bytes.remove(start, line.size() + 2);
            return line;
        }
        // A refused line stays in the buffer; the search goes on behind its CR LF.
        start = end + 2;
    }
    return std::nullopt;
}
