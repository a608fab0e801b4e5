/*
 * Normalises, trims, joins and cuts slash-separated paths as plain text; the file system is not
 * asked. Trimming and cutting are worked out on views, and the QString functions wrap those
 * results. Comparing two folders therefore copies neither of them.
 */
#include "ftp/PathText.h"

namespace {

QStringView WithoutTrailingSlashesView(QStringView path)
{
    qsizetype nLength = path.size();
    // Stopping at one character keeps the root: "//" shrinks to "/", and an empty path stays
    // empty.
    while (nLength > 1 && path.at(nLength - 1) == u'/')
        --nLength;
    return path.left(nLength);
}

} // namespace

// Most paths need no change: those are returned shared, without a copy.
QString UnifySeparators(const QString& strPath)
{
    // The index of the first character that has to change: 2 for "a//b", so "a/" is copied as it
    // stands.
    const qsizetype nFirstChange = [&strPath] {
        for (qsizetype n = 0; n < strPath.size(); ++n) {
            if (strPath.at(n) == u'\\' || (strPath.at(n) == u'/' && n > 0 && strPath.at(n - 1) == u'/'))
                return n;
        }
        return strPath.size();
    }();
    if (nFirstChange == strPath.size())
        return strPath;
    QString strResult;
    strResult.reserve(strPath.size());
    strResult.append(QStringView(strPath).left(nFirstChange));
    for (QChar character : QStringView(strPath).mid(nFirstChange)) {
        if (character == u'\\')
            character = u'/';
        // Looking at the result instead of the input also catches mixed runs: "a\/b" becomes
        // "a/b".
        if (character == u'/' && strResult.endsWith(u'/'))
            continue;
        strResult.append(character);
    }
    return strResult;
}

QString WithoutTrailingSlashes(const QString& strPath)
{
    return strPath.left(WithoutTrailingSlashesView(strPath).size());
}

QString WithTrailingSlash(const QString& strPath)
{
    return strPath.endsWith(u'/') ? strPath : strPath + u'/';
}

QString JoinPath(const QString& strFolder, QStringView name)
{
    if (strFolder.endsWith(u'/'))
        return strFolder + name;
    return strFolder + u'/' + name;
}

QString CutLastSegment(const QString& strPath)
{
    return ParentFolder(strPath).toString();
}

QStringView ParentFolder(QStringView path)
{
    const qsizetype nSlash = path.lastIndexOf(u'/');
    if (nSlash > 0)
        return path.left(nSlash);
    // The view of "/" refers to a literal, so it does not depend on the caller's text.
    return nSlash == 0 && path.size() > 1 ? QStringView(u"/") : QStringView();
}

bool IsSameFolder(QStringView first, QStringView second)
{
    first = WithoutTrailingSlashesView(first);
    second = WithoutTrailingSlashesView(second);
    return first == second;
}
