// The SITE administration commands as the session runs them, and the
// commands every logged-in user has beyond the standard set: SITE MSG, FEAT
// and XCRC.
#include "ftp/ControlSocket.h"

#include "ftp/Crc32.h"
#include "ftp/Extensions.h"
#include "ftp/SiteAdministration.h"
#include "ftp/SiteReplies.h"
#include "ftp/VirtualFileSystem.h"
#include "server/ConnectThread.h"
#include "server/FTPServer.h"

using namespace Qt::StringLiterals;

// Users without the right get the same answer as for a command that does
// not exist. The session's copy of the account decides: a right granted or
// taken away after login counts from the next login.
void CControlSocket::DoSiteCommand(int nCode, const QString& strArgument)
{
    if (!m_User.m_bIsAdministrator) {
        DoNotImplemented(strArgument);
        return;
    }
    SendResponse(RunSiteAdministration(nCode, strArgument, Server()));
}

// The server shows the text with the user's name and address.
void CControlSocket::DoMsg(const QString& strArgument)
{
    Server().PostIncomingMessage(m_pThread->GetThreadId(), strArgument);
    SendResponse(SiteSuccessReply());
}

void CControlSocket::DoFeat(const QString&)
{
    SendResponse(FeatReply(m_bEnableUtf8));
}

// The file is read block by block on this thread; a file that cannot be
// read gives 0.
void CControlSocket::DoXcrc(const QString& strArgument)
{
    QString strLocalPath;
    switch (FileSystem().CheckFileAccess(XcrcFileName(strArgument), FTP_DOWNLOAD, strLocalPath)) {
    case ACCESS_OK:
        SendResponse(XcrcReply(FileCrc32(strLocalPath)));
        break;
    case ACCESS_DENIED:
        SendResponse(u"550 Permission denied."_s);
        break;
    default:
        SendResponse(u"550 File not found."_s);
        break;
    }
}
