#pragma once

#include <QString>

// The reversible, keyless form in which older users.xml files kept
// passwords. It only hides a password from a casual glance: anyone who knows
// the steps can undo them. Passwords are now stored as one-way hashes
// (PasswordHash.h); this form is kept so that old files still load.
//
// A password is converted to bytes in the ANSI code page (CodePage.h),
// Base64-encoded, the characters at odd positions are moved in front of
// those at even positions, and each character is shifted by the length of
// the text plus its position (modulo 65536). The stored form therefore has a
// length that is a multiple of 4 and holds mostly characters above 127.
//
// Neither direction reports errors: a damaged stored form deciphers to a
// different password. No state; safe to use from any thread.
class CEncryption
{
public:
    CEncryption() = default;
    virtual ~CEncryption() = default;

    QString EncryptPassword(const QString& password) const;
    QString DecryptPassword(const QString& stored) const;
};
