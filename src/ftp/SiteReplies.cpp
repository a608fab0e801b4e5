/*
 * Builds the reply texts and sends nothing; none ends in a line break, and the success line also
 * closes a list.
 */
#include "ftp/SiteReplies.h"

using namespace Qt::StringLiterals;

QString SiteSuccessReply()
{
    return u"200 SITE command successful."_s;
}

QString SiteListReply(const QString& strHeading, const QString& strBody)
{
    // The closing line must keep the code 200, since FTP clients read on until the opening code
    // returns followed by a space.
    return u"200-"_s + strHeading + u"\r\n"_s + strBody + SiteSuccessReply();
}

QString UnknownUserReply(const QString& strName)
{
    // A name holding "%1" appears as typed, because arg runs once.
    return u"533 User \"%1\" does not exist."_s.arg(strName);
}

QString DirectoryNotFoundReply(const QString& strFolder)
{
    return u"550 \"%1\": Directory not found."_s.arg(strFolder);
}

QString EmptyPasswordReply()
{
    return u"501 A password must not be empty."_s;
}

QString InvalidUserNameReply(const QString& strName)
{
    return u"501 Invalid user name \"%1\": it must not be empty, begin or end with white space, "
           "or hold control characters."_s.arg(strName);
}

QString InvalidIPEntryReply(const QString& strEntry)
{
    return u"501 Invalid IP filter entry \"%1\": it must not begin or end with white space, "
           "or hold control characters."_s.arg(strEntry);
}
