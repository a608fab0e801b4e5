// SITE LISTIP, ADDIP and DELIP (the IP filter, changed only through its
// store, which saves iplist.xml and tells the window), WHO and KICK.
#include "ftp/SiteAdministrationCommands.h"

#include "accounts/IpFilterEntry.h"
#include "accounts/SecurityManager.h"
#include "ftp/SiteReplies.h"
#include "server/FTPServer.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QString SiteListIP(const QString&, CFTPServer& server)
{
    QString body;
    for (const QString& strEntry : server.GetSecurityManager().GetIPList())
        body += strEntry + u"\r\n"_s;
    return SiteListReply(u" IP Addresses in IP filter:"_s, body);
}

namespace {

// An IPv6 entry is found in any spelling, others as written.
void RemoveSameEntry(QStringList& list, const QString& strEntry)
{
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [&strEntry](const QString& listed) { return IsSameIPEntry(listed, strEntry); });
    if (found != list.cend())
        list.removeAt(found - list.cbegin());
}

} // namespace

// The entry is taken as written, without a check of its form beyond what
// the file must keep; adding one that is listed already moves it to the end.
QString SiteAddIP(const QString& strArgument, CFTPServer& server)
{
    if (!IsValidIPEntry(strArgument))
        return InvalidIPEntryReply(strArgument);
    CSecurityManager& filter = server.GetSecurityManager();
    QStringList list = filter.GetIPList();
    RemoveSameEntry(list, strArgument);
    list.append(strArgument);
    filter.UpdateIPList(list);
    return SiteSuccessReply();
}

QString SiteDelIP(const QString& strArgument, CFTPServer& server)
{
    CSecurityManager& filter = server.GetSecurityManager();
    QStringList list = filter.GetIPList();
    RemoveSameEntry(list, strArgument);
    filter.UpdateIPList(list);
    return SiteSuccessReply();
}

QString SiteWho(const QString&, CFTPServer& server)
{
    QString body;
    server.GetOnlineUsersList(body);
    return SiteListReply(u" Users currently online:"_s, body);
}

// A user name, or an address (dotted or IPv6) for every connection from it;
// answered alike whether or not anything matched.
QString SiteKick(const QString& strArgument, CFTPServer& server)
{
    server.KickUser(strArgument);
    return SiteSuccessReply();
}
