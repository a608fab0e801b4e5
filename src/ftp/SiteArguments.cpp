/*
 * Splits command arguments at space characters alone, so a tab stays within its word.
 */
#include "ftp/SiteArguments.h"

QStringList SiteWords(const QString& strArgument, qsizetype nCount)
{
    QStringList words = strArgument.split(u' ', Qt::SkipEmptyParts);
    words.resize(nCount);
    return words;
}

QString SiteFolder(const QString& strWord)
{
    return QString(strWord).replace(u'+', u' ');
}

qsizetype SiteWordStart(QStringView strArgument, qsizetype nIndex)
{
    qsizetype nWord = -1;
    for (qsizetype i = 0; i < strArgument.size(); ++i) {
        const bool bStartsWord = strArgument[i] != u' ' && (i == 0 || strArgument[i - 1] == u' ');
        // For " ab  cd" and index 1, nWord reaches 0 at offset 1 and 1 at offset 5, which is
        // returned.
        if (bStartsWord && ++nWord == nIndex)
            return i;
    }
    return -1;
}
