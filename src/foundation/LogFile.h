#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

// The trace log ftptrace.log: UTF-8 text without a byte-order mark, so that
// grep, tail -f and log shippers read it as it is; one CR LF line per entry,
// each line stamped with the local date and time ("11/12/2026 08:01:19.042
// "). The file grows across runs; only Clear empties it. While open it is
// locked so that a second running copy of the program cannot write into it
// too. A log that an earlier version wrote in UTF-16 (it starts with FF FE)
// is renamed aside when opened (ftptrace.utf16.log, or the next free name)
// and the new file says so in its first line.
//
// Which lines reach the file depends on the log level (the LogLevel setting):
// 0 none, 1 and 2 errors and the log's own marker lines, 3 every trace line.
//
// Threads: trace lines reach the log on the main thread (the trace sink runs
// there), and the configuration page clears it there too. Every member still
// takes m_Lock, so a line is always written whole and a level change or a
// Clear never lands in the middle of one, whichever thread calls.
class CLogFile
{
public:
    CLogFile() = default;
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Closes the open log, then opens `path` for appending, creating it when
    // missing; a UTF-16 file there is first renamed aside (see above). On
    // failure the log stays closed, ErrorText tells the operator why and
    // false comes back; showing it is up to the caller. Opening the same path
    // again is how a rotated log is let go.
    bool Open(const QString& path);
    QString ErrorText() const;
    static QString ErrorTitle();

    // Neither opens nor closes the file: a log that was not opened at
    // start-up stays closed until the next start.
    void SetLogLevel(int level);

    // The path given to the last Open, for viewing the log.
    QString FileName() const;

    // A marker line of the log itself, written from log level 1 on.
    void WriteLine(const QString& text);

    // One trace line of level 0 to 3. The text is cut at each CR LF and every
    // piece, the last one included, becomes a line of its own; errors
    // (level 3) are written from log level 1 on, everything else only at 3.
    void WriteTrace(int traceLevel, const QString& text);

    // The lowest trace level WriteTrace writes now; 4 (above every level)
    // while the log is closed or its level is 0.
    int LowestTraceLevelWritten() const;

    // Closes the log, deletes the file, opens it again and writes the marker
    // "*** 清除紀錄檔 ***". Returns what the
    // reopening returned; clearing a log that was never opened fails like
    // Open of an empty path.
    bool Clear();

    // Writes the marker "*** 程式結束 ***" and closes the log.
    void CloseAtProgramEnd();

private:
    bool OpenLocked(const QString& path);
    bool IsLoggedLocked(int messageLevel) const; // open, and the level is logged
    void WriteEntryLocked(int messageLevel, const QString& text);

    mutable QMutex m_Lock; // guards every member below
    QFile m_File;
    QString m_strFileName;
    QString m_strError;
    int m_nLogLevel = 0;
};
