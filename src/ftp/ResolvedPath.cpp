#include "ftp/ResolvedPath.h"

#include "ftp/PathText.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The system's own bound on links followed in one lookup.
constexpr int kMaxLinksFollowed = 40;

QString Resolved(const QString& strPath, int& rnLinksLeft)
{
    const QString strClean = QDir::cleanPath(strPath);
    // The longest leading part that exists, resolved by the system.
    QString strHead = strClean;
    QString strResolvedHead;
    while ((strResolvedHead = QFileInfo(strHead).canonicalFilePath()).isEmpty()) {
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
