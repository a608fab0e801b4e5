/*
 * Sets and tests an account's password through its stored hash, where an empty hash means that the
 * account has no password.
 */
#include "accounts/User.h"

#include "accounts/PasswordHash.h"

bool CUser::SetPassword(const QString& password)
{
    if (password.isEmpty()) {
        m_strPasswordHash.clear();
        return true;
    }
    m_strPasswordHash = HashPassword(password);
    return m_strPasswordHash != QStringView(LOCKED_PASSWORD_HASH);
}

bool CUser::CheckPassword(const QString& password) const
{
    return CheckPasswordHash(m_strPasswordHash, password);
}

bool CUser::CheckPasswordHash(const QString& hash, const QString& password)
{
    // The empty hash is tested first because VerifyPassword would refuse it.
    return hash.isEmpty() || VerifyPassword(password, hash);
}
