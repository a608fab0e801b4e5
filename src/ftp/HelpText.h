#pragma once

#include <QString>

// Replies of HELP and SITE HELP. An administrator sees the SITE
// administration commands as well; CLNT, UTF8 and SITEHELP are never listed.

// "HELP" without an argument: the list of command words, one per line.
QString HelpListReply(bool bAdministrator);

// "SITE HELP" without an argument: MSG and, for administrators, the SITE
// administration words.
QString SiteHelpListReply(bool bAdministrator);

// "HELP word" and "SITE HELP word": the help text of one command the user may
// see, or the 501 refusal.
QString HelpCommandReply(const QString& strWord, bool bAdministrator);
