// MLSD and MLST (RFC 3659): the entries of LIST with facts a program reads
// instead of the UNIX-like line, times in UTC. They see the tree as LIST
// does: the same path checks and list right, the hidden rule and the type
// filter, and the virtual directories in the root.
#include "ftp/ControlSocket.h"

#include "ftp/CommandArgument.h"
#include "ftp/DirectoryListing.h"
#include "ftp/VirtualFileSystem.h"
#include "server/FTPServer.h"

using namespace Qt::StringLiterals;

ListingOptions CControlSocket::MachineListingOptions() const
{
    ListingOptions options;
    options.bShowHiddenFiles = Server().GetShowHiddenFiles();
    options.bFacts = true;
    options.facts = m_MlstFacts;
    return options;
}

// The argument is a folder, taken as it is: no options, no wildcards.
void CControlSocket::DoMlsd(const QString& strArgument)
{
    const QString strPath = WithoutTrailingWhiteSpace(strArgument);
    const CVirtualFileSystem fileSystem = FileSystem();
    QByteArray text;
    switch (BuildMachineListingText(fileSystem, strPath, MachineListingOptions(), text)) {
    case ACCESS_OK:
        SendListingText(text);
        return;
    case ACCESS_DENIED:
        SendResponse(u"550 \"%1\": Permission denied."_s.arg(strPath));
        return;
    default:
        break;
    }
    QString strLocal;
    if (fileSystem.CheckFileAccess(strPath, FTP_LIST, strLocal) == ACCESS_OK)
        SendResponse(u"501 \"%1\": Not a directory."_s.arg(strPath));
    else
        SendResponse(u"550 \"%1\": Directory not found."_s.arg(strPath));
}

// The one entry goes on the control connection, between the two lines of
// a 250 reply; the entry line begins with a space.
void CControlSocket::DoMlst(const QString& strArgument)
{
    const QString strPath = WithoutTrailingWhiteSpace(strArgument);
    QByteArray entry;
    switch (BuildMachineEntry(FileSystem(), strPath, MachineListingOptions(), entry)) {
    case ACCESS_OK:
        SendResponse(u"250-Listing %1\r\n %2\r\n250 End"_s.arg(strPath.isEmpty() ? m_strCurrentDir : strPath,
                                                              QString::fromUtf8(entry)));
        return;
    case ACCESS_DENIED:
        SendResponse(u"550 \"%1\": Permission denied."_s.arg(strPath));
        return;
    default:
        SendResponse(u"550 \"%1\": Directory or file not found."_s.arg(strPath));
        return;
    }
}

// Names the server does not know are left out; an empty list selects none.
void CControlSocket::DoOptsMlst(const QString& strFacts)
{
    m_MlstFacts = MlstFactsNamed(strFacts);
    SendResponse(OptsMlstReply(m_MlstFacts));
}
