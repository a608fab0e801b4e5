#include "server/TraceStream.h"

#include <QAbstractEventDispatcher>

namespace {

constexpr qsizetype kMaxPendingBytes = 64 * 1024;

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
    for (const QStringView piece : QStringView(text).split(u"\r\n"))
        m_Pending += "L" + QByteArray::number(level) + ' ' + piece.toUtf8() + '\n';
    // Without an event loop nobody would write the lines later.
    if (m_Pending.size() >= kMaxPendingBytes || !m_FlushBeforeWait)
        Flush();
}

void CTraceStream::Flush()
{
    if (m_Pending.isEmpty())
        return;
    std::fwrite(m_Pending.constData(), 1, std::size_t(m_Pending.size()), m_pStream);
    std::fflush(m_pStream);
    m_Pending.clear();
}
