#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QString>

#include <cstdio>

// Trace lines for a stream (the headless program's standard error) as
// "L<level> <text>", written when the owning thread is about to wait for
// events rather than one write per line: a file transfer traces six lines,
// and a system call for each was a measurable share of a small file's cost.
// Lines keep their order; a long busy spell still writes every 64 KiB.
//
// Threads: the thread that creates it, which must run an event loop.
class CTraceStream
{
public:
    explicit CTraceStream(std::FILE* pStream);
    ~CTraceStream(); // writes what is left
    CTraceStream(const CTraceStream&) = delete;
    CTraceStream& operator=(const CTraceStream&) = delete;

    void Write(int level, const QString& text);
    void Flush();

private:
    std::FILE* m_pStream;
    QByteArray m_Pending;
    QMetaObject::Connection m_FlushBeforeWait;
};
