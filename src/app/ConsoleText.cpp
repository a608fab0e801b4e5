/*
 * Sends each text through one helper that flushes the stream afterwards, so output going to a pipe
 * or file does not wait in the stdio buffer.
 */
#include "app/ConsoleText.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void Write(std::FILE* pStream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), pStream);
    std::fflush(pStream);
}

} // namespace

void WriteStdout(const QString& text)
{
    Write(stdout, text);
}

void WriteStderr(const QString& text)
{
    Write(stderr, text);
}

void WriteError(const QString& text)
{
    WriteStderr(u"tarvexd: "_s + text + u'\n');
}
