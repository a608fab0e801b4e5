#pragma once

#include <QString>

// The address the server address dialog shows, and whether other machines
// on the Internet could reach the server at it.
struct CheckedAddress
{
    QString strAddress;
    bool bPrivate = false; // empty, loopback or a private network's address
};

// True for the setting "由外部伺服器取得" (any case): the address is what
// the external-address page says.
bool IsExternalAddressSetting(const QString& strSetting);

// Turns any other passive address setting into the address it stands for:
// "default" (any case) or an empty text means this host's first public
// address, or 127.0.0.1 without one; anything else is taken as written.
CheckedAddress CheckServerAddress(const QString& strSetting);
// The address as it stands, with whether it is private (an empty one is).
CheckedAddress ClassifyAddress(const QString& strAddress);
