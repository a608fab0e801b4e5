#include "ftp/PathText.h"

QString UnifySeparators(const QString& strPath)
{
    QString strResult;
    strResult.reserve(strPath.size());
    for (QChar character : strPath) {
        if (character == u'\\')
            character = u'/';
        if (character == u'/' && strResult.endsWith(u'/'))
            continue;
        strResult.append(character);
    }
    return strResult;
}

QString WithoutTrailingSlashes(const QString& strPath)
{
    qsizetype nLength = strPath.size();
    while (nLength > 1 && strPath.at(nLength - 1) == u'/')
        --nLength;
    return strPath.left(nLength);
}

QString WithTrailingSlash(const QString& strPath)
{
    return strPath.endsWith(u'/') ? strPath : strPath + u'/';
}

QString JoinPath(const QString& strFolder, const QString& strName)
{
    return WithTrailingSlash(strFolder) + strName;
}

QString CutLastSegment(const QString& strPath)
{
    const qsizetype nSlash = strPath.lastIndexOf(u'/');
    if (nSlash > 0)
        return strPath.left(nSlash);
    return nSlash == 0 && strPath.size() > 1 ? QStringLiteral("/") : QString();
}

bool IsSameFolder(const QString& strFirst, const QString& strSecond)
{
    return WithoutTrailingSlashes(strFirst).compare(WithoutTrailingSlashes(strSecond), Qt::CaseInsensitive) == 0;
}
