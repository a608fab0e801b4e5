/*
 * Records the server's process id in the data folder for as long as a CPidFile lives, and lets
 * other processes find that server. A number in the file is not believed alone: RunningServerPid
 * also checks which program runs under it.
 */
#include "app/PidFile.h"

#include "foundation/AtomicFile.h"

#include <QFile>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString PidFilePath(const QString& dataFolder)
{
    // Joined without a separator, so the folder must end with a slash.
    return dataFolder + u"tarvexd.pid"_s;
}

std::optional<pid_t> PidInFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool bNumber = false;
    const qint64 nPid = file.read(32).trimmed().toLongLong(&bNumber);
    // Zero and negative numbers must not get through: kill() would take them as process groups.
    if (!bNumber || nPid <= 0)
        return std::nullopt;
    return pid_t(nPid);
}

// The kernel's short name of the program a process runs: a pid reused by
// another program after the server died must not get the signal.
bool RunsTarvexd(pid_t pid)
{
    QFile comm(u"/proc/%1/comm"_s.arg(pid));
    // The open fails when no such process exists, which counts as not running.
    return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "tarvexd";
}

} // namespace

CPidFile::CPidFile(const QString& dataFolder) : m_strPath(PidFilePath(dataFolder))
{
    m_bWritten = SaveFileAtomically(m_strPath, QByteArray::number(qint64(getpid())) + '\n',
                                    FileAccess::Shared);
}

CPidFile::~CPidFile()
{
    if (m_bWritten && PidInFile(m_strPath) == getpid())
        QFile::remove(m_strPath);
}

std::optional<pid_t> RunningServerPid(const QString& dataFolder)
{
    const std::optional<pid_t> pid = PidInFile(PidFilePath(dataFolder));
    if (!pid || *pid == getpid() || !RunsTarvexd(*pid))
        return std::nullopt;
    return pid;
}
