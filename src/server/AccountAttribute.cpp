/*
 * Changes one field of an account copy, chosen by a text name. A single table ties each name to a
 * setter and to a mark for on/off values, and applying, the switch test and the name list all read
 * that table. A setter checks its value before it writes, so a refused value leaves the copy as it
 * was.
 */
#include "server/AccountAttribute.h"

#include "accounts/User.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>

namespace {

// An empty value, "1" or "yes" counts as off; "t" and "True" count as on.
bool StartsWithT(const QString& value)
{
    return value.startsWith(u'T', Qt::CaseInsensitive);
}

// Gives the first entry marked as home, even one whose folder is still empty, so HOME can fill it
// in. The pointer leads into the user's own array and holds only while that array is not resized.
CDirectory* HomeDirectory(CUser& user)
{
    const auto home =
        std::find_if(user.m_DirectoryArray.begin(), user.m_DirectoryArray.end(),
                     [](const CDirectory& directory) { return directory.m_bIsHomeDir; });
    return home == user.m_DirectoryArray.end() ? nullptr : &*home;
}

AttributeResult KeepUser(CUser&, const QString&)
{
    return AttributeResult::Changed;
}

AttributeResult SetPassword(CUser& user, const QString& value)
{
    if (value.isEmpty())
        return AttributeResult::EmptyPassword;
    user.SetPassword(value);
    return AttributeResult::Changed;
}

AttributeResult SetEnable(CUser& user, const QString& value)
{
    // The stored flag has the opposite sense: "True" clears it, and "yes" sets it and so disables
    // the account.
    user.m_bAccountDisabled = !StartsWithT(value);
    return AttributeResult::Changed;
}

AttributeResult SetEnablePassword(CUser& user, const QString& value)
{
    user.m_bAllowChangePassword = StartsWithT(value);
    return AttributeResult::Changed;
}

AttributeResult SetHome(CUser& user, const QString& value)
{
    CDirectory* pHome = HomeDirectory(user);
    // Tested before the folder, so without a home entry even a folder that does not exist gives
    // Changed.
    if (!pHome)
        return AttributeResult::Changed;
    // Works on a copy, as replace edits in place: "/srv/my+files" becomes "/srv/my files".
    const QString folder = QString(value).replace(u'+', u' ');
    if (!QFileInfo(folder).isDir())
        return AttributeResult::DirectoryNotFound;
    pHome->m_strDir = folder;
    return AttributeResult::Changed;
}

// The right is a template argument, so each one yields a plain function that fits the table's
// pointer.
template <bool CDirectory::*pRight> AttributeResult SetHomeRight(CUser& user, const QString& value)
{
    if (CDirectory* pHome = HomeDirectory(user))
        pHome->*pRight = StartsWithT(value);
    return AttributeResult::Changed;
}

struct Attribute
{
    QStringView name;
    AttributeResult (*set)(CUser& user, const QString& value);
    bool bSwitch = false; // the value turns something on or off
};

// Names must be in upper case, since the lookup raises only the requested name; the row order is
// the order of the name list.
constexpr Attribute kAttributes[] = {
    {u"USER", &KeepUser},
    {u"PASSWORD", &SetPassword},
    {u"ENABLE", &SetEnable, true},
    {u"ENABLE_PSWD", &SetEnablePassword, true},
    {u"HOME", &SetHome},
    {u"ALLOW_DOWNLOAD", &SetHomeRight<&CDirectory::m_bAllowDownload>, true},
    {u"ALLOW_UPLOAD", &SetHomeRight<&CDirectory::m_bAllowUpload>, true},
    {u"ALLOW_DELETE", &SetHomeRight<&CDirectory::m_bAllowDelete>, true},
    {u"ALLOW_RENAME", &SetHomeRight<&CDirectory::m_bAllowRename>, true},
    {u"ALLOW_CREATEDIR", &SetHomeRight<&CDirectory::m_bAllowCreateDirectory>, true},
    {u"ALLOW_LIST", &SetHomeRight<&CDirectory::m_bAllowList>, true},
};

const Attribute* FindAttribute(const QString& attribute)
{
    const QString name = attribute.toUpper();
    const auto found =
        std::find_if(std::begin(kAttributes), std::end(kAttributes),
                     [&](const Attribute& candidate) { return candidate.name == name; });
    return found == std::end(kAttributes) ? nullptr : found;
}

} // namespace

AttributeResult ApplyAccountAttribute(CUser& user, const QString& attribute, const QString& value)
{
    const Attribute* pFound = FindAttribute(attribute);
    return pFound ? pFound->set(user, value) : AttributeResult::UnknownAttribute;
}

bool IsSwitchAttribute(const QString& attribute)
{
    const Attribute* pFound = FindAttribute(attribute);
    return pFound && pFound->bSwitch;
}

QStringList AccountAttributeNames()
{
    QStringList names;
    for (const Attribute& attribute : kAttributes)
        names.append(attribute.name.toString());
    return names;
}
