#include "ftp/HelpText.h"

#include "ftp/CommandTable.h"

#include <QLatin1StringView>

using namespace Qt::StringLiterals;

namespace {

QString CommandWordLines(int first, int end)
{
    QString text;
    for (int code = first; code < end; ++code)
        text += QLatin1StringView(commandList[code].lpszName) + "\r\n"_L1;
    return text;
}

// The word list ends with a CR LF and the closing line begins with one; the
// empty line between them is dropped, leaving one reply of plain lines.
QString CollapseEmptyLines(QString text)
{
    while (text.contains("\r\n\r\n"_L1))
        text.replace("\r\n\r\n"_L1, "\r\n"_L1);
    return text;
}

} // namespace

QString HelpListReply(bool bAdministrator)
{
    const int end = bAdministrator ? CMD_SITEHELP : FIRST_ADMIN_COMMAND;
    return CollapseEmptyLines(u"214-The following commands are recognized:\r\n"_s
                              + CommandWordLines(0, end)
                              + u"\r\n214 HELP command successful."_s);
}

QString SiteHelpListReply(bool bAdministrator)
{
    QString words = u"MSG\r\n"_s;
    if (bAdministrator)
        words += CommandWordLines(FIRST_ADMIN_COMMAND, LAST_ADMIN_COMMAND + 1);
    return CollapseEmptyLines(u"214-The following SITE commands are recognized:\r\n"_s + words
                              + u"\r\n214 SITE HELP command successful."_s);
}

QString HelpCommandReply(const QString& strWord, bool bAdministrator)
{
    if (const CommandEntry* entry = FindVisibleCommand(strWord, bAdministrator))
        return u"214 "_s + QLatin1StringView(entry->lpszHelp);
    return u"501 Unknown command "_s + strWord;
}
