#include "ftp/VirtualFileSystem.h"

#include "ftp/DataFolderGuard.h"
#include "ftp/PathText.h"
#include "ftp/ResolvedPath.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString strDotDot = u".."_s;

// The steps of a virtual path one by one: empty ones dropped, every step
// but ".." cut of its leading and trailing dots (".hidden" is "hidden",
// "..." is nothing). Views into the path, which must outlive them.
class VirtualSteps
{
public:
    explicit VirtualSteps(QStringView path)
        : m_Rest(path)
    {
    }
    bool Next(QStringView& rStep);

private:
    QStringView m_Rest;
};

bool VirtualSteps::Next(QStringView& rStep)
{
    while (!m_Rest.isEmpty()) {
        const qsizetype nSlash = m_Rest.indexOf(u'/');
        QStringView step = nSlash < 0 ? m_Rest : m_Rest.first(nSlash);
        m_Rest = nSlash < 0 ? QStringView() : m_Rest.sliced(nSlash + 1);
        if (step != strDotDot) {
            while (step.startsWith(u'.'))
                step = step.sliced(1);
            while (step.endsWith(u'.'))
                step.chop(1);
        }
        if (!step.isEmpty()) {
            rStep = step;
            return true;
        }
    }
    return false;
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

bool IsAtOrBelow(QStringView path, QStringView folder)
{
    return path.startsWith(folder)
        && (path.size() == folder.size() || folder.endsWith(u'/') || path.at(folder.size()) == u'/');
}

// The resolved folder of an existing file, given the file's resolved path.
// Where that is the file's path as written, no step of it is a link, and
// the folder is that path less the name: one lookup of the path less per
// download. Any link on the way, the file itself included, and the folder
// is resolved on its own.
QString ResolvedFolderOfFile(const QString& strLocalPath, const QString& strResolvedPath, const QString& strLocalFolder)
{
    if (strResolvedPath == CleanPath(strLocalPath))
        return ParentFolder(strResolvedPath).toString();
    return ResolvedPath(strLocalFolder);
}

// Where no link lies on a clean path, the path resolves to itself but for
// the spelling of names on a file system that takes other spellings for
// the same: the disk's own spelling is not asked for. The resolved forms
// serve only to find the server's files, whose names are compared without
// regard to letter case: a file whose name and whose folder's name are none
// of those is no server file in any spelling.
bool SpellingCannotMatter(const QString& strLocalPath)
{
    const QStringView path(strLocalPath);
    const qsizetype nSlash = path.lastIndexOf(u'/');
    const QStringView folder = path.first(std::max<qsizetype>(nSlash, 0));
    return !IsServerFileName(path.sliced(nSlash + 1)) && !IsServerFileName(folder.sliced(folder.lastIndexOf(u'/') + 1));
}

// A local file's path and folder with their links followed, as the checks
// judge them.
struct ResolvedFile
{
    QString strPath;
    QString strFolder; // only for an existing regular file
    bool bRegularFile = false;
};

// strLocalFolder is the folder of strLocalPath as written: the path less
// its name.
ResolvedFile ResolveFile(const QString& strLocalPath, const QString& strLocalFolder)
{
    if (IsRegularFileWithoutLinks(strLocalPath) && SpellingCannotMatter(strLocalPath))
        return {strLocalPath, strLocalFolder, true};
    ResolvedFile file;
    file.strPath = ResolvedPath(strLocalPath, file.bRegularFile);
    if (file.bRegularFile)
        file.strFolder = ResolvedFolderOfFile(strLocalPath, file.strPath, strLocalFolder);
    return file;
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

bool CVirtualFileSystem::GetLocalPath(QStringView virtualPath, QString& strLocalPath) const
{
    const QString strHome = HomeFolder();
    if (strHome.isEmpty())
        return false;
    QString strResult = strHome;
    bool bResolved = virtualPath.startsWith(u'/') || GetLocalPath(m_strCurrentDir, strResult);
    VirtualSteps steps(virtualPath);
    for (QStringView step; steps.Next(step);) {
        const QString strCandidate = step == strDotDot ? ParentForDotDot(strResult, strHome) : JoinPath(strResult, step);
        const CDirectory* pAlias = nullptr;
        if (!HasNul(strCandidate) && QFileInfo::exists(strCandidate)) {
            strResult = strCandidate;
        } else if (strResult == strHome && (pAlias = FindAlias(step)) != nullptr) {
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
bool CVirtualFileSystem::GetLocalPathIfAllExist(QStringView virtualPath, QString& strLocalPath) const
{
    const QString strHome = HomeFolder();
    if (strHome.isEmpty())
        return false;
    QString strResult;
    strResult.reserve(strHome.size() + m_strCurrentDir.size() + virtualPath.size() + 1);
    strResult += strHome;
    const auto appendSteps = [this, &strHome, &strResult](QStringView path) {
        VirtualSteps steps(path);
        for (QStringView step; steps.Next(step);) {
            if (step == strDotDot || (strResult == strHome && FindAlias(step)))
                return false;
            AppendPathStep(strResult, step);
        }
        return true;
    };
    if ((!virtualPath.startsWith(u'/') && !appendSteps(m_strCurrentDir)) || !appendSteps(virtualPath))
        return false;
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
    const QString strPath = CleanPath(strLocalPath);
    for (const CDirectory& directory : m_User.m_DirectoryArray) {
        if (!directory.m_strDir.isEmpty() && IsAtOrBelow(strPath, CleanPath(directory.m_strDir)))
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
    const QString strToFolder = CutLastSegment(CleanPath(strToLocalPath));
    if (!HasPermission(strToFolder, FTP_RENAME))
        return false;
    if (strToFolder == CutLastSegment(CleanPath(strFromLocalPath)))
        return true;
    return HasPermission(strToFolder, FTP_UPLOAD) && (!bFolder || HasPermission(strToFolder, FTP_CREATE_DIR));
}

int CVirtualFileSystem::CheckFileAccess(const QString& strPath, int nRight, QString& strLocalPath,
                                        QString* pResolvedPath) const
{
    const QString strNormal = NormalizeCheckedPath(strPath);
    if (strNormal.isEmpty() || HasNul(strNormal))
        return ACCESS_NOT_FOUND;
    const qsizetype nSlash = strNormal.lastIndexOf(u'/');
    const QStringView folder = nSlash < 0 ? QStringView(m_strCurrentDir)
        : nSlash == 0                     ? QStringView(u"/")
                                          : QStringView(strNormal).first(nSlash);
    const QStringView name = QStringView(strNormal).sliced(nSlash + 1);
    // "." and ".." name folders, never a file; joined to the folder they would
    // be judged by its rights while naming it or its parent ("STOR ..").
    const bool bDotName = name == u"." || name == strDotDot;
    // An upload needs no file there yet.
    const bool bUpload = nRight == FTP_UPLOAD;
    if (!bUpload && !bDotName) {
        // The usual case: the file exists, so every step to it does, and
        // the steps need not be asked about one by one.
        QString strLocalFolder;
        if (GetLocalPathIfAllExist(folder, strLocalFolder)) {
            const QString strFile = JoinPath(strLocalFolder, name);
            const ResolvedFile file = ResolveFile(strFile, strLocalFolder);
            if (file.bRegularFile) {
                strLocalPath = strFile;
                return ExistingFileAccess(strLocalFolder, file.strPath, file.strFolder, nRight, pResolvedPath);
            }
        }
    }
    QString strLocalFolder;
    if (!GetLocalPath(folder, strLocalFolder))
        return ACCESS_NOT_FOUND;
    strLocalPath = JoinPath(strLocalFolder, name);
    if (bDotName)
        return ACCESS_NOT_FOUND;
    if (bUpload) {
        if (IsServerFile(strLocalPath))
            return ACCESS_DENIED;
        return HasPermission(strLocalFolder, nRight) ? ACCESS_OK : ACCESS_DENIED;
    }
    const ResolvedFile file = ResolveFile(strLocalPath, strLocalFolder);
    // Only a regular file counts: a device or a pipe would hold the thread.
    if (file.bRegularFile)
        return ExistingFileAccess(strLocalFolder, file.strPath, file.strFolder, nRight, pResolvedPath);
    return IsResolvedServerFile(file.strPath) ? ACCESS_DENIED : ACCESS_NOT_FOUND;
}

int CVirtualFileSystem::ExistingFileAccess(const QString& strLocalFolder, const QString& strResolvedPath,
                                           const QString& strResolvedFolder, int nRight, QString* pResolvedPath) const
{
    if (IsResolvedServerFile(strResolvedPath))
        return ACCESS_DENIED;
    const CDirectory* pRights = RightsFolderOf(strLocalFolder, strResolvedFolder);
    if (!pRights || !HasRight(*pRights, nRight))
        return ACCESS_DENIED;
    if (pResolvedPath)
        *pResolvedPath = strResolvedPath;
    return ACCESS_OK;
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
