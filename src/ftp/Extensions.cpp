#include "ftp/Extensions.h"

#include "ftp/CommandArgument.h"

using namespace Qt::StringLiterals;

QString FeatReply(bool bEnableUtf8)
{
    QString text = u"211-Extensions supported\r\n CLNT\r\n MDTM\r\n SITE\r\n SIZE\r\n"_s;
    if (bEnableUtf8)
        text += u" UTF8\r\n"_s;
    return text + u" XCRC\r\n211 END"_s;
}

QString XcrcFileName(const QString& strArgument)
{
    const QString strTrimmed = WithoutTrailingWhiteSpace(strArgument);
    const qsizetype nOpen = strTrimmed.indexOf(u'"');
    if (nOpen < 0)
        return strTrimmed;
    const qsizetype nClose = strTrimmed.indexOf(u'"', nOpen + 1);
    return nClose < 0 ? strTrimmed.mid(nOpen + 1) : strTrimmed.mid(nOpen + 1, nClose - nOpen - 1);
}

QString XcrcReply(quint32 nCrc)
{
    return u"250 "_s + QString::number(nCrc, 16).toUpper();
}
