#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

// tarvexd.pid in the data folder: the process id of the server that runs on
// that folder, so that the account tools (and an operator) can ask it to
// reload its files with SIGHUP.

// Writes the file for this process; it is removed again by destruction,
// unless another server has written its own id there meanwhile.
class CPidFile
{
public:
    explicit CPidFile(const QString& dataFolder);
    ~CPidFile();
    CPidFile(const CPidFile&) = delete;
    CPidFile& operator=(const CPidFile&) = delete;

    // False when the file could not be written (the server runs anyway).
    bool IsWritten() const { return m_bWritten; }
    const QString& Path() const { return m_strPath; }

private:
    QString m_strPath;
    bool m_bWritten = false;
};

// The id in the data folder's pid file when it names a running tarvexd; a
// file left behind by a server that was killed names none.
std::optional<pid_t> RunningServerPid(const QString& dataFolder);
