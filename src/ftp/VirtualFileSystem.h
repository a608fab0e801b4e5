#pragma once

#include "accounts/User.h"

#include <QString>

// The rights a folder of an account grants, as the path checks ask for them.
enum FtpRight : int
{
    FTP_DOWNLOAD = 1,   // RETR, SIZE, XCRC, MDTM (read)
    FTP_UPLOAD = 2,     // STOR, APPE, MDTM (set)
    FTP_RENAME = 3,     // RNFR, RNTO
    FTP_DELETE = 4,     // DELE, RMD
    FTP_CREATE_DIR = 5, // MKD
    FTP_LIST = 6,       // CWD, CDUP, LIST, NLST
};

// What the path checks answer.
enum AccessResult : int
{
    ACCESS_OK = 0,            // the path exists and the right is granted
    ACCESS_NOT_FOUND = 2,     // file check: no such file, or its folder is unknown
    ACCESS_DIR_NOT_FOUND = 3, // folder check: no such folder
    ACCESS_DENIED = 5,        // the right is not granted
};

// One user's view of the disk: the home folder is the root "/", every other
// folder of the account appears under its alias directly below the root, and
// every local path has the rights of the nearest configured folder at or
// above it. Virtual paths use "/", and so do local paths.
//
// ".." is resolved on the text, never by the file system. It may lead above
// the home folder, but a path outside the account's folders as they are
// spelt is granted no right at all. Local paths compare with letter case, as
// the disk does: "/srv/FTP" is not "/srv/ftp", and a folder configured as
// one never lends its rights to the other. Aliases ignore letter case.
//
// The server's own files are never served, and the folder that holds them
// is never renamed or removed (DataFolderGuard.h).
//
// A value type holding copies of the account and the current directory;
// any thread may use its own instance.
class CVirtualFileSystem
{
public:
    CVirtualFileSystem(const CUser& user, const QString& strCurrentDir);

    const CUser& User() const { return m_User; }
    const QString& CurrentDirectory() const { return m_strCurrentDir; }
    // The local folder of the root, without trailing "/"; empty when the
    // account has no home folder.
    QString HomeFolder() const;

    // Local path of a virtual path, absolute or relative to the current
    // directory. Segments are trimmed of leading and trailing dots (".."
    // excepted); an alias counts only directly below the root, and a real
    // entry of the same name hides it. False when the account has no home
    // folder (path left untouched) or when some step does not exist on disk
    // (the path is then what the steps would have given).
    bool GetLocalPath(QStringView virtualPath, QString& strLocalPath) const;
    // Virtual path of a local path: below the home folder first, else below
    // the first folder of the account that holds it. False without a home
    // folder.
    bool GetVirtualPath(const QString& strLocalPath, QString& strVirtualPath) const;
    // Whether the nearest configured folder at or above the path grants the
    // right; never for a path outside the account's folders.
    bool HasPermission(const QString& strLocalPath, int nRight) const;
    // The folder of the account whose rights the path has (the one
    // HasPermission asks); null outside the account's folders.
    const CDirectory* RightsFolderOf(const QString& strLocalPath) const;
    // The folder of the account configured at exactly this path; null when
    // none is, and the path has the rights of a folder above it.
    const CDirectory* ConfiguredFolder(QStringView localPath) const;
    // Whether a folder of the account grants one of the six rights.
    static bool HasRight(const CDirectory& directory, int nRight);
    // Whether the path is the folder of one of the virtual directories.
    bool IsVirtualDirectoryRoot(const QString& strLocalPath) const;
    // Whether the path lies at or below one of the account's folders,
    // compared as the file system does (with letter case), ".." resolved.
    bool IsInsideAccountFolders(const QString& strLocalPath) const;
    // Whether a file or folder at one local path may be renamed to another:
    // the new name must lie inside the account's folders, and its folder
    // must grant renaming, and, when that is not the folder it comes from,
    // uploading (and creating folders, for a folder).
    bool MayMoveTo(const QString& strFromLocalPath, const QString& strToLocalPath, bool bFolder) const;

    // A file: ACCESS_OK when it exists (or, for FTP_UPLOAD, whatever it is)
    // and its folder grants the right. The file name is taken as given.
    // Where asked, an existing file's path with its links followed is set
    // with ACCESS_OK, for opening the file that was checked
    // (CTransferFile::OpenForReading).
    int CheckFileAccess(const QString& strPath, int nRight, QString& strLocalPath,
                        QString* pResolvedPath = nullptr) const;
    // A folder: ACCESS_OK when it exists and has the right; renaming or
    // removing the data folder or a folder above it is ACCESS_DENIED. An empty path is
    // the root for FTP_LIST. For FTP_CREATE_DIR a folder that does not exist
    // yet is judged by the right at its place (ACCESS_DIR_NOT_FOUND when it
    // may be created, with the local path set).
    int CheckDirectoryAccess(const QString& strPath, int nRight, QString& strLocalPath) const;

private:
    const CDirectory* FindHome() const;
    const CDirectory* FindAlias(QStringView alias) const;
    QString ParentForDotDot(const QString& strLocalPath, const QString& strHome) const;
    // The path GetLocalPath gives if every step of the virtual path exists,
    // found without asking the file system; false where that path would
    // depend on which steps exist, or would probably be an alias's.
    bool GetLocalPathIfAllExist(QStringView virtualPath, QString& strLocalPath) const;
    // The rest of CheckFileAccess for a regular file that exists, given its
    // path and its folder's with their links followed.
    int ExistingFileAccess(const QString& strLocalFolder, const QString& strResolvedPath,
                           const QString& strResolvedFolder, int nRight, QString* pResolvedPath) const;
    // The same as the public ones, with the path's resolved form (ResolvedPath)
    // already known.
    const CDirectory* RightsFolderOf(const QString& strLocalPath, const QString& strResolvedPath) const;
    bool IsInsideAccountFolders(const QString& strLocalPath, const QString& strResolvedPath) const;

    CUser m_User;
    QString m_strCurrentDir; // always begins with "/"
};
