#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <QStringEncoder>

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
    bool AppendPlainLine(int level, QStringView line);
    void AppendLine(int level, QStringView line);

    std::FILE* m_pStream;
    QStringEncoder m_ToUtf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QByteArray m_Pending; // keeps its capacity between flushes
    QMetaObject::Connection m_FlushBeforeWait;
};
