#pragma once

#include "accounts/Directory.h"

#include <QList>
#include <QString>

// One account. A value type: the account store (UserManager.h) hands out
// copies and takes copies back, so a copy may travel to any thread; copying
// replaces every field, the folder list included.
//
// The password is held only as a one-way hash (PasswordHash.h): set it with
// SetPassword and test a candidate with CheckPassword. An account without a
// password accepts any password, the empty one included.
class CUser
{
public:
    QString m_strName; // unique in the store without regard to letter case
    QList<CDirectory> m_DirectoryArray; // normally exactly one is the home folder
    bool m_bAccountDisabled = false;
    bool m_bIsAdministrator = false;     // may use the SITE administration commands
    bool m_bAllowChangePassword = false; // may use SITE PSWD
    int m_nMaxDownloadSpeed = 0;         // KB/s, 0 for no limit
    int m_nMaxUploadSpeed = 0;           // KB/s, 0 for no limit
    qint64 m_nDiskSpaceMax = 0;          // bytes, 0 for no quota
    qint64 m_nDiskSpaceUsed = 0;         // bytes counted against the quota
    QString m_strTypeFilter = QStringLiteral("*.*"); // wildcard patterns separated by ";"
    QString m_strFullName;
    QString m_strNotes;

    // Replaces the password; an empty one removes it. Hashing takes a few
    // milliseconds. Returns false when the password could not be hashed (it
    // is longer than 512 UTF-8 bytes, or the system gave no randomness for
    // the salt): the account is then locked, no password opens it, until a
    // password is set again.
    bool SetPassword(const QString& password);
    // True when `password` opens the account (always, when it has none).
    // Does not look at m_bAccountDisabled.
    bool CheckPassword(const QString& password) const;
    bool HasPassword() const { return !m_strPasswordHash.isEmpty(); }
    // The same test against a stored form.
    static bool CheckPasswordHash(const QString& hash, const QString& password);

    // The stored form, as users.xml holds it: empty or a hash.
    const QString& GetPasswordHash() const { return m_strPasswordHash; }
    // Takes a stored form read from users.xml as it is.
    void SetPasswordHash(const QString& hash) { m_strPasswordHash = hash; }

    bool operator==(const CUser&) const = default;

private:
    QString m_strPasswordHash;
};
