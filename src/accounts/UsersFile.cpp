#include "accounts/UsersFile.h"

#include "accounts/Encryption.h"
#include "accounts/PasswordHash.h"
#include "foundation/XmlDocument.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <limits>

using namespace Qt::StringLiterals;

// How a PASSWORD element is told apart, newest form first:
//  - no encrypted attribute, text beginning with "$" (or the locked marker
//    "*"): a hash, as this program writes it;
//  - encrypted="0": a plain password, as a hand-edited file may hold it;
//  - anything else: the enciphered form of Encryption.h, as older versions
//    wrote it. That form never begins with "$" or "*": its first character
//    is a Base64 character (at least "+", 43) shifted up by the length of the
//    text (at least 4), so it is at least "/" (47).
// The element keeps the layout older versions wrote: text only, no attribute.

namespace {

const QString ROOT_NAME = u"USER_ACCOUNTS"_s;
const QString ROOT_DESCRIPTION = u"Quillon Tarvex User Accounts"_s;

// The yes/no fields, in the order they are written.
template <typename T>
struct Flag
{
    QString element;
    bool T::*member;
};

const Flag<CUser> USER_FLAGS[] = {
    {u"ACCOUNT_DISABLED"_s, &CUser::m_bAccountDisabled},
    {u"ADMINISTRATOR"_s, &CUser::m_bIsAdministrator},
    {u"ENABLE_PSWD"_s, &CUser::m_bAllowChangePassword},
};

const Flag<CDirectory> FOLDER_FLAGS[] = {
    {u"HOME_DIRECTORY"_s, &CDirectory::m_bIsHomeDir},
    {u"ALLOW_CREATE_DIRECTORY"_s, &CDirectory::m_bAllowCreateDirectory},
    {u"ALLOW_DELETE"_s, &CDirectory::m_bAllowDelete},
    {u"ALLOW_DOWNLOAD"_s, &CDirectory::m_bAllowDownload},
    {u"ALLOW_RENAME"_s, &CDirectory::m_bAllowRename},
    {u"ALLOW_UPLOAD"_s, &CDirectory::m_bAllowUpload},
    {u"ALLOW_LIST"_s, &CDirectory::m_bAllowList},
};

// Only the exact text "1" is true: "true" or "01" are not.
template <typename T, size_t N>
void ReadFlags(CXmlDocument& doc, CXmlElement* parent, const Flag<T> (&flags)[N], T& target)
{
    for (const Flag<T>& flag : flags)
        target.*flag.member = doc.GetElementValue(parent, flag.element) == u"1";
}

template <typename T, size_t N>
void WriteFlags(CXmlDocument& doc, CXmlElement* parent, const Flag<T> (&flags)[N], const T& source)
{
    for (const Flag<T>& flag : flags)
        doc.SetElement(parent, flag.element, source.*flag.member ? u"1"_s : u"0"_s);
}

// The leading decimal number of the value (optional sign, digits), clamped to
// 64 bits; 0 when there is none.
qint64 ReadNumber(CXmlDocument& doc, CXmlElement* parent, const QString& name)
{
    const QByteArray text = doc.GetElementValue(parent, name).toLatin1();
    return std::strtoll(text.constData(), nullptr, 10);
}

int ReadInt(CXmlDocument& doc, CXmlElement* parent, const QString& name)
{
    using Limits = std::numeric_limits<int>;
    return int(std::clamp<qint64>(ReadNumber(doc, parent, name), Limits::min(), Limits::max()));
}

void ReadPassword(CXmlDocument& doc, CXmlElement* userElement, CUser& user)
{
    const CXmlElement* element = doc.FindElement(userElement, u"PASSWORD"_s);
    if (!element)
        return;
    const QString text = element->GetValue();
    if (element->GetAttribute(u"encrypted"_s) == u"0")
        user.SetPassword(text);
    else if (IsPasswordHash(text))
        user.SetPasswordHash(text);
    else
        user.SetPassword(CEncryption().DecryptPassword(text));
}

CDirectory ReadFolder(CXmlDocument& doc, CXmlElement* element)
{
    CDirectory dir;
    dir.m_strDir = doc.GetElementValue(element, u"PATH"_s);
    dir.m_strAlias = doc.GetElementValue(element, u"ALIAS"_s);
    ReadFlags(doc, element, FOLDER_FLAGS, dir);
    return dir;
}

CUser ReadUser(CXmlDocument& doc, CXmlElement* element)
{
    CUser user;
    user.m_strName = doc.GetElementValue(element, u"NAME"_s);
    ReadPassword(doc, element, user);
    ReadFlags(doc, element, USER_FLAGS, user);
    user.m_nMaxDownloadSpeed = ReadInt(doc, element, u"MAX_DOWNLOADSPEED"_s);
    user.m_nMaxUploadSpeed = ReadInt(doc, element, u"MAX_UPLOADSPEED"_s);
    user.m_nDiskSpaceMax = ReadNumber(doc, element, u"DISKSPACE_MAX"_s);
    user.m_nDiskSpaceUsed = ReadNumber(doc, element, u"DISKSPACE_CURRENT"_s);
    const QString typeFilter = doc.GetElementValue(element, u"TYPE_FILTER"_s);
    if (!typeFilter.isEmpty())
        user.m_strTypeFilter = typeFilter;
    user.m_strFullName = doc.GetElementValue(element, u"FULLNAME"_s);
    user.m_strNotes = doc.GetElementValue(element, u"NOTES"_s);

    // The folder walk moves the element's child cursor, which the lookups
    // above share, so it comes last.
    for (CXmlElement* child = doc.GetFirstChild(element); child; child = doc.GetNextChild(element)) {
        if (child->m_strName.compare(u"FOLDER", Qt::CaseInsensitive) == 0)
            user.m_DirectoryArray.append(ReadFolder(doc, child));
    }
    return user;
}

void WriteFolder(CXmlDocument& doc, CXmlElement* userElement, const CDirectory& dir)
{
    CXmlElement* element = doc.AddElement(userElement, u"FOLDER"_s);
    doc.SetElement(element, u"PATH"_s, dir.m_strDir);
    doc.SetElement(element, u"ALIAS"_s, dir.m_strAlias);
    WriteFlags(doc, element, FOLDER_FLAGS, dir);
}

void WriteUser(CXmlDocument& doc, const CUser& user)
{
    CXmlElement* element = doc.AddElement(&doc.m_RootElement, u"USER"_s);
    doc.SetElement(element, u"NAME"_s, user.m_strName);
    doc.SetElement(element, u"PASSWORD"_s, user.GetPasswordHash());
    WriteFlags(doc, element, USER_FLAGS, user);
    doc.SetElement(element, u"MAX_DOWNLOADSPEED"_s, QString::number(user.m_nMaxDownloadSpeed));
    doc.SetElement(element, u"MAX_UPLOADSPEED"_s, QString::number(user.m_nMaxUploadSpeed));
    doc.SetElement(element, u"DISKSPACE_MAX"_s, QString::number(user.m_nDiskSpaceMax));
    doc.SetElement(element, u"DISKSPACE_CURRENT"_s, QString::number(user.m_nDiskSpaceUsed));
    doc.SetElement(element, u"TYPE_FILTER"_s, user.m_strTypeFilter);
    doc.SetElement(element, u"FULLNAME"_s, user.m_strFullName);
    doc.SetElement(element, u"NOTES"_s, user.m_strNotes);
    for (const CDirectory& dir : user.m_DirectoryArray)
        WriteFolder(doc, element, dir);
}

} // namespace

bool ReadUsersFile(const QString& path, QList<CUser>& users)
{
    return ReadUsersFileChecked(path, users) != UsersFileRead::Unreadable;
}

UsersFileRead ReadUsersFileChecked(const QString& path, QList<CUser>& users)
{
    CXmlDocument doc;
    if (!doc.Load(path))
        return UsersFileRead::Unreadable;
    // A file cut short (a crash while an older version wrote it in place, a
    // damaged disk) would give half an account, perhaps one that lost its
    // password and so opens with any. The parser is left inside an element
    // whose end tag never came; such a file counts as holding no accounts.
    if (doc.m_pCurrentElement != &doc.m_RootElement)
        return UsersFileRead::CutShort;
    CXmlElement* root = &doc.m_RootElement;
    for (CXmlElement* child = doc.GetFirstChild(root); child; child = doc.GetNextChild(root)) {
        if (child->m_strName.compare(u"USER", Qt::CaseInsensitive) == 0)
            users.append(ReadUser(doc, child));
    }
    // A missing file leaves the root without a name; so does one without
    // any element, which is no account file either.
    const bool bAccounts = root->m_strName.compare(ROOT_NAME, Qt::CaseInsensitive) == 0;
    return bAccounts || (root->m_strName.isEmpty() && !QFile::exists(path))
        ? UsersFileRead::Whole
        : UsersFileRead::NotAccounts;
}

bool WriteUsersFile(const QString& path, const QList<CUser>& users)
{
    CXmlDocument doc;
    doc.m_RootElement.m_strName = ROOT_NAME;
    doc.m_RootElement.m_AttributeMap.insert(u"Description"_s, ROOT_DESCRIPTION);
    for (const CUser& user : users)
        WriteUser(doc, user);
    return doc.Save(path, FileAccess::OwnerOnly);
}
