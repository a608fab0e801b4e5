#include "foundation/FolderEntries.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr qint64 NSECS_PER_MSEC = 1'000'000;
constexpr qint64 MSECS_PER_SEC = 1000;

EntryStatus StatusOf(int nResult, const struct stat& info)
{
    EntryStatus status;
    if (nResult != 0)
        return status;
    status.bFolder = S_ISDIR(info.st_mode);
    status.nSize = status.bFolder ? 0 : qint64(info.st_size);
    status.nChangedMs = qint64(info.st_mtim.tv_sec) * MSECS_PER_SEC + info.st_mtim.tv_nsec / NSECS_PER_MSEC;
    status.bTimeKnown = status.nChangedMs != 0;
    status.nDevice = quint64(info.st_dev);
    status.nInode = quint64(info.st_ino);
    return status;
}

bool IsAscii(QByteArrayView name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
}

bool IsDotOrDotDot(const char* pszName)
{
    return pszName[0] == '.' && (pszName[1] == '\0' || (pszName[1] == '.' && pszName[2] == '\0'));
}

} // namespace

EntryStatus StatusOfPath(const QString& strPath)
{
    struct stat info{};
    return StatusOf(stat(QFile::encodeName(strPath).constData(), &info), info);
}

CFolderEntries::CFolderEntries(const QString& strFolder)
    : m_pDir(opendir(QFile::encodeName(strFolder).constData()))
{
}

CFolderEntries::~CFolderEntries()
{
    if (m_pDir)
        closedir(m_pDir);
}

bool CFolderEntries::Next()
{
    if (!m_pDir)
        return false;
    while (const dirent* pEntry = readdir(m_pDir)) {
        if (!IsDotOrDotDot(pEntry->d_name) && TakeName(pEntry->d_name))
            return true;
    }
    return false;
}

// ASCII names are copied into the text kept from the last name, which then
// needs no new memory; others are decoded, and kept only when encoding the
// text again gives the same bytes.
bool CFolderEntries::TakeName(const char* pszName)
{
    m_Name = QByteArrayView(pszName, qsizetype(std::strlen(pszName)));
    if (IsAscii(m_Name)) {
        m_strName = QLatin1StringView(m_Name);
        return true;
    }
    m_strName = m_Utf8Decoder.decode(m_Name);
    return m_strName.toUtf8() == m_Name;
}

EntryStatus CFolderEntries::Status() const
{
    struct stat info{};
    // The name still ends in the directory entry's NUL.
    return StatusOf(fstatat(dirfd(m_pDir), m_Name.data(), &info, 0), info);
}
