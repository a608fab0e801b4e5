// SITE LISTUSER, ADDUSER, DELUSER, DESCUSER and SETATTR: accounts, changed
// only through the account store, which saves users.xml and tells the window.
#include "ftp/SiteAdministrationCommands.h"

#include "accounts/UserManager.h"
#include "ftp/SiteArguments.h"
#include "ftp/SiteReplies.h"
#include "server/AccountAttribute.h"
#include "server/FTPServer.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString TrueFalse(bool bValue)
{
    return bValue ? u"true"_s : u"false"_s;
}

// The first directory marked as home, or null when the account has none. The pointer leads into
// the user's own array, so it is valid only while that user exists and its array is unchanged.
const CDirectory* FindHome(const CUser& user)
{
    const auto home = std::find_if(user.m_DirectoryArray.cbegin(), user.m_DirectoryArray.cend(),
                                   [](const CDirectory& directory) { return directory.m_bIsHomeDir; });
    return home == user.m_DirectoryArray.cend() ? nullptr : &*home;
}

// Pairs a label with a pointer to the CDirectory member it describes, so that one loop can print
// all the rights. The label carries its own colon and space.
struct NamedRight
{
    const char16_t* pszName;
    bool CDirectory::*pRight;
};

// The home folder's rights in the order DESCUSER shows them.
constexpr NamedRight kHomeRights[] = {
    {u"allow_download: ", &CDirectory::m_bAllowDownload},
    {u"allow_upload: ", &CDirectory::m_bAllowUpload},
    {u"allow_delete: ", &CDirectory::m_bAllowDelete},
    {u"allow_createdir: ", &CDirectory::m_bAllowCreateDirectory},
    {u"allow_rename: ", &CDirectory::m_bAllowRename},
    {u"allow_list: ", &CDirectory::m_bAllowList},
};

// The folder's path, then one line for each entry of kHomeRights, each closed by CR LF; a right
// added to that table shows up here without further change.
QString HomeDescription(const CDirectory& home)
{
    QString text = u"home: "_s + home.m_strDir + u"\r\n"_s;
    for (const NamedRight& right : kHomeRights)
        text += QString::fromUtf16(right.pszName) + TrueFalse(home.*right.pRight) + u"\r\n"_s;
    return text;
}

} // namespace

// Works on a list filled by the store and puts one name on each line; with no accounts the body is
// empty and only the heading is passed on with it.
QString SiteListUser(const QString&, CFTPServer& server)
{
    QList<CUser> users;
    server.GetUserManager().GetUserList(users);
    QString body;
    for (const CUser& user : std::as_const(users))
        body += user.m_strName + u"\r\n"_s;
    return SiteListReply(u" Users in database:"_s, body);
}

// The store hashes the password. Over FTP an account always gets one: an
// account without a password would accept any.
QString SiteAddUser(const QString& strArgument, CFTPServer& server)
{
    // Both entries are read below without a size check, so this relies on SiteWords returning at
    // least as many words as it is asked for.
    const QStringList words = SiteWords(strArgument, 2);
    const QString& strName = words[0];
    // The name is checked before the password, so a request with both wrong is answered for the
    // name. The store is called only after both checks have passed.
    if (!CUserManager::IsValidUserName(strName))
        return InvalidUserNameReply(strName);
    if (words[1].isEmpty())
        return EmptyPasswordReply();
    if (!server.GetUserManager().AddUser(strName, words[1]))
        return u"531 Failed to add user \"%1\"."_s.arg(strName);
    return u"200 User \"%1\" sucessfully added."_s.arg(strName);
}

// The whole argument is taken as the name, without splitting it into words.
QString SiteDelUser(const QString& strArgument, CFTPServer& server)
{
    if (!server.GetUserManager().DeleteUser(strArgument))
        return u"532 Failed to delete user \"%1\"."_s.arg(strArgument);
    return u"200 User \"%1\" sucessfully deleted."_s.arg(strArgument);
}

// The password is never shown, not even in stored form: a fixed mask takes
// its place.
QString SiteDescUser(const QString& strArgument, CFTPServer& server)
{
    CUser user;
    if (!server.GetUserManager().GetUser(strArgument, user))
        return UnknownUserReply(strArgument);
    QString body = u"user: "_s + user.m_strName + u"\r\n"_s;
    body += u"password: ******\r\n"_s;
    body += u"enable: "_s + TrueFalse(!user.m_bAccountDisabled) + u"\r\n"_s;
    body += u"enable_change_password: "_s + TrueFalse(user.m_bAllowChangePassword) + u"\r\n"_s;
    // An account without a home folder gets a shorter reply that ends after
    // enable_change_password.
    if (const CDirectory* pHome = FindHome(user))
        body += HomeDescription(*pHome);
    return SiteListReply(QString(), body);
}

// Changes one attribute on a local user object and hands that object back to the store. Each
// refusal returns before UpdateUser, so a rejected value never reaches the stored account.
QString SiteSetAttr(const QString& strArgument, CFTPServer& server)
{
    const QStringList words = SiteWords(strArgument, 3);
    const QString& strName = words[0];
    CUserManager& users = server.GetUserManager();
    CUser user;
    if (!users.GetUser(strName, user))
        return UnknownUserReply(strName);
    switch (ApplyAccountAttribute(user, words[1], words[2])) {
    case AttributeResult::UnknownAttribute:
        return u"534 Attribute \"%1\" does not exist."_s.arg(words[1].toUpper());
    case AttributeResult::DirectoryNotFound:
        // The reply names the folder as SiteFolder renders it, not the raw third word.
        return DirectoryNotFoundReply(SiteFolder(words[2]));
    case AttributeResult::EmptyPassword:
        return EmptyPasswordReply();
    case AttributeResult::Changed:
        break;
    }
    // Reached only with AttributeResult::Changed; the account is stored under the name it was
    // looked up by.
    users.UpdateUser(strName, user);
    return SiteSuccessReply();
}
