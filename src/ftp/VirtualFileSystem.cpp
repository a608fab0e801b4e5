#include "ftp/VirtualFileSystem.h"

#include "ftp/DataFolderGuard.h"
#include "ftp/PathText.h"
#include "ftp/ResolvedPath.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

using namespace Qt::StringLiterals;

namespace {

const QString strDotDot = u".."_s;

// The steps of a virtual path: empty ones dropped, every step but ".." cut
// of its leading and trailing dots (".hidden" is "hidden", "..." is nothing).
// Views into the path, which must outlive them.
QList<QStringView> VirtualSegments(const QString& strVirtualPath)
{
    QList<QStringView> segments;
    for (const QStringView part : QStringView(strVirtualPath).split(u'/', Qt::SkipEmptyParts)) {
        if (part == strDotDot) {
            segments.append(part);
            continue;
        }
        qsizetype nFirst = 0;
        qsizetype nEnd = part.size();
        while (nFirst < nEnd && part.at(nFirst) == u'.')
            ++nFirst;
        while (nEnd > nFirst && part.at(nEnd - 1) == u'.')
            --nEnd;
        if (nEnd > nFirst)
            segments.append(part.mid(nFirst, nEnd - nFirst));
    }
    return segments;
}

// A path the checks accept: "\" as "/", no doubled or trailing "/".
QString NormalizeCheckedPath(const QString& strPath)
{
    QString strResult = UnifySeparators(strPath);
    while (strResult.endsWith(u'/'))
        strResult.chop(1);
    return strResult;
}

// A NUL would cut the name short where the system takes it.
bool HasNul(const QString& strText)
{
    return strText.contains(QChar(u'\0'));
}

bool IsAtOrBelow(const QString& strPath, const QString& strFolder)
{
    return strPath == strFolder || strPath.startsWith(WithTrailingSlash(strFolder));
}

// The resolved folder of an existing file, given the file's resolved path.
// Where that is the file's path as written, no step of it is a link, and
// the folder is that path less the name: one lookup of the path less per
// download. Any link on the way, the file itself included, and the folder
// is resolved on its own.
QString ResolvedFolderOfFile(const QString& strLocalPath, const QString& strResolvedPath, const QString& strLocalFolder)
{
    if (strResolvedPath == QDir::cleanPath(strLocalPath))
        return ParentFolder(strResolvedPath).toString();
    return ResolvedPath(strLocalFolder);
}

} // namespace

CVirtualFileSystem::CVirtualFileSystem(const CUser& user, const QString& strCurrentDir)
    : m_User(user)
    , m_strCurrentDir(strCurrentDir.startsWith(u'/') ? strCurrentDir : u'/' + strCurrentDir)
{
}

// An entry marked as home but without a folder would put the root of the
// disk in its place; it counts as no home at all.
const CDirectory* CVirtualFileSystem::FindHome() const
{
    for (const CDirectory& directory : m_User.m_DirectoryArray) {
        if (directory.m_bIsHomeDir)
            return directory.m_strDir.isEmpty() ? nullptr : &directory;
    }
    return nullptr;
}

const CDirectory* CVirtualFileSystem::FindAlias(QStringView alias) const
{
    for (const CDirectory& directory : m_User.m_DirectoryArray) {
        if (!directory.m_bIsHomeDir && !directory.m_strDir.isEmpty()
            && directory.m_strAlias.compare(alias, Qt::CaseInsensitive) == 0)
            return &directory;
    }
    return nullptr;
}

QString CVirtualFileSystem::HomeFolder() const
{
    const CDirectory* pHome = FindHome();
    return pHome ? WithoutTrailingSlashes(pHome->m_strDir) : QString();
}

// ".." from the folder of a virtual directory leads back to the root.
QString CVirtualFileSystem::ParentForDotDot(const QString& strLocalPath, const QString& strHome) const
{
    if (IsVirtualDirectoryRoot(strLocalPath))
        return strHome;
    const QString strParent = CutLastSegment(strLocalPath);
    return strParent.isEmpty() ? strLocalPath : strParent;
}

bool CVirtualFileSystem::GetLocalPath(const QString& strVirtualPath, QString& strLocalPath) const
{
    const QString strHome = HomeFolder();
    if (strHome.isEmpty())
        return false;
    QString strResult = strHome;
    bool bResolved = strVirtualPath.startsWith(u'/') || GetLocalPath(m_strCurrentDir, strResult);
    for (const QStringView segment : VirtualSegments(strVirtualPath)) {
        const QString strCandidate =
            segment == strDotDot ? ParentForDotDot(strResult, strHome) : JoinPath(strResult, segment);
        const CDirectory* pAlias = nullptr;
        if (!HasNul(strCandidate) && QFileInfo::exists(strCandidate)) {
            strResult = strCandidate;
        } else if (strResult == strHome && (pAlias = FindAlias(segment)) != nullptr) {
            strResult = WithoutTrailingSlashes(pAlias->m_strDir);
        } else {
            strResult = strCandidate;
            bResolved = false;
        }
    }
    strLocalPath = strResult;
    return bResolved;
}

// Where no step is "..", which steps exist decides only whether
// GetLocalPath succeeds, not the path it gives. A step at the home folder
// that bears an alias's name usually is the alias, not a folder there:
// the guess would only cost a lookup that finds nothing.
bool CVirtualFileSystem::GetLocalPathIfAllExist(const QString& strVirtualPath, QString& strLocalPath) const
{
    const QString strHome = HomeFolder();
    if (strHome.isEmpty())
        return false;
    QString strResult = strHome;
    if (!strVirtualPath.startsWith(u'/') && !GetLocalPathIfAllExist(m_strCurrentDir, strResult))
        return false;
    for (const QStringView segment : VirtualSegments(strVirtualPath)) {
        if (segment == strDotDot || (strResult == strHome && FindAlias(segment)))
            return false;
        strResult = JoinPath(strResult, segment);
    }
    strLocalPath = strResult;
    return true;
}

// Only the leading folder is replaced: a folder name that happens to repeat
// further down the path stays as it is.
bool CVirtualFileSystem::GetVirtualPath(const QString& strLocalPath, QString& strVirtualPath) const
{
    const CDirectory* pHome = FindHome();
    if (!pHome)
        return false;
    const QString strHome = WithTrailingSlash(pHome->m_strDir);
    QString strPath = WithTrailingSlash(strLocalPath);
    if (strPath == strHome) {
        strVirtualPath = u"/"_s;
        return true;
    }
    if (strPath.startsWith(strHome)) {
        strPath = u'/' + strPath.mid(strHome.size());
    } else {
        for (const CDirectory& directory : m_User.m_DirectoryArray) {
            const QString strFolder = WithTrailingSlash(directory.m_strDir);
            if (!directory.m_strDir.isEmpty() && strPath.startsWith(strFolder)) {
                strPath = u'/' + directory.m_strAlias + u'/' + strPath.mid(strFolder.size());
                break;
            }
        }
    }
    strVirtualPath = WithoutTrailingSlashes(strPath);
    return true;
}

bool CVirtualFileSystem::HasRight(const CDirectory& directory, int nRight)
{
    switch (nRight) {
    case FTP_DOWNLOAD:
        return directory.m_bAllowDownload;
    case FTP_UPLOAD:
        return directory.m_bAllowUpload;
    case FTP_RENAME:
        return directory.m_bAllowRename;
    case FTP_DELETE:
        return directory.m_bAllowDelete;
    case FTP_CREATE_DIR:
        return directory.m_bAllowCreateDirectory;
    case FTP_LIST:
        return directory.m_bAllowList;
    default:
        return false;
    }
}

bool CVirtualFileSystem::HasPermission(const QString& strLocalPath, int nRight) const
{
    const CDirectory* pRights = RightsFolderOf(strLocalPath);
    return pRights && HasRight(*pRights, nRight);
}

const CDirectory* CVirtualFileSystem::RightsFolderOf(const QString& strLocalPath) const
{
    if (HasNul(strLocalPath) || strLocalPath.isEmpty())
        return nullptr;
    return RightsFolderOf(strLocalPath, ResolvedPath(strLocalPath));
}

const CDirectory* CVirtualFileSystem::RightsFolderOf(const QString& strLocalPath, const QString& strResolvedPath) const
{
    if (HasNul(strLocalPath) || !IsInsideAccountFolders(strLocalPath, strResolvedPath))
        return nullptr;
    for (QStringView path = strLocalPath; !path.isEmpty(); path = ParentFolder(path)) {
        if (const CDirectory* pDirectory = ConfiguredFolder(path))
            return pDirectory;
    }
    return nullptr;
}

const CDirectory* CVirtualFileSystem::ConfiguredFolder(QStringView localPath) const
{
    for (const CDirectory& directory : m_User.m_DirectoryArray) {
        if (!directory.m_strDir.isEmpty() && IsSameFolder(localPath, directory.m_strDir))
            return &directory;
    }
    return nullptr;
}

bool CVirtualFileSystem::IsVirtualDirectoryRoot(const QString& strLocalPath) const
{
    const QString strPath = WithTrailingSlash(strLocalPath);
    for (const CDirectory& directory : m_User.m_DirectoryArray) {
        if (!directory.m_bIsHomeDir && !directory.m_strDir.isEmpty()
            && strPath == WithTrailingSlash(directory.m_strDir))
            return true;
    }
    return false;
}

bool CVirtualFileSystem::IsInsideAccountFolders(const QString& strLocalPath) const
{
    return !strLocalPath.isEmpty() && IsInsideAccountFolders(strLocalPath, ResolvedPath(strLocalPath));
}

bool CVirtualFileSystem::IsInsideAccountFolders(const QString& strLocalPath, const QString& strResolvedPath) const
{
    if (strLocalPath.isEmpty() || IsResolvedServerFile(strResolvedPath))
        return false;
    const QString strPath = QDir::cleanPath(strLocalPath);
    for (const CDirectory& directory : m_User.m_DirectoryArray) {
        if (!directory.m_strDir.isEmpty() && IsAtOrBelow(strPath, QDir::cleanPath(directory.m_strDir)))
            return true;
    }
    return false;
}

// Within its own folder a new name needs only the rename right; arriving
// in another folder is also an upload there, and a folder brings a new
// folder with it.
bool CVirtualFileSystem::MayMoveTo(const QString& strFromLocalPath, const QString& strToLocalPath, bool bFolder) const
{
    if (!IsInsideAccountFolders(strToLocalPath) || HoldsDataFolder(strToLocalPath))
        return false;
    const QString strToFolder = CutLastSegment(QDir::cleanPath(strToLocalPath));
    if (!HasPermission(strToFolder, FTP_RENAME))
        return false;
    if (strToFolder == CutLastSegment(QDir::cleanPath(strFromLocalPath)))
        return true;
    return HasPermission(strToFolder, FTP_UPLOAD) && (!bFolder || HasPermission(strToFolder, FTP_CREATE_DIR));
}

int CVirtualFileSystem::CheckFileAccess(const QString& strPath, int nRight, QString& strLocalPath) const
{
    const QString strNormal = NormalizeCheckedPath(strPath);
    if (strNormal.isEmpty() || HasNul(strNormal))
        return ACCESS_NOT_FOUND;
    const qsizetype nSlash = strNormal.lastIndexOf(u'/');
    const QString strFolder = nSlash < 0 ? m_strCurrentDir : nSlash == 0 ? u"/"_s : strNormal.left(nSlash);
    const QString strName = strNormal.mid(nSlash + 1);
    // "." and ".." name folders, never a file; joined to the folder they would
    // be judged by its rights while naming it or its parent ("STOR ..").
    const bool bDotName = strName == u"."_s || strName == strDotDot;
    // An upload needs no file there yet.
    const bool bUpload = nRight == FTP_UPLOAD;
    if (!bUpload && !bDotName) {
        // The usual case: the file exists, so every step to it does, and
        // the steps need not be asked about one by one.
        QString strLocalFolder;
        bool bRegularFile = false;
        if (GetLocalPathIfAllExist(strFolder, strLocalFolder)) {
            const QString strFile = JoinPath(strLocalFolder, strName);
            const QString strResolved = ResolvedPath(strFile, bRegularFile);
            if (bRegularFile) {
                strLocalPath = strFile;
                return ExistingFileAccess(strFile, strResolved, strLocalFolder, nRight);
            }
        }
    }
    QString strLocalFolder;
    if (!GetLocalPath(strFolder, strLocalFolder))
        return ACCESS_NOT_FOUND;
    strLocalPath = JoinPath(strLocalFolder, strName);
    if (bDotName)
        return ACCESS_NOT_FOUND;
    bool bRegularFile = false;
    const QString strResolved = bUpload ? ResolvedPath(strLocalPath) : ResolvedPath(strLocalPath, bRegularFile);
    if (IsResolvedServerFile(strResolved))
        return ACCESS_DENIED;
    if (bUpload)
        return HasPermission(strLocalFolder, nRight) ? ACCESS_OK : ACCESS_DENIED;
    // Only a regular file counts: a device or a pipe would hold the thread.
    if (!bRegularFile)
        return ACCESS_NOT_FOUND;
    return ExistingFileAccess(strLocalPath, strResolved, strLocalFolder, nRight);
}

int CVirtualFileSystem::ExistingFileAccess(const QString& strLocalPath, const QString& strResolvedPath,
                                           const QString& strLocalFolder, int nRight) const
{
    if (IsResolvedServerFile(strResolvedPath))
        return ACCESS_DENIED;
    const CDirectory* pRights =
        RightsFolderOf(strLocalFolder, ResolvedFolderOfFile(strLocalPath, strResolvedPath, strLocalFolder));
    return pRights && HasRight(*pRights, nRight) ? ACCESS_OK : ACCESS_DENIED;
}

int CVirtualFileSystem::CheckDirectoryAccess(const QString& strPath, int nRight, QString& strLocalPath) const
{
    QString strNormal = NormalizeCheckedPath(strPath);
    if (strNormal.isEmpty()) {
        if (nRight != FTP_LIST)
            return ACCESS_DIR_NOT_FOUND;
        strNormal = u"/"_s;
    }
    if (!strNormal.startsWith(u'/'))
        strNormal = JoinPath(m_strCurrentDir, strNormal);
    const bool bResolved = GetLocalPath(strNormal, strLocalPath);
    if (!bResolved && nRight != FTP_CREATE_DIR)
        return ACCESS_DIR_NOT_FOUND;
    // A folder renamed or removed takes everything below it along.
    const bool bTakesContents = nRight == FTP_RENAME || nRight == FTP_DELETE;
    if (!HasPermission(strLocalPath, nRight) || (bTakesContents && HoldsDataFolder(strLocalPath)))
        return ACCESS_DENIED;
    return bResolved && QFileInfo(strLocalPath).isDir() ? ACCESS_OK : ACCESS_DIR_NOT_FOUND;
}
