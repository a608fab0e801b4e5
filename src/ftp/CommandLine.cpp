#include "ftp/CommandLine.h"

#include "foundation/CodePage.h"
#include "ftp/SiteArguments.h"

#include <QLatin1StringView>

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct WordSplit
{
    QString strWord;
    QString strRest;
    qsizetype nRestStart; // where the rest begins in the text
};

// The part before the first space and everything after it; without a space
// the whole text is the word.
WordSplit SplitAtFirstSpace(const QString& text)
{
    const qsizetype space = text.indexOf(u' ');
    if (space < 0)
        return {text, QString(), text.size()};
    return {text.left(space), text.mid(space + 1), space + 1};
}

// The word at the start of the line in upper case.
QString UpperCaseWord(const QString& line, QStringView word)
{
    return word.size() == line.size() ? line.toUpper() : word.toString().toUpper();
}

// The command becomes the argument's first word, the argument the rest.
void TakeFirstWordAsCommand(CommandLine& command)
{
    const WordSplit split = SplitAtFirstSpace(command.strArgument);
    command.strCommand = split.strWord.toUpper();
    command.strArgument = split.strRest;
    command.nArgumentStart += split.nRestStart;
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
    TakeFirstWordAsCommand(command);
    if (command.strCommand == "HELP"_L1)
        command.strCommand = u"SITEHELP"_s;
}

// "OPTS UTF8 ON" runs UTF8 with argument "ON"; an OPTS line without a value
// stays an OPTS command, and so do OPTS HASH and OPTS MLST, whose words are
// taken by commands of their own. The whole argument is upper-cased;
// splitting it first keeps the argument's place in the line.
void RewriteOpts(CommandLine& command)
{
    if (command.strCommand != "OPTS"_L1)
        return;
    if (!command.strArgument.contains(u' ') || command.strArgument.startsWith("HASH "_L1, Qt::CaseInsensitive)
        || command.strArgument.startsWith("MLST "_L1, Qt::CaseInsensitive)) {
        command.strArgument = command.strArgument.toUpper();
        return;
    }
    TakeFirstWordAsCommand(command);
    command.strArgument = command.strArgument.toUpper();
}

// Where the passwords of the command begin in the line, -1 when it carries
// none. Words are counted in the argument's own text, which OPTS has not
// upper-cased, split at spaces as the SITE commands split them.
qsizetype SecretStart(const QString& line, const CommandLine& command)
{
    if (command.nCode == CMD_PASS || command.nCode == CMD_PSWD)
        return command.nArgumentStart;
    qsizetype nWord = -1;
    if (command.nCode == CMD_ADDUSER)
        nWord = 1;
    else if (command.nCode == CMD_SETATTR && SiteWords(command.strArgument, 2)[1].toUpper() == "PASSWORD"_L1)
        nWord = 2;
    if (nWord < 0)
        return -1;
    const qsizetype start = SiteWordStart(QStringView(line).sliced(command.nArgumentStart), nWord);
    return start < 0 ? -1 : command.nArgumentStart + start;
}

} // namespace

bool IsPathCommandLine(QByteArrayView line)
{
    static constexpr std::array<const char*, 24> pathCommands = {
        "APPE", "DELE", "CWD", "LIST", "MKD", "NLST", "PWD", "RETR", "RMD", "RNFR", "RNTO", "SIZE",
        "SITE", "MDTM", "STOR", "XCWD", "XMKD", "XPWD", "XRMD", "XCRC", "MFMT", "HASH", "MLSD", "MLST"};
    const qsizetype space = line.indexOf(' ');
    const QByteArrayView word = space < 0 ? line : line.first(space);
    for (const char* name : pathCommands) {
        if (word.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString DecodeCommandLine(QByteArrayView line, bool bUtf8Session)
{
    if (bUtf8Session && IsPathCommandLine(line))
        return FromUtf8String(line);
    return FromAnsiString(line);
}

QString CommandTraceText(const QString& line, const std::optional<CommandLine>& command,
                         bool bMaskPassword)
{
    if (!bMaskPassword || !command)
        return line;
    const qsizetype secret = SecretStart(line, *command);
    if (secret < 0)
        return line;
    const QString stars(line.size() - secret, u'*');
    const qsizetype firstSpace = line.indexOf(u' ');
    const bool bPlainPass = command->nCode == CMD_PASS
        && command->nArgumentStart == (firstSpace < 0 ? line.size() : firstSpace + 1);
    return bPlainPass ? u"PASS "_s + stars : line.left(secret) + stars;
}

std::optional<CommandLine> ParseCommandLine(const QString& line)
{
    const qsizetype space = line.indexOf(u' ');
    const QStringView word = QStringView(line).first(space < 0 ? line.size() : space);
    // Clients send the table's words as they are: such a word shares the
    // table's string instead of a copy of its own, and no rule rewrites it
    // (SITE and OPTS are no rows, and the only row that ends in ABOR is ABOR).
    const CommandEntry& entry = FindCommand(word);
    const bool bTableWord = entry.nCode != CMD_UNKNOWN;
    CommandLine command{bTableWord ? CommandWord(entry) : UpperCaseWord(line, word),
                        space < 0 ? QString() : line.sliced(space + 1), space < 0 ? line.size() : space + 1,
                        entry.nCode};
    if (command.strCommand.isEmpty())
        return std::nullopt;
    if (bTableWord)
        return command;
    RewriteAbor(command);
    RewriteSite(command);
    RewriteOpts(command);
    command.nCode = FindCommand(command.strCommand).nCode;
    return command;
}
