#include "foundation/LogFile.h"

#include "foundation/LocalClock.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <sys/file.h>

using namespace Qt::StringLiterals;

namespace {

// A line is written when its message level is at most the log level.
constexpr int MESSAGE_LEVEL_ESSENTIAL = 1; // errors and the log's own markers
constexpr int MESSAGE_LEVEL_VERBOSE = 3;   // every other trace line
constexpr int TRACE_LEVEL_ERROR = 3;

// Earlier versions wrote the log in UTF-16 with this byte-order mark.
bool IsUtf16Log(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "\xFF\xFE";
}

// "ftptrace.utf16.log" beside "ftptrace.log", or "ftptrace.utf16.2.log" and
// so on when that name is taken.
QString FreeUtf16LogName(const QString& path)
{
    const QFileInfo info(path);
    const QString stem = info.path() + u'/' + info.completeBaseName() + u".utf16"_s;
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString candidate = stem + suffix;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = stem + u'.' + QString::number(n) + suffix;
    return candidate;
}

int MessageLevelOfTrace(int traceLevel)
{
    return traceLevel == TRACE_LEVEL_ERROR ? MESSAGE_LEVEL_ESSENTIAL : MESSAGE_LEVEL_VERBOSE;
}

} // namespace

bool CLogFile::Open(const QString& path)
{
    const QMutexLocker locker(&m_Lock);
    return OpenLocked(path);
}

bool CLogFile::OpenLocked(const QString& path)
{
    m_File.close();
    m_strFileName = path;
    m_strError.clear();
    // Appending UTF-8 to a UTF-16 file would leave it readable in neither.
    QString movedAside;
    if (IsUtf16Log(path)) {
        movedAside = FreeUtf16LogName(path);
        if (!QFile::rename(path, movedAside)) {
            m_strError = u"無法將 UTF-16 的舊紀錄檔 '%1' 改名為 '%2'"_s.arg(path, movedAside);
            return false;
        }
    }
    m_File.setFileName(path);
    // Unbuffered: every line is on disk as soon as it is written, so a crash
    // loses nothing that was traced before it.
    const bool opened = m_File.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)
        && ::flock(m_File.handle(), LOCK_EX | LOCK_NB) == 0;
    if (!opened) {
        m_File.close();
        m_strError = u"無法建立或開啟檔案: '%1'"_s.arg(path);
        return false;
    }
    if (!movedAside.isEmpty())
        WriteEntryLocked(MESSAGE_LEVEL_ESSENTIAL,
                         u"*** 舊的紀錄檔為 UTF-16 編碼，已改名為 %1；此後的紀錄以 UTF-8 寫入 ***"_s.arg(
                             QFileInfo(movedAside).fileName()));
    return true;
}

QString CLogFile::ErrorText() const
{
    const QMutexLocker locker(&m_Lock);
    return m_strError;
}

QString CLogFile::ErrorTitle()
{
    return u"Error in CLogFile::Open()"_s;
}

void CLogFile::SetLogLevel(int level)
{
    const QMutexLocker locker(&m_Lock);
    m_nLogLevel = level;
}

QString CLogFile::FileName() const
{
    const QMutexLocker locker(&m_Lock);
    return m_strFileName;
}

void CLogFile::WriteLine(const QString& text)
{
    const QMutexLocker locker(&m_Lock);
    WriteEntryLocked(MESSAGE_LEVEL_ESSENTIAL, text);
}

void CLogFile::WriteTrace(int traceLevel, const QString& text)
{
    const QMutexLocker locker(&m_Lock);
    const int messageLevel = MessageLevelOfTrace(traceLevel);
    // Every command traces two lines: most sessions log none of them.
    if (!IsLoggedLocked(messageLevel))
        return;
    const QStringList lines = text.split(u"\r\n"_s);
    for (const QString& line : lines)
        WriteEntryLocked(messageLevel, line);
}

int CLogFile::LowestTraceLevelWritten() const
{
    constexpr int kNoTraceLevel = 4;
    const QMutexLocker locker(&m_Lock);
    for (int traceLevel = 0; traceLevel <= TRACE_LEVEL_ERROR; ++traceLevel) {
        if (IsLoggedLocked(MessageLevelOfTrace(traceLevel)))
            return traceLevel;
    }
    return kNoTraceLevel;
}

bool CLogFile::IsLoggedLocked(int messageLevel) const
{
    return m_File.isOpen() && messageLevel <= m_nLogLevel;
}

void CLogFile::WriteEntryLocked(int messageLevel, const QString& text)
{
    if (!IsLoggedLocked(messageLevel))
        return;
    // Write errors are not reported: the trace must never stop the server.
    const CLocalTime now = LocalTimeNow();
    m_File.write((DayStamp(now) + ClockStamp(now) + text + u"\r\n"_s).toUtf8());
}

bool CLogFile::Clear()
{
    const QMutexLocker locker(&m_Lock);
    m_File.close();
    if (!m_strFileName.isEmpty())
        QFile::remove(m_strFileName);
    if (!OpenLocked(m_strFileName))
        return false;
    WriteEntryLocked(MESSAGE_LEVEL_ESSENTIAL, u"*** 清除紀錄檔 ***"_s);
    return true;
}

void CLogFile::CloseAtProgramEnd()
{
    const QMutexLocker locker(&m_Lock);
    WriteEntryLocked(MESSAGE_LEVEL_ESSENTIAL, u"*** 程式結束 ***"_s);
    m_File.close();
}
