#pragma once

#include <QString>

// Reply texts shared by the SITE administration commands (and SITE PSWD).

// "200 SITE command successful."
QString SiteSuccessReply();

// A reply of several lines sent as one text: "200-" with the heading, CR LF,
// the body (each of its lines already ending in CR LF, stored data sent as
// it is) and the success line.
QString SiteListReply(const QString& strHeading, const QString& strBody);

// 533 for an account name the store does not know.
QString UnknownUserReply(const QString& strName);

// 550 for a folder that does not exist or a virtual directory alias that is
// not there.
QString DirectoryNotFoundReply(const QString& strFolder);

// 501 for a new password that is empty: over FTP no account may be opened to
// any password.
QString EmptyPasswordReply();

// 501 for an account name or IP filter entry the store would not keep as
// written (see CUserManager::IsValidUserName, IsValidIPEntry).
QString InvalidUserNameReply(const QString& strName);
QString InvalidIPEntryReply(const QString& strEntry);
