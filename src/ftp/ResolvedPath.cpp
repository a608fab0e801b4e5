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
    // The steps after it do not exist, but each may still be a link that
    // leads nowhere yet.
    QString strResult = strResolvedHead;
    for (const QStringView step : QStringView(strClean).mid(strHead.size()).split(u'/', Qt::SkipEmptyParts)) {
        const QString strNext = JoinPath(strResult, step);
        const QFileInfo next(strNext);
        if (!next.isSymLink() || --rnLinksLeft < 0) {
            strResult = strNext;
            continue;
        }
        strResult = Resolved(next.symLinkTarget(), rnLinksLeft);
    }
    return strResult;
}

} // namespace

QString ResolvedPath(const QString& strPath)
{
    int nLinksLeft = kMaxLinksFollowed;
    return Resolved(strPath, nLinksLeft);
}
