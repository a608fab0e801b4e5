#include "server/TraceStream.h"

#include "foundation/StringHelpers.h"

#include <QAbstractEventDispatcher>

namespace {

constexpr qsizetype kMaxPendingBytes = 64 * 1024;

// Where the first CR LF starts, -1 without one. A search for the single CR
// is several times cheaper than one for the pair, and most lines have none.
qsizetype LineEnd(QStringView text)
{
    for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', cr + 1)) {
        if (cr + 1 < text.size() && text[cr + 1] == u'\n')
            return cr;
    }
    return -1;
}

} // namespace

CTraceStream::CTraceStream(std::FILE* pStream)
    : m_pStream(pStream)
{
    if (QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance())
        m_FlushBeforeWait =
            QObject::connect(pDispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { Flush(); });
}

CTraceStream::~CTraceStream()
{
    QObject::disconnect(m_FlushBeforeWait);
    Flush();
}

void CTraceStream::Write(int level, const QString& text)
{
    if (!AppendPlainLine(level, text)) {
        QStringView rest(text);
        for (qsizetype end = LineEnd(rest); end >= 0; end = LineEnd(rest)) {
            AppendLine(level, rest.left(end));
            rest = rest.mid(end + 2);
        }
        AppendLine(level, rest);
    }
    // Without an event loop nobody would write the lines later.
    if (m_Pending.size() >= kMaxPendingBytes || !m_FlushBeforeWait)
        Flush();
}

// Nearly every line is printable ASCII of a one-digit level: it has no line
// break to look for and its bytes are its characters, written in one pass.
// False, with nothing appended, for any other line.
bool CTraceStream::AppendPlainLine(int level, QStringView line)
{
    if (level < 0 || level > 9)
        return false;
    const qsizetype nStart = m_Pending.size();
    m_Pending.resize(nStart + 3 + line.size() + 1);
    char* pLine = m_Pending.data() + nStart;
    pLine[0] = 'L';
    pLine[1] = char('0' + level);
    pLine[2] = ' ';
    if (!CopyPrintableAscii(line, pLine + 3)) {
        m_Pending.resize(nStart);
        return false;
    }
    pLine[3 + line.size()] = '\n';
    return true;
}

// Straight into the pending block: the temporaries of building each line
// apart cost the main thread more than anything else it does per command.
void CTraceStream::AppendLine(int level, QStringView line)
{
    m_Pending += 'L';
    if (level >= 0 && level <= 9)
        m_Pending += char('0' + level);
    else
        m_Pending += QByteArray::number(level);
    m_Pending += ' ';
    const qsizetype nStart = m_Pending.size();
    m_Pending.resize(nStart + m_ToUtf8.requiredSpace(line.size()));
    const char* pEnd = m_ToUtf8.appendToBuffer(m_Pending.data() + nStart, line);
    m_Pending.resize(pEnd - m_Pending.constData());
    m_Pending += '\n';
}

void CTraceStream::Flush()
{
    if (m_Pending.isEmpty())
        return;
    std::fwrite(m_Pending.constData(), 1, std::size_t(m_Pending.size()), m_pStream);
    std::fflush(m_pStream);
    m_Pending.resize(0);
}
