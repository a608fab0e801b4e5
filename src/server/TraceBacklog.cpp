#include "server/TraceBacklog.h"

#include <utility>

bool CTraceBacklog::Add(int nLevel, const QString& text)
{
    std::lock_guard lock(m_Lock);
    if (m_Lines.size() >= MaxLines || m_nChars + text.size() > MaxChars) {
        ++m_nDropped;
    } else {
        m_Lines.push_back({nLevel, text});
        m_nChars += text.size();
    }
    return !std::exchange(m_bReaderWoken, true);
}

std::deque<CTraceBacklog::Line> CTraceBacklog::Take(int& nDropped)
{
    std::deque<Line> lines;
    std::lock_guard lock(m_Lock);
    lines.swap(m_Lines);
    m_nChars = 0;
    nDropped = std::exchange(m_nDropped, 0);
    m_bReaderWoken = false;
    return lines;
}

int CTraceBacklog::Size() const
{
    std::lock_guard lock(m_Lock);
    return int(m_Lines.size());
}
