/*
 * Turns values the caller passes in into the FEAT and XCRC reply texts, and cuts the file name out
 * of an XCRC argument; no state is kept between calls.
 */
#include "ftp/Extensions.h"

#include "ftp/CommandArgument.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// "SHA-256*;SHA-1;MD5;CRC32": every algorithm, the session's marked.
QString HashFeature(HashAlgorithm eChosen)
{
    QStringList names;
    for (const HashAlgorithm eAlgorithm : ALL_HASH_ALGORITHMS)
        names.append(HashAlgorithmName(eAlgorithm) + (eAlgorithm == eChosen ? u"*"_s : QString()));
    return u"HASH "_s + names.join(u';');
}

} // namespace

QString FeatReply(bool bEnableUtf8, bool bTls, std::optional<HashAlgorithm> extensionsHash,
                  const QString& strMlstFeature)
{
    QStringList features = {u"CLNT"_s, u"MDTM"_s, u"SITE"_s, u"SIZE"_s, u"XCRC"_s};
    if (bEnableUtf8)
        features.append(u"UTF8"_s);
    if (bTls)
        features.append({u"AUTH TLS"_s, u"PBSZ"_s, u"PROT"_s});
    if (extensionsHash)
        features.append({u"EPRT"_s, u"EPSV"_s, HashFeature(*extensionsHash), u"MFMT"_s, u"REST STREAM"_s});
    if (!strMlstFeature.isEmpty())
        features.append(strMlstFeature);
    // Sorting the finished lines lets the optional groups above be appended in any order; the HASH
    // line sorts by its first word, between EPSV and MDTM.
    features.sort();
    QString text = u"211-Extensions supported\r\n"_s;
    for (const QString& strFeature : std::as_const(features))
        text += u' ' + strFeature + u"\r\n"_s;
    // The closing line carries no CR LF, unlike the lines before it.
    return text + u"211 END"_s;
}

QString XcrcFileName(const QString& strArgument)
{
    const QString strTrimmed = WithoutTrailingWhiteSpace(strArgument);
    const qsizetype nOpen = strTrimmed.indexOf(u'"');
    if (nOpen < 0)
        return strTrimmed;
    const qsizetype nClose = strTrimmed.indexOf(u'"', nOpen + 1);
    // For `"a b.txt" 0 100` the quotes are at 0 and 8, so 7 characters from position 1 give `a
    // b.txt`.
    return nClose < 0 ? strTrimmed.mid(nOpen + 1) : strTrimmed.mid(nOpen + 1, nClose - nOpen - 1);
}

QString XcrcReply(quint32 nCrc)
{
    // QString::number gives lower-case digits, hence toUpper: 48879 becomes "250 BEEF", and 0
    // becomes "250 0".
    return u"250 "_s + QString::number(nCrc, 16).toUpper();
}
