// The commands that work on folders and files without a data connection:
// the current directory, creating and removing folders, deleting and
// renaming. SIZE, MDTM and REST are in FileInfoCommands.cpp.
#include "ftp/ControlSocket.h"

#include "foundation/FileHelpers.h"
#include "ftp/CommandArgument.h"
#include "ftp/TransferFile.h"
#include "ftp/VirtualFileSystem.h"
#include "server/ConnectThread.h"
#include "server/FTPServer.h"
#include "server/ServerMessages.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString Quoted(const QString& strText)
{
    return u'"' + strText + u'"';
}

// A path in a 257 reply with its own double quotes doubled, so that a client
// finds where it ends.
QString QuotedPath(const QString& strPath)
{
    return Quoted(QString(strPath).replace(u'"', u"\"\""_s));
}

} // namespace

CVirtualFileSystem CControlSocket::FileSystem() const
{
    return CVirtualFileSystem(m_User, m_strCurrentDir);
}

QString CControlSocket::VirtualPathOf(const QString& strLocalPath) const
{
    QString strVirtualPath;
    return FileSystem().GetVirtualPath(strLocalPath, strVirtualPath) ? strVirtualPath : strLocalPath;
}

bool CControlSocket::CheckFileOrReply(const QString& strPath, int nRight, QString& strLocalPath,
                                      QString* pResolvedPath)
{
    switch (FileSystem().CheckFileAccess(strPath, nRight, strLocalPath, pResolvedPath)) {
    case ACCESS_OK:
        return true;
    case ACCESS_DENIED:
        SendResponse(u"550 Permission denied."_s);
        return false;
    default:
        SendResponse(u"550 File not found."_s);
        return false;
    }
}

void CControlSocket::DoPwd(const QString&)
{
    SendResponse(u"257 %1 is current directory."_s.arg(Quoted(m_strCurrentDir)));
}

void CControlSocket::DoCwd(const QString& strArgument)
{
    ChangeDirectory(WithoutTrailingWhiteSpace(strArgument));
}

void CControlSocket::DoCdup(const QString&)
{
    ChangeDirectory(u".."_s);
}

void CControlSocket::ChangeDirectory(const QString& strPath)
{
    QString strLocalPath;
    switch (FileSystem().CheckDirectoryAccess(strPath, FTP_LIST, strLocalPath)) {
    case ACCESS_OK:
        m_strCurrentDir = VirtualPathOf(strLocalPath);
        SendResponse(u"250 %1 is current directory."_s.arg(Quoted(m_strCurrentDir)));
        break;
    case ACCESS_DENIED:
        SendResponse(u"550 %1: Permission denied."_s.arg(Quoted(strPath)));
        break;
    default:
        SendResponse(u"550 %1: Directory not found."_s.arg(Quoted(strPath)));
        break;
    }
}

// Every missing folder on the way is created too ("MKD a/b/c").
void CControlSocket::DoMkd(const QString& strArgument)
{
    QString strLocalPath;
    switch (FileSystem().CheckDirectoryAccess(strArgument, FTP_CREATE_DIR, strLocalPath)) {
    case ACCESS_OK:
        SendResponse(u"550 Directory already exists."_s);
        return;
    case ACCESS_DENIED:
        SendResponse(u"550 Can't create directory. Permission denied."_s);
        return;
    default:
        break;
    }
    if (!CreateDirectoryPath(strLocalPath)) {
        SendResponse(u"450 Internal error creating the directory."_s);
        return;
    }
    SendResponse(m_bExtensions ? u"257 %1 created."_s.arg(QuotedPath(VirtualPathOf(strLocalPath)))
                               : u"257 Directory created successfully."_s);
    m_pThread->PostFileEvent(DIRECTORY_CREATED, strLocalPath);
}

void CControlSocket::DoRmd(const QString& strArgument)
{
    QString strLocalPath;
    switch (FileSystem().CheckDirectoryAccess(strArgument, FTP_DELETE, strLocalPath)) {
    case ACCESS_OK:
        break;
    case ACCESS_DENIED:
        SendResponse(u"550 Permission denied."_s);
        return;
    default:
        SendResponse(u"550 Directory not found."_s);
        return;
    }
    if (::rmdir(QFile::encodeName(strLocalPath).constData()) != 0) {
        SendResponse(errno == ENOTEMPTY || errno == EEXIST ? u"550 Directory not empty."_s
                                                           : u"450 Internal error deleting the directory."_s);
        return;
    }
    SendResponse(u"250 Directory deleted successfully."_s);
    m_pThread->PostFileEvent(DIRECTORY_DELETED, strLocalPath);
}

// A user with a quota gets the file's bytes back, in the store and in the
// session's copy of the account alike. Holes count for nothing: a sparse
// file may claim far more than any upload ever counted, and refunding its
// size would let the quota be overrun.
void CControlSocket::DoDele(const QString& strArgument)
{
    QString strLocalPath;
    if (!CheckFileOrReply(WithoutTrailingWhiteSpace(strArgument), FTP_DELETE, strLocalPath))
        return;
    const QString strVirtualPath = VirtualPathOf(strLocalPath);
    const bool bHasQuota = m_User.m_nDiskSpaceMax != 0;
    const qint64 nSize = bHasQuota ? CTransferFile::StoredBytesOf(strLocalPath) : 0;
    if (!QFile::remove(strLocalPath)) {
        SendResponse(u"450 Internal error deleting the file: %1."_s.arg(Quoted(strVirtualPath)));
        return;
    }
    SendResponse(u"250 File %1 was deleted successfully."_s.arg(Quoted(strVirtualPath)));
    if (bHasQuota && nSize != 0) {
        Server().GetUserManager().SubtractDiskSpaceUsed(m_User.m_strName, nSize);
        m_User.m_nDiskSpaceUsed = qMax<qint64>(0, m_User.m_nDiskSpaceUsed - nSize);
    }
    m_pThread->PostFileEvent(FILE_DELETED, strLocalPath);
}

void CControlSocket::DoRnfr(const QString& strArgument)
{
    const QString strPath = WithoutTrailingWhiteSpace(strArgument);
    const CVirtualFileSystem fileSystem = FileSystem();
    QString strLocalPath;
    if (fileSystem.CheckFileAccess(strPath, FTP_RENAME, strLocalPath) == ACCESS_OK) {
        m_strRenameFrom = strLocalPath;
        m_bRenameFile = true;
        SendResponse(u"350 File exists, ready for destination name."_s);
        return;
    }
    switch (fileSystem.CheckDirectoryAccess(strPath, FTP_RENAME, strLocalPath)) {
    case ACCESS_OK:
        m_strRenameFrom = strLocalPath;
        m_bRenameFile = false;
        SendResponse(u"350 Directory exists, ready for destination name."_s);
        break;
    case ACCESS_DENIED:
        SendResponse(u"550 Permission denied."_s);
        break;
    default:
        SendResponse(u"550 File/directory not found."_s);
        break;
    }
}

// A new name must lie inside the account's folders, or a rename could
// carry a file out of them ("RNTO ../elsewhere"), and its folder must grant
// what putting it there takes, or a rename would upload into a folder that
// refuses uploads.
void CControlSocket::DoRnto(const QString& strArgument)
{
    if (m_strRenameFrom.isEmpty()) {
        SendResponse(u"503 Bad sequence of commands."_s);
        return;
    }
    const QString strPath = WithoutTrailingWhiteSpace(strArgument);
    const CVirtualFileSystem fileSystem = FileSystem();
    QString strLocalPath;
    const int nAccess = m_bRenameFile ? fileSystem.CheckFileAccess(strPath, FTP_RENAME, strLocalPath)
                                      : fileSystem.CheckDirectoryAccess(strPath, FTP_RENAME, strLocalPath);
    if (nAccess == ACCESS_OK) {
        SendResponse(u"550 %1 already exists."_s.arg(m_bRenameFile ? "File"_L1 : "Directory"_L1));
        return;
    }
    if (nAccess == ACCESS_DENIED || !fileSystem.MayMoveTo(m_strRenameFrom, strLocalPath, !m_bRenameFile)) {
        SendResponse(u"550 Permission denied."_s);
        return;
    }
    const QString strVirtualPath = VirtualPathOf(m_strRenameFrom);
    const bool bMoved = m_bRenameFile ? QFile::rename(m_strRenameFrom, strLocalPath)
                                      : QDir().rename(m_strRenameFrom, strLocalPath);
    if (!bMoved) {
        SendResponse(u"450 Internal error renaming the %1: %2."_s.arg(m_bRenameFile ? "file"_L1 : "directory"_L1,
                                                                     Quoted(strVirtualPath)));
        return;
    }
    SendResponse(u"250 %1 %2 renamed successfully."_s.arg(m_bRenameFile ? "File"_L1 : "Directory"_L1,
                                                          Quoted(strVirtualPath)));
    m_pThread->PostFileEvent(FILE_RENAMED, m_strRenameFrom);
}
