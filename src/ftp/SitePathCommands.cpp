// SITE LISTPATH, ADDPATH and DELPATH: the virtual directories of an account
// (its folders other than the home folder).
#include "ftp/SiteAdministrationCommands.h"

#include "accounts/UserManager.h"
#include "ftp/SiteArguments.h"
#include "ftp/SiteReplies.h"
#include "server/FTPServer.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

// The rights as ADDPATH takes them and LISTPATH shows them, one character
// each: download, upload, delete, rename, create directory, list.
constexpr bool CDirectory::*kPathRights[] = {
    &CDirectory::m_bAllowDownload, &CDirectory::m_bAllowUpload,          &CDirectory::m_bAllowDelete,
    &CDirectory::m_bAllowRename,   &CDirectory::m_bAllowCreateDirectory, &CDirectory::m_bAllowList,
};
constexpr qsizetype kRightCount = std::size(kPathRights);

// What ADDPATH grants when its rights are missing or too short.
const QString strDefaultRights = u"x----x"_s;

QString RightsText(const CDirectory& directory)
{
    QString text;
    for (const auto pRight : kPathRights)
        text += directory.*pRight ? u'x' : u'-';
    return text;
}

// "x" (any case) grants a right, any other character refuses it.
void SetRights(CDirectory& directory, const QString& strRights)
{
    const QString strLower = strRights.size() < kRightCount ? strDefaultRights : strRights.toLower();
    for (qsizetype i = 0; i < kRightCount; ++i)
        directory.*kPathRights[i] = strLower.at(i) == u'x';
}

// The first virtual directory shown under `strAlias`, ignoring case; the
// home folder never matches.
QList<CDirectory>::iterator FindAlias(CUser& user, const QString& strAlias)
{
    return std::find_if(user.m_DirectoryArray.begin(), user.m_DirectoryArray.end(),
                        [&](const CDirectory& directory) {
                            return !directory.m_bIsHomeDir
                                && directory.m_strAlias.compare(strAlias, Qt::CaseInsensitive) == 0;
                        });
}

} // namespace

QString SiteListPath(const QString& strArgument, CFTPServer& server)
{
    CUser user;
    if (!server.GetUserManager().GetUser(strArgument, user))
        return UnknownUserReply(strArgument);
    QString body;
    for (const CDirectory& directory : std::as_const(user.m_DirectoryArray)) {
        if (!directory.m_bIsHomeDir)
            body += directory.m_strDir + u'\t' + directory.m_strAlias + u'\t' + RightsText(directory) + u"\r\n"_s;
    }
    return SiteListReply(u" Virtual directories for user:"_s, body);
}

// Adding an alias the account already has moves that entry instead of
// adding a second one.
QString SiteAddPath(const QString& strArgument, CFTPServer& server)
{
    const QStringList words = SiteWords(strArgument, 4);
    const QString& strName = words[0];
    const QString strFolder = SiteFolder(words[1]);
    const QString& strAlias = words[2];
    if (!QFileInfo(strFolder).isDir())
        return DirectoryNotFoundReply(strFolder);
    CUserManager& users = server.GetUserManager();
    CUser user;
    if (!users.GetUser(strName, user))
        return UnknownUserReply(strName);
    auto entry = FindAlias(user, strAlias);
    if (entry == user.m_DirectoryArray.end()) {
        CDirectory directory;
        directory.m_strAlias = strAlias;
        user.m_DirectoryArray.append(directory);
        entry = std::prev(user.m_DirectoryArray.end());
    }
    entry->m_strDir = strFolder;
    SetRights(*entry, words[3]);
    users.UpdateUser(strName, user);
    return SiteSuccessReply();
}

QString SiteDelPath(const QString& strArgument, CFTPServer& server)
{
    const QStringList words = SiteWords(strArgument, 2);
    const QString& strName = words[0];
    const QString& strAlias = words[1];
    CUserManager& users = server.GetUserManager();
    CUser user;
    if (!users.GetUser(strName, user))
        return UnknownUserReply(strName);
    const auto entry = FindAlias(user, strAlias);
    if (entry == user.m_DirectoryArray.end())
        return DirectoryNotFoundReply(strAlias);
    user.m_DirectoryArray.erase(entry);
    users.UpdateUser(strName, user);
    return SiteSuccessReply();
}
