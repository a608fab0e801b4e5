/*
 * Keeps waiting trace lines as one run of characters plus a list of lengths, which must change
 * together under the lock. Add extends both or counts a drop, and its result tells the caller
 * whether to wake the reader. Take removes the oldest batch and says whether the reader must
 * return.
 */
#include "server/TraceBacklog.h"

#include <algorithm>
#include <utility>

namespace {

constexpr qint64 kDropReportIntervalMs = 1000;

} // namespace

bool CTraceBacklog::Add(int nLevel, QStringView prefix, QStringView text)
{
    const qsizetype nLength = prefix.size() + text.size();
    std::lock_guard lock(m_Lock);
    // An exact fit is accepted: with 1048570 characters waiting, 6 more are queued, 7 are dropped.
    if (m_Lines.size() >= MaxLines || m_Text.size() + nLength > MaxChars) {
        ++m_nDropped;
    } else {
        // One size check for both parts; the text grows by doubling.
        const qsizetype nStart = m_Text.size();
        m_Text.resize(nStart + nLength);
        QChar* pLine = m_Text.data() + nStart;
        std::copy(prefix.begin(), prefix.end(), pLine);
        std::copy(text.begin(), text.end(), pLine + prefix.size());
        m_Lines.push_back({nLevel, nLength});
    }
    // Dropped lines wake the reader too, so their count gets reported.
    return !std::exchange(m_bReaderWoken, true);
}

CTraceBacklog::Turn CTraceBacklog::Take()
{
    Turn turn;
    std::lock_guard lock(m_Lock);
    if (m_Lines.size() <= std::size_t(LinesPerTurn)) {
        turn.text.swap(m_Text);
        turn.lines.swap(m_Lines);
    } else {
        const auto turnEnd = m_Lines.begin() + LinesPerTurn;
        qsizetype nChars = 0;
        // The text has no separators; the summed lengths give the cut.
        for (auto line = m_Lines.begin(); line != turnEnd; ++line)
            nChars += line->nLength;
        turn.lines.assign(m_Lines.begin(), turnEnd);
        m_Lines.erase(m_Lines.begin(), turnEnd);
        turn.text = m_Text.left(nChars);
        m_Text.remove(0, nChars);
    }
    turn.bMore = !m_Lines.empty();
    // Cleared under the lock that saw the backlog empty, so the next Add returns true and no line
    // is stranded.
    m_bReaderWoken = turn.bMore;
    // A flood drops lines at every turn: one notice a second tells as much.
    const bool bReportDrops = !turn.bMore || !m_SinceDropsReported.isValid()
        || m_SinceDropsReported.hasExpired(kDropReportIntervalMs);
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
