#include "ftp/ResolvedPath.h"

#include "ftp/PathText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The system's own bound on links followed in one lookup.
constexpr int kMaxLinksFollowed = 40;

// The process's descriptor folder, opened once: a link named relative to it
// costs the kernel half of what /proc/self/fd/N costs, whose four steps it
// walks at every call (2 against 4.4 us here), and every file command asks
// twice. Opened as the program starts, so that the descriptor is there
// before the first connection and never looks like one a session left
// behind. -1 where there is no /proc.
const int g_nDescriptorFolder = open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);

// The path of an existing file with its links followed, empty when it does
// not exist. The kernel walks the path once and names what it found;
// realpath asks about every step on its own, a dozen calls for a file a few
// folders deep, and every file command asks.
QString CanonicalPath(const QString& strPath)
{
    const int nFile = open(QFile::encodeName(strPath).constData(), O_PATH | O_CLOEXEC);
    if (nFile < 0)
        return {};
    char szLink[16];
    std::snprintf(szLink, sizeof szLink, "%d", nFile);
    // Most paths fit the small buffer; a whole PATH_MAX on the stack would
    // stay resident in every session that ever ran a file command.
    char szShort[512];
    QByteArray target;
    ssize_t nLength = readlinkat(g_nDescriptorFolder, szLink, szShort, sizeof szShort);
    if (nLength == ssize_t(sizeof szShort)) {
        target.resize(PATH_MAX);
        nLength = readlinkat(g_nDescriptorFolder, szLink, target.data(), target.size());
    } else if (nLength > 0) {
        target = QByteArray(szShort, nLength);
    }
    close(nFile);
    if (nLength <= 0 || nLength >= PATH_MAX || target.front() != '/')
        return QFileInfo(strPath).canonicalFilePath(); // no /proc to ask
    target.truncate(nLength);
    return QFile::decodeName(target);
}

QString Resolved(const QString& strPath, int& rnLinksLeft)
{
    const QString strClean = QDir::cleanPath(strPath);
    // The longest leading part that exists, resolved by the system.
    QString strHead = strClean;
    QString strResolvedHead;
    while ((strResolvedHead = CanonicalPath(strHead)).isEmpty()) {
        const qsizetype nSlash = strHead.lastIndexOf(u'/');
        if (nSlash < 0)
            return strClean;
        strHead.truncate(std::max<qsizetype>(nSlash, 1));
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
