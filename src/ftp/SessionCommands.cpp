// The commands of a session that need no file system and no data connection:
// login, session settings, HELP, NOOP and QUIT.
#include "ftp/ControlSocket.h"

#include "ftp/HelpText.h"
#include "ftp/ReplyText.h"
#include "ftp/SiteReplies.h"
#include "server/ConnectThread.h"
#include "server/FTPServer.h"

#include <QDateTime>
#include <QLatin1StringView>

using namespace Qt::StringLiterals;

// Unknown words and the commands this server does not run.
void CControlSocket::DoNotImplemented(const QString&)
{
    SendResponse(u"502 Command not implemented - Try HELP."_s);
}

void CControlSocket::DoNoop(const QString&)
{
    SendResponse(u"200 OK"_s);
}

// A goodbye message of several lines is framed like the greeting.
void CControlSocket::DoQuit(const QString&)
{
    SendResponse(CodedLinesReply(u"221", Server().GetGoodbyeMessage()));
    CloseAndQuit();
}

void CControlSocket::DoHelp(const QString& strArgument)
{
    SendResponse(strArgument.isEmpty() ? HelpListReply(m_User.m_bIsAdministrator)
                                       : HelpCommandReply(strArgument, m_User.m_bIsAdministrator));
}

void CControlSocket::DoSiteHelp(const QString& strArgument)
{
    SendResponse(strArgument.isEmpty() ? SiteHelpListReply(m_User.m_bIsAdministrator)
                                       : HelpCommandReply(strArgument, m_User.m_bIsAdministrator));
}

// Logs a logged-in session out at once; the name is not looked up, so every
// name gets the same answer.
void CControlSocket::DoUser(const QString& strArgument)
{
    m_nStatus = STATUS_LOGIN;
    m_strUser = strArgument;
    m_pThread->SetUserName(strArgument);
    Server().PostUserConnected(m_pThread->GetThreadId());
    SendResponse(u"331 Password required for "_s + strArgument);
}

// A failed attempt leaves the session as it was, so PASS may be retried
// without a new USER; which check failed is not told.
void CControlSocket::DoPass(const QString& strArgument)
{
    if (m_strUser.isEmpty()) {
        SendResponse(u"503 Login with USER first."_s);
        return;
    }
    CUser account;
    // The check runs deeper than anything else a session does; an idle
    // session need not keep those pages.
    m_bStackToRelease = true;
    if (!Server().GetUserManager().Authenticate(m_strUser, strArgument, account)) {
        SendResponse(u"530 Not logged in, user or password incorrect!"_s);
        Server().ReportFailedLogin(m_pThread->GetRemoteHost());
        return;
    }
    m_User = account;
    m_strCurrentDir = u"/"_s;
    m_nStatus = STATUS_IDLE;
    SendResponse(u"230 User successfully logged in."_s);
    m_pThread->SetStatusTextQuietly(u"Idle"_s);
    m_pThread->SetLoginTime(QDateTime::currentSecsSinceEpoch());
    Server().PostUserLoggedIn(m_strUser, m_pThread->GetRemoteHost());
}

// No transfer type is stored: every transfer moves the file's bytes as
// they are.
void CControlSocket::DoType(const QString& strArgument)
{
    const QString strType = strArgument.toUpper();
    if (strType.startsWith(u'A'))
        SendResponse(u"200 Type set to ASCII"_s);
    else if (strType.startsWith(u'I'))
        SendResponse(u"200 Type set to BINARY"_s);
    else
        SendResponse(u"504 Type %1 not implemented."_s.arg(strType));
}

void CControlSocket::DoSyst(const QString&)
{
    SendResponse(u"215 UNIX emulated by Quillon FTP Server."_s);
}

// The switch applies to this reply already: it is encoded the new way.
void CControlSocket::DoUtf8(const QString& strArgument)
{
    const QString strValue = strArgument.toUpper();
    const bool bKnownValue = strValue == "ON"_L1 || strValue == "OFF"_L1;
    m_bUtf8 = m_bEnableUtf8 && strValue == "ON"_L1;
    if (m_bEnableUtf8 && bKnownValue)
        SendResponse(u"200 UTF8 "_s + strValue);
    else
        SendResponse(u"502 Command not implemented."_s);
}

void CControlSocket::DoClnt(const QString&)
{
    SendResponse(u"200 Noted!"_s);
}

// "old new": the old password must be the one that was valid at login, also
// for a second change in the same session; the new one applies to later
// logins.
void CControlSocket::DoPswd(const QString& strArgument)
{
    if (!m_User.m_bAllowChangePassword) {
        SendResponse(u"550 Permission denied."_s);
        return;
    }
    const qsizetype space = strArgument.indexOf(u' ');
    const QString strOld = space < 0 ? QString() : strArgument.left(space);
    const QString strNew = space < 0 ? QString() : strArgument.mid(space + 1);
    if (!OldPasswordMatches(strOld)) {
        SendResponse(u"501 Syntax error: Invalid parameter."_s);
        return;
    }
    // An empty password would open the account to any password.
    if (strNew.isEmpty()) {
        SendResponse(EmptyPasswordReply());
        return;
    }
    CUserManager& users = Server().GetUserManager();
    CUser account;
    if (users.GetUser(m_User.m_strName, account)) {
        // A password too long to hash would lock the account: keep the old one.
        if (!account.SetPassword(strNew)) {
            SendResponse(u"501 Syntax error: Invalid parameter."_s);
            return;
        }
        users.UpdateUser(m_User.m_strName, account);
    }
    SendResponse(u"200 SITE command successful."_s);
}

// An account without a password is changed only by naming the empty one.
bool CControlSocket::OldPasswordMatches(const QString& strPassword) const
{
    if (!m_User.HasPassword())
        return strPassword.isEmpty();
    return m_User.CheckPassword(strPassword);
}
