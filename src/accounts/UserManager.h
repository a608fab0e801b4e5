#pragma once

#include "accounts/User.h"
#include "accounts/UsersFile.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

class CAppSettings;

// What a change notification reports about the account it names.
enum AccountChange : int {
    ACCOUNT_ADDED = 0,
    ACCOUNT_DELETED = 1,
    ACCOUNT_CHANGED = 2,
};

// The account store: every account in memory, in file order, kept in
// users.xml in the data folder (GetAppDirectory) and written through after
// every change. Accounts go in and out only as copies, so callers never hold
// references into the store. Names are compared without regard to letter
// case; where two accounts match, the first wins.
//
// Safe to use from any thread: the user interface and every connection
// thread call it.
class CUserManager
{
public:
    using ChangeListener = std::function<void(const QString& name, AccountChange change)>;

    CUserManager() = default;
    virtual ~CUserManager() = default;
    CUserManager(const CUserManager&) = delete;
    CUserManager& operator=(const CUserManager&) = delete;

    // bStore: SaveToFile, else LoadFromFile.
    bool Serialize(bool bStore);
    // Replaces every account with those of the file (UsersFile.h). A missing
    // or empty file, or one cut short inside an element, gives an empty store
    // and true; a file that exists but cannot be read gives an empty store
    // and false. Passwords of older files are hashed now and written as
    // hashes at the next save.
    bool LoadFromFile();
    // Replaces every account with those of the file only when it reads whole
    // (UsersFileRead::Whole); otherwise the accounts stay as they were. For
    // reloading a running server, where a file half written by an editor
    // must not lock everybody out. No notification.
    UsersFileRead ReloadFromFile();
    // Writes the whole store; false, with the previous file intact, when it
    // cannot be written.
    bool SaveToFile();

    // Copies the account into `user`; false, with `user` untouched, when
    // there is no such account.
    bool GetUser(const QString& name, CUser& user) const;
    // Appends a copy of every account, in store order.
    void GetUserList(QList<CUser>& users) const;
    // The login test: true, with the account copied into `user`, when the
    // account exists, is enabled and `password` opens it (any password opens
    // an account without one). An unknown or disabled account costs a hash
    // check like any other, so the time taken does not tell which accounts
    // exist. The hash is checked outside the lock, so logins do not queue
    // behind each other.
    bool Authenticate(const QString& name, const QString& password, CUser& user) const;

    // True for a name an account may be given: not empty, no control
    // character, no white space at either end, so that it reads back from
    // users.xml exactly as written. Every change that creates or renames an
    // account refuses any other name.
    static bool IsValidUserName(QStringView name);

    // The changes below are written to the file before they return. A write
    // that fails is not reported: the store keeps the change in memory.

    // Replaces every account with copies of `users`, in order. No
    // notification: the caller is the one who shows the accounts. False, with
    // nothing changed, when a name the store does not hold yet is not valid.
    bool UpdateUserList(const QList<CUser>& users);
    // False when the name exists or is not valid. Otherwise appends an
    // account with the defaults of CUser, that name and password, and one
    // home folder at the DefaultHome setting with the download right only;
    // notifies ADDED.
    bool AddUser(const QString& name, const QString& password);
    // False when unknown; otherwise removes the account and notifies DELETED.
    bool DeleteUser(const QString& name);
    // False when unknown, or when it renames the account to a name that is
    // not valid or that another account has; otherwise replaces the
    // account, its name included, and notifies CHANGED.
    bool UpdateUser(const QString& name, const CUser& user);
    // Quota bookkeeping; nothing happens for an unknown name. The used space
    // never rises above m_nDiskSpaceMax (so it stays 0 without a quota) and
    // never falls below 0. Notifies CHANGED.
    void AddDiskSpaceUsed(const QString& name, qint64 nBytes);
    void SubtractDiskSpaceUsed(const QString& name, qint64 nBytes);

    // Called after each change that notifies, with the name the caller gave,
    // on the thread that made the change, after the file is written and the
    // lock released (so it may call back into the store). An empty function
    // removes the listener; nothing is called while none is set. A listener
    // removed while another thread is in the middle of a change may still
    // receive that one call.
    void SetChangeListener(ChangeListener listener);
    // Where AddUser reads the DefaultHome setting; without settings the new
    // home folder path is empty. `pSettings` must outlive the store.
    void SetSettings(const CAppSettings* pSettings);

    // The file in the data folder, looked up at each load and save so that a
    // data folder chosen after construction is honoured.
    static QString FilePath();

private:
    quint64 ChangeCount() const;
    // Reads the file and, with the lock held and no change slipped in
    // meanwhile, hands the outcome and the accounts read to `replace`.
    UsersFileRead ReadAndReplace(
        const std::function<void(UsersFileRead read, QList<CUser>& users)>& replace);
    // The index of the first account named `name`, or -1. Lock held.
    qsizetype FindUser(const QString& name) const;
    // Whether the account at `index` (-1 for a new one) may be called
    // `name`. Lock held.
    bool MayTakeName(qsizetype index, const QString& name) const;
    QString DefaultHome() const;
    // Counts a change and writes the store to `path`. Lock held.
    void CommitLocked(const QString& path);
    // Runs `change` under the lock; when it reports that it changed the
    // store, counts the change, writes the file and then, with the lock
    // released, notifies `kind` for `name`. Returns what `change` returned.
    bool Apply(const QString& name, AccountChange kind, const std::function<bool()>& change);
    // Apply for an existing account: `change` gets its index.
    bool ApplyToUser(const QString& name, AccountChange kind,
                     const std::function<void(qsizetype index)>& change);

    // Guards every member below. While it is held no other lock is taken
    // (the file path, the settings and password hashes are worked out before
    // it is taken) and no listener is called.
    mutable QMutex m_Lock;
    QList<CUser> m_UserArray;
    ChangeListener m_ChangeListener;
    const CAppSettings* m_pSettings = nullptr;
    // Counts the changes, so that a load can tell whether one slipped in
    // while it read the file.
    quint64 m_nChangeCount = 0;
};
