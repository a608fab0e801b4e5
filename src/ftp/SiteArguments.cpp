#include "ftp/SiteArguments.h"

QStringList SiteWords(const QString& strArgument, qsizetype nCount)
{
    QStringList words = strArgument.split(u' ');
    words.resize(nCount);
    return words;
}

QString SiteFolder(const QString& strWord)
{
    return QString(strWord).replace(u'+', u' ');
}
