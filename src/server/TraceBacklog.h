#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringView>

#include <mutex>
#include <vector>

// Trace lines of other threads on their way to the main thread's sink. A
// client can make its connection trace far faster than the sink writes
// (a HELP costs it microseconds, the log a write per line), so the backlog
// is bounded: beyond MaxLines lines or MaxChars characters a line is dropped
// and only counted, and the reader is told how many were lost (once the
// backlog is empty again, and at most every second while it is not). The reader
// is woken once for all the lines that arrive until it takes them, and takes
// at most LinesPerTurn at a time, so what else waits for the main thread (a
// greeting, a close) is queued behind one short batch at most.
//
// Threads: Add on any thread, Take on the reader's; m_Lock guards the rest.
class CTraceBacklog
{
public:
    static constexpr int MaxLines = 2048;
    static constexpr qsizetype MaxChars = 1024 * 1024;
    // A HELP reply is a dozen log lines; this many cost the main thread
    // well under a tenth of a second.
    static constexpr int LinesPerTurn = 128;

    // Queues the line, `prefix` followed by `text`, or counts it as dropped.
    // True when the reader must be woken: the first line since it last
    // emptied the backlog.
    bool Add(int nLevel, QStringView prefix, QStringView text);
    bool Add(int nLevel, QStringView text) { return Add(nLevel, {}, text); }

    struct Line
    {
        int nLevel;
        qsizetype nLength; // characters in the turn's text
    };
    struct Turn
    {
        QString text;             // the lines' characters one after another
        std::vector<Line> lines;  // oldest first, at most LinesPerTurn
        int nDropped = 0;         // since the last count reported
        bool bMore = false;       // lines are left: the reader wakes itself again
    };
    Turn Take();
    int Size() const;

private:
    mutable std::mutex m_Lock;
    // The waiting lines' characters one after another: a line costs its
    // thread no allocation of its own, and the reader no free of one that
    // another thread made.
    QString m_Text;
    std::vector<Line> m_Lines;
    int m_nDropped = 0;
    bool m_bReaderWoken = false;
    QElapsedTimer m_SinceDropsReported; // invalid until the first report
};
