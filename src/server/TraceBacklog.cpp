/*
 * Passes trace lines from many threads to one reader through a bounded queue. Add returns true
 * only when no wake is pending, and Take keeps the wake pending as long as it leaves lines behind,
 * so the reader must call Take again whenever bMore is set.
 */
#include "server/TraceBacklog.h"

#include <algorithm>
#include <utility>

namespace {

constexpr qint64 kDropReportIntervalMs = 1000;

} // namespace

bool CTraceBacklog::Add(int nLevel, const QString& text)
{
    std::lock_guard lock(m_Lock);
    if (m_Lines.size() >= MaxLines || m_nChars + text.size() > MaxChars) {
        ++m_nDropped;
    } else {
        m_Lines.push_back({nLevel, text});
        m_nChars += text.size();
    }
    // Even a dropped line sets the flag.
    return !std::exchange(m_bReaderWoken, true);
}

CTraceBacklog::Turn CTraceBacklog::Take()
{
    Turn turn;
    std::lock_guard lock(m_Lock);
    const auto nTaken = std::min<std::size_t>(m_Lines.size(), LinesPerTurn);
    for (std::size_t i = 0; i < nTaken; ++i) {
        // Subtracted before the move below, which may leave the text empty and would spoil the
        // count.
        m_nChars -= m_Lines.front().text.size();
        turn.lines.push_back(std::move(m_Lines.front()));
        m_Lines.pop_front();
    }
    turn.bMore = !m_Lines.empty();
    m_bReaderWoken = turn.bMore;
    // A flood drops lines at every turn: one notice a second tells as much.
    const bool bReportDrops = !turn.bMore || !m_SinceDropsReported.isValid()
        || m_SinceDropsReported.hasExpired(kDropReportIntervalMs);
    // Drops not reported in this turn stay counted and are added to a later report.
    if (m_nDropped > 0 && bReportDrops) {
        turn.nDropped = std::exchange(m_nDropped, 0);
        m_SinceDropsReported.start();
    }
    return turn;
}

int CTraceBacklog::Size() const
{
    std::lock_guard lock(m_Lock);
    return int(m_Lines.size());
}
