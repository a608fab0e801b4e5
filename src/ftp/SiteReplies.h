#pragma once

#include <QString>

// Reply texts shared by the SITE administration commands.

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
