#include "ftp/TransferFile.h"

#include "ftp/ResolvedPath.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray NativePath(const QString& strPath)
{
    return QFile::encodeName(strPath);
}

} // namespace

CTransferFile::~CTransferFile()
{
    Close();
}

// Opened not blocking and without taking a terminal, then made blocking
// again once it proves a regular file: reads and sendfile wait on the disk
// as usual.
bool CTransferFile::OpenForReading(const QString& strResolvedPath, qint64& rnSize)
{
    Close();
    m_nFile = OpenResolvedPath(strResolvedPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_nFile < 0)
        return false;
    struct stat status {};
    if (fstat(m_nFile, &status) != 0 || !S_ISREG(status.st_mode) || fcntl(m_nFile, F_SETFL, 0) != 0) {
        Close();
        return false;
    }
    rnSize = qint64(status.st_size);
    return true;
}

// The lock is taken before the file is emptied or its end compared with the
// offset, so a refused second writer never destroys what the first one is
// writing, and no writer leaves a hole behind it. A file that is empty already
// is not truncated: on ext4 truncating to nothing marks the file for
// "replace by truncate" protection, which makes the final close start the
// write-back of every byte uploaded, in the middle of the transfer's reply.
bool CTransferFile::OpenForWriting(const QString& strPath, qint64 nOffset)
{
    Close();
    m_nFile = open(NativePath(strPath).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (m_nFile < 0)
        return false;
    const bool bReady = flock(m_nFile, LOCK_EX | LOCK_NB) == 0
        && (nOffset > 0 ? nOffset <= Size() && lseek(m_nFile, nOffset, SEEK_SET) == nOffset
                        : Size() == 0 || ftruncate(m_nFile, 0) == 0);
    if (!bReady)
        Close();
    return bReady;
}

qint64 CTransferFile::Size() const
{
    struct stat status {};
    return fstat(m_nFile, &status) == 0 ? qint64(status.st_size) : -1;
}

qint64 CTransferFile::ReadAt(char* pBuffer, qint64 nSize, qint64 nPosition) const
{
    ssize_t nRead = 0;
    do {
        nRead = pread(m_nFile, pBuffer, size_t(nSize), off_t(nPosition));
    } while (nRead < 0 && errno == EINTR);
    return nRead;
}

bool CTransferFile::WriteAll(const char* pData, qint64 nSize)
{
    while (nSize > 0) {
        const ssize_t nWritten = write(m_nFile, pData, size_t(nSize));
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return false;
        pData += nWritten;
        nSize -= nWritten;
    }
    return true;
}

bool CTransferFile::Close()
{
    if (m_nFile < 0)
        return true;
    const int nResult = close(m_nFile); // never retried: the descriptor is gone either way
    m_nFile = -1;
    return nResult == 0 || errno == EINTR;
}

qint64 CTransferFile::SizeOf(const QString& strPath)
{
    struct stat status {};
    return stat(NativePath(strPath).constData(), &status) == 0 ? qint64(status.st_size) : 0;
}

// Not blocking: a pipe put in the file's place must not hold the thread.
qint64 CTransferFile::StoredBytesOf(const QString& strPath)
{
    const int nFile = open(NativePath(strPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (nFile < 0)
        return 0;
    qint64 nStored = 0;
    for (off_t nData = lseek(nFile, 0, SEEK_DATA); nData >= 0; ) {
        const off_t nHole = lseek(nFile, nData, SEEK_HOLE);
        if (nHole < 0)
            break;
        nStored += nHole - nData;
        nData = lseek(nFile, nHole, SEEK_DATA);
    }
    close(nFile);
    return nStored;
}
