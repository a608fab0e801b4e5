/*
 * Holds the accounts in memory and keeps users.xml in step with them, with one lock guarding the
 * list, the change count, the listener and the settings pointer. Changes to a single account run
 * through Apply, which alters the list and writes the file under the lock, then calls the listener
 * once the lock is released. UpdateUserList replaces the whole list and commits it without calling
 * the listener. Both loads share ReadAndReplace, which reads without the lock and starts again if
 * the change count moved meanwhile. Lookups hand out copies.
 */
#include "accounts/UserManager.h"

#include "accounts/PasswordHash.h"
#include "accounts/UsersFile.h"
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "foundation/StringHelpers.h"

#include <QMutexLocker>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

bool CUserManager::Serialize(bool bStore)
{
    return bStore ? SaveToFile() : LoadFromFile();
}

bool CUserManager::LoadFromFile()
{
    // An unreadable file empties the list here; with any other outcome the accounts that were read
    // replace it.
    const UsersFileRead read = ReadAndReplace([this](UsersFileRead outcome, QList<CUser>& users) {
        m_UserArray = outcome == UsersFileRead::Unreadable ? QList<CUser>() : std::move(users);
    });
    return read != UsersFileRead::Unreadable;
}

UsersFileRead CUserManager::ReloadFromFile()
{
    // Unlike LoadFromFile, this keeps the accounts in memory unless the file was read whole.
    return ReadAndReplace([this](UsersFileRead outcome, QList<CUser>& users) {
        if (outcome == UsersFileRead::Whole)
            m_UserArray = std::move(users);
    });
}

UsersFileRead CUserManager::ReadAndReplace(
    const std::function<void(UsersFileRead read, QList<CUser>& users)>& replace)
{
    // Reading hashes the passwords of older files and converts code pages,
    // so it runs without the lock. A change that lands meanwhile has already
    // been written to the file; reading again picks it up.
    const QString path = FilePath();
    for (;;) {
        // The count must be taken before the file is opened. If it is 7 here and 8 after the read,
        // the accounts read may predate that change and are thrown away.
        const quint64 changesBefore = ChangeCount();
        QList<CUser> users;
        const UsersFileRead read = ReadUsersFileChecked(path, users);
        const QMutexLocker locker(&m_Lock);
        if (m_nChangeCount != changesBefore)
            continue;
        // The callback runs with the lock held, so that no change can slip in between the
        // comparison and the replacement.
        replace(read, users);
        return read;
    }
}

bool CUserManager::SaveToFile()
{
    const QString path = FilePath();
    const QMutexLocker locker(&m_Lock);
    return WriteUsersFile(path, m_UserArray);
}

bool CUserManager::GetUser(const QString& name, CUser& user) const
{
    const QMutexLocker locker(&m_Lock);
    const qsizetype index = FindUser(name);
    if (index < 0)
        return false;
    user = m_UserArray[index];
    return true;
}

void CUserManager::GetUserList(QList<CUser>& users) const
{
    const QMutexLocker locker(&m_Lock);
    // Appends, so accounts already in the caller's list stay in front.
    users.append(m_UserArray);
}

bool CUserManager::Authenticate(const QString& name, const QString& password, CUser& user) const
{
    // Working on a copy lets the slow password check run without holding the lock.
    CUser account;
    if (!GetUser(name, account) || account.m_bAccountDisabled) {
        // Spends the time of a real check, so that a quick refusal does not reveal that the name
        // is unknown or disabled.
        SpendPasswordCheck(password);
        return false;
    }
    if (!account.CheckPassword(password))
        return false;
    // The caller's object is written only on success.
    user = account;
    return true;
}

bool CUserManager::IsValidUserName(QStringView name)
{
    return !name.isEmpty() && IsTrimmedSingleLine(name);
}

bool CUserManager::UpdateUserList(const QList<CUser>& users)
{
    const QString path = FilePath();
    const QMutexLocker locker(&m_Lock);
    // Names read from a hand-edited file stay as they are; new ones must be
    // valid.
    const auto isHeld = [this](const QString& name) {
        // The comparison is exact, so an invalid name that is already held passes only in its
        // present spelling.
        return std::any_of(m_UserArray.cbegin(), m_UserArray.cend(),
                           [&](const CUser& held) { return held.m_strName == name; });
    };
    // All names are checked before the list is touched, so a refusal leaves it as it was.
    for (const CUser& user : users) {
        if (!isHeld(user.m_strName) && !IsValidUserName(user.m_strName))
            return false;
    }
    m_UserArray = users;
    CommitLocked(path);
    return true;
}

bool CUserManager::AddUser(const QString& name, const QString& password)
{
    // The account is built before Apply takes the lock: DefaultHome locks for itself, and hashing
    // the password takes milliseconds.
    CDirectory home;
    home.m_strDir = DefaultHome();
    home.m_bIsHomeDir = true;
    home.m_bAllowDownload = true;
    CUser user;
    user.m_strName = name;
    user.SetPassword(password);
    user.m_DirectoryArray.append(home);

    return Apply(name, ACCOUNT_ADDED, [&] {
        // Index -1 stands for an account that has no entry yet, so the name must be valid and
        // free.
        if (!MayTakeName(-1, name))
            return false;
        m_UserArray.append(user);
        return true;
    });
}

bool CUserManager::DeleteUser(const QString& name)
{
    return ApplyToUser(name, ACCOUNT_DELETED, [this](qsizetype index) { m_UserArray.removeAt(index); });
}

bool CUserManager::UpdateUser(const QString& name, const CUser& user)
{
    // The account is looked up by its old name, and the listener is given that name too, even when
    // the update renames the account.
    return Apply(name, ACCOUNT_CHANGED, [&] {
        const qsizetype index = FindUser(name);
        if (index < 0 || !MayTakeName(index, user.m_strName))
            return false;
        m_UserArray[index] = user;
        return true;
    });
}

void CUserManager::AddDiskSpaceUsed(const QString& name, qint64 nBytes)
{
    ApplyToUser(name, ACCOUNT_CHANGED, [&](qsizetype index) {
        CUser& user = m_UserArray[index];
        qint64 used = 0;
        // The sum stops at the quota, also when it would overflow: with a maximum of 1000, 900
        // used plus 200 gives 1000.
        if (qAddOverflow(user.m_nDiskSpaceUsed, nBytes, &used) || used > user.m_nDiskSpaceMax)
            used = user.m_nDiskSpaceMax;
        user.m_nDiskSpaceUsed = used;
    });
}

void CUserManager::SubtractDiskSpaceUsed(const QString& name, qint64 nBytes)
{
    ApplyToUser(name, ACCOUNT_CHANGED, [&](qsizetype index) {
        CUser& user = m_UserArray[index];
        // Never falls below zero: 300 used minus 500 gives 0.
        user.m_nDiskSpaceUsed = std::max<qint64>(user.m_nDiskSpaceUsed - nBytes, 0);
    });
}

void CUserManager::SetChangeListener(ChangeListener listener)
{
    const QMutexLocker locker(&m_Lock);
    m_ChangeListener = std::move(listener);
}

void CUserManager::SetSettings(const CAppSettings* pSettings)
{
    const QMutexLocker locker(&m_Lock);
    // Only the pointer is kept, so the settings object must stay alive for as long as accounts may
    // be added.
    m_pSettings = pSettings;
}

QString CUserManager::FilePath()
{
    return GetAppDirectory() + u"users.xml"_s;
}

quint64 CUserManager::ChangeCount() const
{
    const QMutexLocker locker(&m_Lock);
    return m_nChangeCount;
}

qsizetype CUserManager::FindUser(const QString& name) const
{
    // Reads the list without locking, so the caller must hold m_Lock, and the index is good only
    // until the lock is released or the list changes.
    for (qsizetype i = 0; i < m_UserArray.size(); ++i) {
        if (m_UserArray[i].m_strName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// An account keeps the name it has, even one read from a hand-edited file
// that would not be valid now; a new name must be valid and free.
bool CUserManager::MayTakeName(qsizetype index, const QString& name) const
{
    if (index >= 0 && m_UserArray[index].m_strName == name)
        return true;
    const qsizetype holder = FindUser(name);
    // Letting the account itself be the holder allows a change of letter case alone, such as "ann"
    // to "Ann".
    return IsValidUserName(name) && (holder < 0 || holder == index);
}

QString CUserManager::DefaultHome() const
{
    const CAppSettings* settings = nullptr;
    {
        // The lock covers only the copy of the pointer; the setting is read after its release.
        const QMutexLocker locker(&m_Lock);
        settings = m_pSettings;
    }
    return settings ? settings->GetString(u"Settings", u"DefaultHome", QString()) : QString();
}

// Call with m_Lock held, after changing m_UserArray. Raising the count makes a load that is under
// way discard what it read.
void CUserManager::CommitLocked(const QString& path)
{
    // The file is written under the lock, so that concurrent changes reach
    // the disk in the order they reached the store.
    ++m_nChangeCount;
    WriteUsersFile(path, m_UserArray);
}

bool CUserManager::Apply(const QString& name, AccountChange kind, const std::function<bool()>& change)
{
    const QString path = FilePath();
    ChangeListener listener;
    {
        const QMutexLocker locker(&m_Lock);
        // A change that returns false must have altered nothing, because the file is then not
        // written and nobody is told.
        if (!change())
            return false;
        CommitLocked(path);
        // The copy is taken under the lock, so SetChangeListener on another thread cannot replace
        // the function during the call.
        listener = m_ChangeListener;
    }
    if (listener)
        listener(name, kind);
    return true;
}

bool CUserManager::ApplyToUser(const QString& name, AccountChange kind,
                               const std::function<void(qsizetype index)>& change)
{
    // Lookup and change share one hold of the lock, so the index cannot go stale between them. An
    // unknown name changes nothing and gives false.
    return Apply(name, kind, [&] {
        const qsizetype index = FindUser(name);
        if (index < 0)
            return false;
        change(index);
        return true;
    });
}
