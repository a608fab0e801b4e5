#pragma once

// Numbers of the notifications between connection threads and the server,
// counted from WM_USER as the message table has always numbered them.

inline constexpr int WM_USER = 0x0400;

// Connection thread -> server.
inline constexpr int WM_THREADSTART = WM_USER + 200;     // waits for the server
inline constexpr int WM_THREADCLOSE = WM_USER + 201;     // waits for the server
inline constexpr int WM_THREADMSG = WM_USER + 202;       // type + value, optional text
inline constexpr int WM_USERSTATUS = WM_USER + 204;      // thread id + status text
inline constexpr int WM_INCOMINGMESSAGE = WM_USER + 207; // thread id + SITE MSG text
inline constexpr int WM_USERCONNECTED = WM_USER + 210;   // thread id
inline constexpr int WM_USERLOGGEDIN = WM_USER + 211;    // "address*user"

// Connection thread -> itself: delete the data connection outside its own
// notification.
inline constexpr int WM_DESTROYDATACONNECTION = WM_USER + 205;

// Types of WM_THREADMSG; the value travels with the type.
inline constexpr int THREADMSG_SENT = 0;      // value: bytes sent, at most 65535
inline constexpr int THREADMSG_RECEIVED = 1;  // value: bytes received, at most 65535
inline constexpr int THREADMSG_FILEEVENT = 2; // value: file event code; text "user*address*path"
inline constexpr int THREADMSG_EXCEPTION = 3; // value: thread id; text: fault report
inline constexpr int THREADMSG_TRACE = 4;     // value: trace level; text: line with "%" doubled

// The largest byte count one THREADMSG_SENT / THREADMSG_RECEIVED carries.
inline constexpr int THREADMSG_MAX_BYTES = 65535;

// File event codes (THREADMSG_FILEEVENT); each is also the name of its event.
inline constexpr int DOWNLOAD_OK = 2;
inline constexpr int UPLOAD_OK = 3;
inline constexpr int DOWNLOAD_FAILED = 4;
inline constexpr int UPLOAD_FAILED = 5;
inline constexpr int FILE_DELETED = 6;
inline constexpr int FILE_RENAMED = 7;
inline constexpr int DIRECTORY_CREATED = 8;
inline constexpr int DIRECTORY_DELETED = 9;

// Counter indexes for CFTPServer::GetCounter/SetCounter and
// CFTPEventSink::OnCounterChanged.
inline constexpr int COUNTER_TOTAL_CONNECTIONS = 0;
inline constexpr int COUNTER_CURRENT_CONNECTIONS = 1;
inline constexpr int COUNTER_FILES_DOWNLOADED = 2;
inline constexpr int COUNTER_FILES_UPLOADED = 3;
inline constexpr int COUNTER_FAILED_DOWNLOADS = 4;
inline constexpr int COUNTER_FAILED_UPLOADS = 5;
inline constexpr int COUNTER_MAX_CONNECTIONS = 6;
inline constexpr int COUNTER_COUNT = 7;
