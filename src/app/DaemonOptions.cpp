/*
 * Turns the command line into a CDaemonOptions in one pass from left to right, then checks the
 * combination. ParseDaemonOptions takes word after word from a CArgumentReader; at `user` it lends
 * the same reader to ParseUserCommand, which takes the subcommand and its words and leaves the
 * rest. Options of a subcommand count only after it, because they are tested against the command
 * found so far. The first error ends the pass, with its reason in `strError`.
 */
#include "app/DaemonOptions.h"

#include "app/HomeRights.h"
#include "server/AccountAttribute.h"

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

// Walks the words of the command line, one at a time.
class CArgumentReader
{
public:
    explicit CArgumentReader(const QStringList& arguments) : m_Arguments(arguments) {}

    bool AtEnd() const { return m_nNext >= m_Arguments.size(); }
    // Gives an empty string past the end, which looks the same as an empty argument; a caller that
    // must tell them apart asks AtEnd first.
    QString Next() { return AtEnd() ? QString() : m_Arguments[m_nNext++]; }
    // The value after an option; nullopt when the line ends there.
    std::optional<QString> ValueOf(const QString& option, QString& strError)
    {
        if (AtEnd()) {
            strError = u"%1 needs a value"_s.arg(option);
            return std::nullopt;
        }
        // The next word is the value even when it looks like an option: `--data-dir --port` names
        // a folder called "--port".
        return Next();
    }

private:
    // Only a reference, so the list must outlive the reader.
    const QStringList& m_Arguments;
    qsizetype m_nNext = 0;
};

bool ParsePort(const QString& text, CDaemonOptions& options, QString& strError)
{
    bool bNumber = false;
    const int nPort = text.toInt(&bNumber);
    // toInt clears bNumber for text such as "21x" or a number too large for an int; "70000"
    // converts but fails the range test.
    if (!bNumber || nPort < 1 || nPort > 65535) {
        strError = u"--port takes a number from 1 to 65535, not \"%1\""_s.arg(text);
        return false;
    }
    options.nPort = nPort;
    return true;
}

struct UserCommandShape
{
    QStringView word;
    DaemonCommand command;
    int nWords; // words after the subcommand: name, attribute, value
};

// The parser takes subcommands from this table alone, but the error text in ParseUserCommand and
// DaemonUsage name them by hand and must be changed with it.
constexpr UserCommandShape kUserCommands[] = {
    {u"add", DaemonCommand::UserAdd, 1},   {u"del", DaemonCommand::UserDelete, 1},
    {u"list", DaemonCommand::UserList, 0}, {u"passwd", DaemonCommand::UserPassword, 1},
    {u"set", DaemonCommand::UserSet, 3},
};

bool ParseUserCommand(CArgumentReader& reader, CDaemonOptions& options, QString& strError)
{
    const QString word = reader.Next();
    const auto shape =
        std::find_if(std::begin(kUserCommands), std::end(kUserCommands),
                     [&](const UserCommandShape& candidate) { return candidate.word == word; });
    if (shape == std::end(kUserCommands)) {
        // The word is empty when the line ends after `user`, so the error lists the choices
        // instead of quoting nothing.
        strError = word.isEmpty() ? u"user needs a command: add, del, list, passwd or set"_s
                                  : u"unknown user command \"%1\""_s.arg(word);
        return false;
    }
    options.command = shape->command;
    QStringList words;
    // Stops at nWords so that later words stay in the reader for the option loop: `user add bob
    // --admin` takes "bob" here and leaves `--admin`.
    while (words.size() < shape->nWords && !reader.AtEnd())
        words.append(reader.Next());
    // Only the name must be non-empty; `user set` accepts an empty value. The nWords test guards
    // words[0], which does not exist for `list`.
    if (words.size() < shape->nWords || (shape->nWords > 0 && words[0].isEmpty())) {
        strError = u"user %1: missing arguments"_s.arg(word);
        return false;
    }
    // value() gives an empty string past the end of the list, so a command with fewer words leaves
    // the other fields empty.
    options.strUserName = words.value(0);
    options.strAttribute = words.value(1);
    options.strValue = words.value(2);
    return true;
}

// The commands that give an account a password.
bool SetsPassword(DaemonCommand command)
{
    return command == DaemonCommand::UserAdd || command == DaemonCommand::UserPassword;
}

// A password comes from standard input; an account without one (which any
// password opens) only when the operator says so.
bool CheckCombination(const CDaemonOptions& options, QString& strError)
{
    // These checks need the whole line: in `--port 2121 user list` the port is read while the
    // command is still Serve, and only the later words make it wrong.
    if (options.bPasswordStdin && options.bEmptyPassword)
        strError = u"--password-stdin and --empty-password exclude each other"_s;
    else if (SetsPassword(options.command) && !options.bPasswordStdin && !options.bEmptyPassword)
        strError = u"user %1 reads the password from standard input: add --password-stdin "
                   "(or --empty-password for an account that any password opens)"_s
                       .arg(options.command == DaemonCommand::UserAdd ? u"add"_s : u"passwd"_s);
    else if (options.nPort && options.command != DaemonCommand::Serve)
        strError = u"--port applies only when the server runs"_s;
    // An empty text stands for success, so `strError` must be empty when parsing starts; a text
    // left from an earlier call would make a good line fail.
    return strError.isEmpty();
}

} // namespace

std::optional<CDaemonOptions> ParseDaemonOptions(const QStringList& arguments, QString& strError)
{
    CDaemonOptions options;
    CArgumentReader reader(arguments);
    while (!reader.AtEnd()) {
        const QString word = reader.Next();
        if (word == u"--help" || word == u"-h") {
            // Help returns at once, without looking at later words or the combination checks; a
            // mistake further left has already ended the parse.
            options.command = DaemonCommand::Help;
            return options;
        }
        if (word == u"--data-dir") {
            const auto dir = reader.ValueOf(word, strError);
            if (!dir)
                return std::nullopt;
            // A repeated option overwrites the earlier value, so the last one counts.
            options.strDataDir = *dir;
        } else if (word == u"--port") {
            const auto port = reader.ValueOf(word, strError);
            if (!port || !ParsePort(*port, options, strError))
                return std::nullopt;
        } else if (word == u"user" && options.command == DaemonCommand::Serve) {
            // Each subcommand moves the command away from Serve, so a second `user` on the line
            // ends up as an unknown argument.
            if (!ParseUserCommand(reader, options, strError))
                return std::nullopt;
        } else if (word == u"--password-stdin" && SetsPassword(options.command)) {
            // Before `user add` or `user passwd` this option is unknown, since the command does
            // not set a password yet.
            options.bPasswordStdin = true;
        } else if (word == u"--empty-password" && SetsPassword(options.command)) {
            options.bEmptyPassword = true;
        } else if (word == u"--home" && options.command == DaemonCommand::UserAdd) {
            const auto home = reader.ValueOf(word, strError);
            if (!home)
                return std::nullopt;
            options.strHome = *home;
        } else if (word == u"--rights" && options.command == DaemonCommand::UserAdd) {
            const auto rights = reader.ValueOf(word, strError);
            // The inner assignment is intended: it stores the parsed rights, and a nullopt result
            // ends the parse with the reason ParseHomeRights gave.
            if (!rights || !(options.homeRights = ParseHomeRights(*rights, strError)))
                return std::nullopt;
        } else if (word == u"--admin" && options.command == DaemonCommand::UserAdd) {
            options.bAdministrator = true;
        } else {
            strError = u"unknown argument \"%1\""_s.arg(word);
            return std::nullopt;
        }
    }
    if (!CheckCombination(options, strError))
        return std::nullopt;
    return options;
}

QString DaemonUsage()
{
    // The attribute and right names are joined in from the lists that define them, so the help
    // follows a change there; the rest is fixed text.
    return u"Usage:\n"
           u"  tarvexd [--data-dir DIR] [--port N]\n"
           u"      Runs the FTP server with the settings of DIR/Tarvex.ini until SIGTERM or "
           u"SIGINT.\n"
           u"  tarvexd [--data-dir DIR] user add NAME (--password-stdin | --empty-password) "
           u"[--home FOLDER]\n"
           u"                     [--rights WORDS | --rights all] [--admin]\n"
           u"  tarvexd [--data-dir DIR] user del NAME\n"
           u"  tarvexd [--data-dir DIR] user list\n"
           u"  tarvexd [--data-dir DIR] user passwd NAME (--password-stdin | --empty-password)\n"
           u"  tarvexd [--data-dir DIR] user set NAME ATTRIBUTE VALUE\n"
           u"      Attributes: "_s +
           AccountAttributeNames().join(u", "_s) +
           u".\n"
           u"      --password-stdin reads the password from the first line of standard input;\n"
           u"      --empty-password leaves the account without one, so any password opens it.\n"
           u"      --rights gives the home folder the rights named, separated by commas, from\n"
           u"      "_s + HomeRightWords().join(u", "_s) +
           u"; without it a new account may only download.\n"
           u"      --admin lets the account use the SITE administration commands.\n"
           u"      Attributes that switch something take 1/0, true/false, yes/no or on/off.\n"
           u"      A server running on the same data folder reloads the accounts at once.\n"
           u"  SIGHUP makes a running server read Tarvex.ini, users.xml, iplist.xml and\n"
           u"  events.xml again and reopen ftptrace.log, without ending any connection.\n"_s;
}
