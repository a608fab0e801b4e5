/*
 * Finds an address by linear search and counts its failures; with a limit of 3, the third failure
 * returns true and the fourth starts a new record at 1.
 */
#include "server/LoginAttempts.h"

bool CLoginAttempts::CountFailure(const QString& address, int limit)
{
    for (qsizetype i = 0; i < m_Attempts.size(); ++i) {
        CLoginAttempt& attempt = m_Attempts[i];
        if (attempt.m_strIPAddress.compare(address, Qt::CaseInsensitive) != 0)
            continue;
        if (++attempt.m_nAttempts < limit)
            return false;
        m_Attempts.removeAt(i);
        return true;
    }
    m_Attempts.append({address, 1});
    return false;
}
