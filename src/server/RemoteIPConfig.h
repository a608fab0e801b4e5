#pragma once

#include <QString>

// Where the external address is fetched from (section "RemoteIP" of the
// settings file) and how often it is refreshed.
struct CRemoteIPConfig
{
    QString strWebSite;
    QString strProxy;    // empty: no proxy
    QString strUserName; // proxy user, empty: none
    QString strPassword; // proxy password
    int nInterval = 0;   // refresh choice: 0 only at start, 1..4 the fixed periods, else minutes
};
