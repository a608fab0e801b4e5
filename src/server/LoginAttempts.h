#pragma once

#include <QList>
#include <QString>

// Failed logins per client address since the server started, in order of
// each address's first failure. Not locked itself: CFTPServer keeps it under
// its data lock.
class CLoginAttempts
{
public:
    struct CLoginAttempt
    {
        QString m_strIPAddress;
        int m_nAttempts = 0;
    };

    // Counts one failure of `address` (compared without case). Returns true
    // when the address has now reached `limit`; its record is then dropped.
    // An address's first failure only starts its record and never reaches
    // the limit, so limits 1 and 2 both block at the second failure.
    bool CountFailure(const QString& address, int limit);
    void Clear() { m_Attempts.clear(); }
    const QList<CLoginAttempt>& Records() const { return m_Attempts; }

private:
    QList<CLoginAttempt> m_Attempts;
};
