#pragma once

#include <QString>

// One-way password hashes for users.xml: yescrypt strings ("$y$...") made by
// libxcrypt. Every function is safe to call from several threads at once.

// What an account holds when its password could not be hashed: no password
// matches it, so a failure locks the account instead of opening it.
inline constexpr char16_t LOCKED_PASSWORD_HASH[] = u"*";

// A fresh hash of `password` with a random salt, or LOCKED_PASSWORD_HASH when
// libxcrypt refuses (a password longer than 512 UTF-8 bytes, no randomness
// for the salt). The password is taken up to its first NUL character.
QString HashPassword(const QString& password);

// True when `password` hashes to `hash`. The result of the hash is compared in
// constant time. Anything that is not a hash (empty text, the locked marker,
// a damaged string) matches no password, after the same work as a check.
bool VerifyPassword(const QString& password, const QString& hash);

// Runs the check of VerifyPassword against a hash that stands for no
// account (made once, at the same cost as every other), so that refusing an
// unknown or disabled account takes as long as refusing a wrong password.
void SpendPasswordCheck(const QString& password);

// True for text that HashPassword can have produced: a crypt string, which
// begins with "$", or the locked marker "*".
bool IsPasswordHash(const QString& text);
