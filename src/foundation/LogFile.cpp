#include "foundation/LogFile.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QStringEncoder>

#include <sys/file.h>

using namespace Qt::StringLiterals;

namespace {

// A line is written when its message level is at most the log level.
constexpr int MESSAGE_LEVEL_ESSENTIAL = 1; // errors and the log's own markers
constexpr int MESSAGE_LEVEL_VERBOSE = 3;   // every other trace line
constexpr int TRACE_LEVEL_ERROR = 3;

QByteArray Utf16LittleEndian(const QString& text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return encoder.encode(text);
}

QString TimeStamp(const QDateTime& now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    return QString::asprintf("%02d/%02d/%02d %02d:%02d:%02d.%03d ", date.day(), date.month(),
                             date.year(), time.hour(), time.minute(), time.second(), time.msec());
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
    if (m_File.size() == 0)
        m_File.write("\xFF\xFE", 2);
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
    m_File.write(Utf16LittleEndian(TimeStamp(QDateTime::currentDateTime()) + text + u"\r\n"_s));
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
