#pragma once

#include <QString>
#include <functional>

// The address the server address dialog shows, and whether other machines
// on the Internet could reach the server at it.
struct CheckedAddress
{
    QString strAddress;
    bool bPrivate = false; // empty, loopback or a private network's address
};

// Turns the passive address setting into the address it stands for:
// "default" (any case) or an empty text means this host's first public
// address, or 127.0.0.1 without one; "由外部伺服器取得" (any case) means what
// `fetchExternal` finds now; anything else is taken as written.
CheckedAddress CheckServerAddress(const QString& strSetting,
                                  const std::function<QString()>& fetchExternal);
