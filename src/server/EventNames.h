#pragma once

#include <QString>

// The events an operator can attach an action to. The numbers are the order
// in which the events tab lists them and writes them to events.xml; the
// names are what events.xml and FireEvent call them.
inline constexpr int EVENT_DOWNLOAD_OK = 0;
inline constexpr int EVENT_UPLOAD_OK = 1;
inline constexpr int EVENT_DOWNLOAD_FAILED = 2;
inline constexpr int EVENT_UPLOAD_FAILED = 3;
inline constexpr int EVENT_FILE_DELETED = 4;
inline constexpr int EVENT_FILE_RENAMED = 5;
inline constexpr int EVENT_DIRECTORY_CREATED = 6;
inline constexpr int EVENT_DIRECTORY_DELETED = 7;
inline constexpr int EVENT_CLIENT_CONNECTED = 8;
inline constexpr int EVENT_CLIENT_DISCONNECTED = 9;
inline constexpr int EVENT_USER_LOGGEDIN = 10;
inline constexpr int EVENT_CONNECTION_LIMIT_REACHED = 11;
inline constexpr int EVENT_CONNECTIONPERIP_LIMIT_REACHED = 12;
inline constexpr int EVENT_COUNT = 13;

// "DOWNLOAD_OK" for EVENT_DOWNLOAD_OK; empty outside 0 to EVENT_COUNT - 1.
QString EventName(int nEvent);
// The event called `name` (case ignored), or -1.
int FindEvent(const QString& name);
