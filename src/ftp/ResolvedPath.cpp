#include "ftp/ResolvedPath.h"

#include "ftp/PathText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The system's own bound on links followed in one lookup.
constexpr int kMaxLinksFollowed = 40;

// Set when the system proves to have no lookup that refuses links: it will
// not gain one while the server runs, and every file command would ask
// again. Read and set by any thread.
std::atomic<bool> g_bNoLookupWithoutLinks{false};

// One lookup that follows no symbolic link: -1 with errno ELOOP where one
// lies on the path, ENOSYS or EPERM where the system has no such lookup or a
// filter refuses it.
int OpenWithoutLinks(const QByteArray& nativePath, int nFlags)
{
    if (g_bNoLookupWithoutLinks.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = quint64(nFlags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    const int nFile = int(syscall(SYS_openat2, AT_FDCWD, nativePath.constData(), &how, sizeof how));
    if (nFile < 0 && errno == ENOSYS)
        g_bNoLookupWithoutLinks.store(true, std::memory_order_relaxed);
    return nFile;
}

// The path of an existing file with its links followed, empty when it does
// not exist. The kernel walks the path once and names what it found;
// realpath asks about every step on its own, a dozen calls for a file a few
// folders deep, and every file command asks. Where the caller asks, the
// descriptor also tells whether the path names a regular file, without a
// second walk along it.
QString CanonicalPath(const QString& strPath, bool* pbRegularFile = nullptr)
{
    const QByteArray nativePath = QFile::encodeName(strPath);
    const int nFile = open(nativePath.constData(), O_PATH | O_CLOEXEC);
    if (nFile < 0)
        return {};
    if (pbRegularFile) {
        struct stat status {};
        *pbRegularFile = fstat(nFile, &status) == 0 && S_ISREG(status.st_mode);
    }
    char szLink[32];
    std::snprintf(szLink, sizeof szLink, "/proc/self/fd/%d", nFile);
    // Most paths fit the small buffer; a whole PATH_MAX on the stack would
    // stay resident in every session that ever ran a file command.
    char szShort[512];
    QByteArray target;
    ssize_t nLength = readlink(szLink, szShort, sizeof szShort);
    if (nLength == ssize_t(sizeof szShort)) {
        target.resize(PATH_MAX);
        nLength = readlink(szLink, target.data(), target.size());
    } else if (nLength > 0) {
        target = QByteArray(szShort, nLength);
    }
    close(nFile);
    if (nLength <= 0 || nLength >= PATH_MAX || target.front() != '/')
        return QFileInfo(strPath).canonicalFilePath(); // no /proc to ask
    target.truncate(nLength);
    // Mostly the path had no links: then it needs no decoding.
    return target == nativePath ? strPath : QFile::decodeName(target);
}

QString Resolved(const QString& strPath, int& rnLinksLeft, bool* pbRegularFile = nullptr)
{
    const QString strClean = CleanPath(strPath);
    // The longest leading part that exists, resolved by the system.
    QString strHead = strClean;
    QString strResolvedHead = CanonicalPath(strHead, pbRegularFile);
    while (strResolvedHead.isEmpty()) {
        if (pbRegularFile)
            *pbRegularFile = false;
        const qsizetype nSlash = strHead.lastIndexOf(u'/');
        if (nSlash < 0)
            return strClean;
        strHead.truncate(std::max<qsizetype>(nSlash, 1));
        strResolvedHead = CanonicalPath(strHead);
    }
    // The step after it does not exist, but it may still be a link that
    // leads nowhere yet; below a step that is not there, nothing is.
    QString strResult = strResolvedHead;
    bool bMayBeLink = true;
    for (const QStringView step : QStringView(strClean).mid(strHead.size()).split(u'/', Qt::SkipEmptyParts)) {
        const QString strNext = JoinPath(strResult, step);
        const QFileInfo next(strNext);
        if (bMayBeLink && next.isSymLink() && --rnLinksLeft >= 0) {
            strResult = Resolved(next.symLinkTarget(), rnLinksLeft);
            continue;
        }
        bMayBeLink = false;
        strResult = strNext;
    }
    return strResult;
}

} // namespace

QString ResolvedPath(const QString& strPath)
{
    int nLinksLeft = kMaxLinksFollowed;
    return Resolved(strPath, nLinksLeft);
}

QString ResolvedPath(const QString& strPath, bool& rbRegularFile)
{
    int nLinksLeft = kMaxLinksFollowed;
    return Resolved(strPath, nLinksLeft, &rbRegularFile);
}

bool IsRegularFileWithoutLinks(const QString& strPath)
{
    if (g_bNoLookupWithoutLinks.load(std::memory_order_relaxed) || !strPath.startsWith(u'/') || !IsCleanPath(strPath))
        return false;
    const int nFile = OpenWithoutLinks(QFile::encodeName(strPath), O_PATH | O_CLOEXEC);
    if (nFile < 0)
        return false;
    struct stat status {};
    const bool bRegularFile = fstat(nFile, &status) == 0 && S_ISREG(status.st_mode);
    close(nFile);
    return bRegularFile;
}

int OpenResolvedPath(const QString& strResolvedPath, int nFlags)
{
    const QByteArray nativePath = QFile::encodeName(strResolvedPath);
    const int nFile = OpenWithoutLinks(nativePath, nFlags);
    if (nFile < 0 && (errno == ENOSYS || errno == EPERM))
        return open(nativePath.constData(), nFlags);
    return nFile;
}
