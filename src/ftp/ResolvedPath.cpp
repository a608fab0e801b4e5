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

// The path of an existing file with its links followed, empty when it does
// not exist. The kernel walks the path once and names what it found;
// realpath asks about every step on its own, a dozen calls for a file a few
// folders deep, and every file command asks.
QString CanonicalPath(const QString& strPath)
{
    const int nFile = open(QFile::encodeName(strPath).constData(), O_PATH | O_CLOEXEC);
    if (nFile < 0)
        return {};
    char szLink[32];
    std::snprintf(szLink, sizeof szLink, "/proc/self/fd/%d", nFile);
    char szTarget[PATH_MAX];
    const ssize_t nLength = readlink(szLink, szTarget, sizeof szTarget);
    close(nFile);
    if (nLength <= 0 || nLength >= ssize_t(sizeof szTarget) || szTarget[0] != '/')
        return QFileInfo(strPath).canonicalFilePath(); // no /proc to ask
    return QFile::decodeName(QByteArray(szTarget, nLength));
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
