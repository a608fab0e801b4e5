#include "ftp/CommandLine.h"

#include "foundation/CodePage.h"

#include <QLatin1StringView>

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct WordSplit
{
    QString strWord;
    QString strRest;
};

// The part before the first space and everything after it; without a space
// the whole text is the word.
WordSplit SplitAtFirstSpace(const QString& text)
{
    const qsizetype space = text.indexOf(u' ');
    if (space < 0)
        return {text, QString()};
    return {text.left(space), text.mid(space + 1)};
}

// Telnet control bytes in front of the word (an interrupt sequence sent with
// urgent data) must not hide an ABOR.
void RewriteAbor(CommandLine& command)
{
    if (command.strCommand.endsWith("ABOR"_L1))
        command.strCommand = u"ABOR"_s;
}

// "SITE WHO x" runs WHO with argument "x"; SITE HELP has a word of its own.
void RewriteSite(CommandLine& command)
{
    if (command.strCommand != "SITE"_L1)
        return;
    const WordSplit split = SplitAtFirstSpace(command.strArgument);
    command.strCommand = split.strWord.toUpper();
    command.strArgument = split.strRest;
    if (command.strCommand == "HELP"_L1)
        command.strCommand = u"SITEHELP"_s;
}

// "OPTS UTF8 ON" runs UTF8 with argument "ON"; an OPTS line without a value
// stays an OPTS command.
void RewriteOpts(CommandLine& command)
{
    if (command.strCommand != "OPTS"_L1)
        return;
    command.strArgument = command.strArgument.toUpper();
    if (!command.strArgument.contains(u' '))
        return;
    const WordSplit split = SplitAtFirstSpace(command.strArgument);
    command.strCommand = split.strWord;
    command.strArgument = split.strRest;
}

// Where the passwords of a password-carrying command begin in the raw line,
// -1 when it carries none: PSWD (old and new password), SITE ADDUSER (after
// the account name) and SITE SETATTR with the PASSWORD attribute.
qsizetype SecretArgumentStart(const QString& line)
{
    const std::optional<CommandLine> command = ParseCommandLine(line);
    if (!command)
        return -1;
    const QString& argument = command->strArgument;
    const qsizetype argumentStart = line.size() - argument.size();
    if (command->strCommand == "PSWD"_L1)
        return argumentStart;
    const WordSplit account = SplitAtFirstSpace(argument);
    const qsizetype afterAccount = argumentStart + account.strWord.size() + 1;
    if (command->strCommand == "ADDUSER"_L1)
        return account.strRest.isEmpty() ? -1 : afterAccount;
    if (command->strCommand == "SETATTR"_L1) {
        const WordSplit attribute = SplitAtFirstSpace(account.strRest);
        if (attribute.strWord.toUpper() == "PASSWORD"_L1 && !attribute.strRest.isEmpty())
            return afterAccount + attribute.strWord.size() + 1;
    }
    return -1;
}

} // namespace

bool IsPathCommandLine(const QByteArray& line)
{
    static constexpr std::array<const char*, 20> pathCommands = {
        "APPE", "DELE", "CWD", "LIST", "MKD", "NLST", "PWD", "RETR", "RMD", "RNFR",
        "RNTO", "SIZE", "SITE", "MDTM", "STOR", "XCWD", "XMKD", "XPWD", "XRMD", "XCRC"};
    const qsizetype space = line.indexOf(' ');
    const QByteArray word = (space < 0 ? line : line.left(space)).toUpper();
    for (const char* name : pathCommands) {
        if (word == name)
            return true;
    }
    return false;
}

QString DecodeCommandLine(const QByteArray& line, bool bUtf8Session)
{
    if (bUtf8Session && IsPathCommandLine(line))
        return FromUtf8String(line);
    return FromAnsiString(line);
}

QString CommandTraceText(const QString& line, bool bMaskPassword)
{
    if (!bMaskPassword)
        return line;
    const qsizetype space = line.indexOf(u' ');
    // Upper-cased as the parser does it ("paß" is PASS too).
    const QString word = QStringView(line).left(space < 0 ? line.size() : space).toString().toUpper();
    if (word == "PASS"_L1)
        return u"PASS "_s + QString(space < 0 ? 0 : line.size() - space - 1, u'*');
    // Every line is traced: only these words can lead to a password (OPTS
    // and SITE by naming a command that carries one), so only they are
    // parsed again.
    if (word != "PSWD"_L1 && word != "SITE"_L1 && word != "OPTS"_L1)
        return line;
    const qsizetype secret = SecretArgumentStart(line);
    if (secret < 0)
        return line;
    return line.left(secret) + QString(line.size() - secret, u'*');
}

std::optional<CommandLine> ParseCommandLine(const QString& line)
{
    const WordSplit split = SplitAtFirstSpace(line);
    CommandLine command{split.strWord.toUpper(), split.strRest};
    if (command.strCommand.isEmpty())
        return std::nullopt;
    RewriteAbor(command);
    RewriteSite(command);
    RewriteOpts(command);
    return command;
}
