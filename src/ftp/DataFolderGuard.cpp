/*
 * Answers each question by comparing path texts, so both sides must first have their links
 * resolved. The data folder's resolved form is cached per thread, and the other functions compare
 * against it. A file test splits the path at its last slash and checks the folder, then the name.
 */
#include "ftp/DataFolderGuard.h"

#include "foundation/AppDirectory.h"
#include "ftp/PathText.h"
#include "ftp/ResolvedPath.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// Every file command asks: the resolved form is made again only when the
// data folder changes (this thread's copy).
QString ResolvedDataFolder()
{
    thread_local QString t_strRaw;
    thread_local QString t_strResolved;
    const QString strRaw = GetAppDirectory();
    // An empty result is not relied on: the next call resolves again.
    if (strRaw != t_strRaw || t_strResolved.isEmpty()) {
        t_strResolved = ResolvedPath(strRaw);
        t_strRaw = strRaw;
    }
    return t_strResolved;
}

} // namespace

bool IsServerFileName(QStringView name)
{
    static constexpr std::array<QStringView, 6> kServerFilePrefixes{
        u"Tarvex.ini", u"users.xml", u"iplist.xml", u"events.xml", u"reports", u"ftptrace.log"};
    // Matching by prefix also covers names such as "USERS.XML.bak".
    return std::any_of(kServerFilePrefixes.begin(), kServerFilePrefixes.end(),
                       [name](QStringView prefix) { return name.startsWith(prefix, Qt::CaseInsensitive); });
}

bool IsServerFile(const QString& strLocalPath)
{
    return IsResolvedServerFile(ResolvedPath(strLocalPath));
}

bool IsResolvedServerFile(const QString& strPath)
{
    const qsizetype nSlash = strPath.lastIndexOf(u'/');
    // For "/users.xml" the slash is at 0; keeping one character gives "/" rather than an empty
    // folder.
    if (nSlash < 0 || QStringView(strPath).left(std::max<qsizetype>(nSlash, 1)) != ResolvedDataFolder())
        return false;
    return IsServerFileName(QStringView(strPath).mid(nSlash + 1));
}

bool IsDataFolder(const QString& strFolder)
{
    return ResolvedPath(strFolder) == ResolvedDataFolder();
}

bool HoldsDataFolder(const QString& strLocalPath)
{
    const QString strPath = ResolvedPath(strLocalPath);
    const QString strDataFolder = ResolvedDataFolder();
    // The added slash keeps "/srv/da" from counting as a folder above "/srv/data".
    return !strPath.isEmpty() && (strDataFolder == strPath || strDataFolder.startsWith(WithTrailingSlash(strPath)));
}
