#pragma once

#include "accounts/User.h"

#include <QList>
#include <QString>

// The file format of the account store, users.xml: root USER_ACCOUNTS with
// the attribute Description, one USER element per account in store order,
// each with its fields and one FOLDER element per folder.

// Appends the accounts of the file at `path` to `users`, in file order. A
// missing file, or one cut short inside an element, adds nothing and returns
// true; false only when the file exists but cannot be read. Passwords kept in the older forms (enciphered,
// or plain with encrypted="0") are hashed on the way in, which takes a few
// milliseconds each.
bool ReadUsersFile(const QString& path, QList<CUser>& users);

// How a reading of users.xml went, for a reload that must keep the accounts
// it has unless the file is plainly a whole account file.
enum class UsersFileRead
{
    Whole,       // read to its end; a missing file counts, with no accounts
    Unreadable,  // exists but cannot be read
    CutShort,    // ends inside an element: nothing is read from it
    NotAccounts  // has content but no USER_ACCOUNTS root (read as ReadUsersFile does)
};

// ReadUsersFile, telling how the reading went.
UsersFileRead ReadUsersFileChecked(const QString& path, QList<CUser>& users);

// Replaces the file atomically, readable by its owner only; false, with the
// old file intact, on failure.
bool WriteUsersFile(const QString& path, const QList<CUser>& users);
