// LIST and NLST: the whole listing is built in memory before the data
// connection is opened, then sent over it in the session's encoding.
#include "ftp/ControlSocket.h"

#include "ftp/DataSocket.h"
#include "ftp/DirectoryListing.h"
#include "ftp/VirtualFileSystem.h"
#include "server/ConnectThread.h"
#include "server/FTPServer.h"

using namespace Qt::StringLiterals;

void CControlSocket::DoList(const QString& strArgument)
{
    SendDirectoryListing(strArgument, false);
}

void CControlSocket::DoNlst(const QString& strArgument)
{
    SendDirectoryListing(strArgument, true);
}

// With the extensions, "-a" shows hidden entries whatever the setting says,
// and NLST names follow the argument's path.
ListingOptions CControlSocket::SessionListingOptions(const QString& strArgument, bool bNamesOnly) const
{
    ListingOptions options;
    options.bNamesOnly = bNamesOnly;
    options.bShowHiddenFiles = Server().GetShowHiddenFiles() || (m_bExtensions && ListOptionsShowHidden(strArgument));
    options.bUtc = Server().GetTimeFormat() == 1;
    options.bPathInFront = m_bExtensions && bNamesOnly;
    return options;
}

bool CControlSocket::BuildDirectoryListing(const QString& strArgument, const ListingOptions& options,
                                           QByteArray& text)
{
    switch (BuildListingText(FileSystem(), strArgument, options, text)) {
    case ACCESS_OK:
        return true;
    case ACCESS_DENIED:
        SendResponse(u"550 \"%1\": Permission denied."_s.arg(strArgument));
        return false;
    default:
        SendResponse(u"550 \"%1\": Directory or file not found."_s.arg(strArgument));
        return false;
    }
}

void CControlSocket::SendDirectoryListing(const QString& strArgument, bool bNamesOnly)
{
    QByteArray text;
    if (BuildDirectoryListing(StripListOptions(strArgument), SessionListingOptions(strArgument, bNamesOnly), text))
        SendListingText(text);
}

// Path problems are answered before any data connection is made. A failed
// data connection leaves the session idle, as a failed download does.
void CControlSocket::SendListingText(const QByteArray& text)
{
    if (!OpenTransferConnection(u"150 Opening ASCII mode data connection for directory list."_s, STATUS_LIST))
        return;
    if (text.isEmpty()) {
        DestroyDataConnection();
        SendResponse(u"226 Transfer complete."_s);
        m_nStatus = STATUS_IDLE;
        return;
    }
    m_pThread->SetStatusText(u"Retrieving listing..."_s);
    m_pDataSocket->SetSpeedLimit(m_User.m_nMaxDownloadSpeed);
    m_pDataSocket->SendListing(text);
}
