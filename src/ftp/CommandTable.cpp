/*
 * Maps FTP command words to rows of one constant table, whose row numbers serve as command codes
 * across the interpreter. While compiling, the words are also packed into 64-bit numbers, and two
 * assertions stop the build if a row is out of place or a word is too long to pack. Running a
 * command uses an exact, case-sensitive search over those numbers, which answers with the
 * terminator row when nothing matches. A second search ignores case, stops early for users who are
 * not administrators and answers null instead. After start-up the table is only read, so lookups
 * need no lock.
 */
#include "ftp/CommandTable.h"

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <string>

namespace {

constexpr bool ARG = true;      // the command needs an argument
// ProcessCommand sends no 501 for these rows: an empty argument reaches the handler, which has to
// cope with it, as for LIST or PASS.
constexpr bool NO_ARG = false;
constexpr bool LOGIN = true;    // refused before login
constexpr bool ANYTIME = false;

} // namespace

// Rows stand in enum order and words in upper case, since FindCommand compares exactly. The
// terminator's flags matter too: an unknown word without an argument gets no 501, and before login
// it is answered with 530 like a known one.
constexpr CommandEntry commandList[COMMAND_COUNT + 1] = {
    {CMD_ABOR, "ABOR", NO_ARG, LOGIN, "Abort transfer: ABOR"},
    {CMD_APPE, "APPE", ARG, LOGIN, "Append file to existing file: APPE filename"},
    {CMD_BYE, "BYE", NO_ARG, ANYTIME, "Logout or break the connection: BYE"},
    {CMD_CDUP, "CDUP", NO_ARG, LOGIN, "Change to parent directory: CDUP"},
    {CMD_CWD, "CWD", ARG, LOGIN, "Change working directory: CWD [directoryname]"},
    {CMD_DELE, "DELE", ARG, LOGIN, "Delete file: DELE filename"},
    {CMD_HELP, "HELP", NO_ARG, LOGIN, "Show help: HELP [command]"},
    {CMD_LIST, "LIST", NO_ARG, LOGIN, "Get directory listing: LIST [pathname]"},
    {CMD_MKD, "MKD", ARG, LOGIN, "Make directory: MKD pathname"},
    {CMD_NLST, "NLST", NO_ARG, LOGIN, "List filenames only: NLST [pathname]"},
    {CMD_NOOP, "NOOP", NO_ARG, LOGIN, "Do nothing: NOOP"},
    {CMD_PASS, "PASS", NO_ARG, ANYTIME, "Supply a user password: PASS password"},
    {CMD_PASV, "PASV", NO_ARG, LOGIN, "Set server in passive mode: PASV"},
    {CMD_PASW, "P@SW", NO_ARG, LOGIN, "Set server in passive mode: P@SW"},
    {CMD_PORT, "PORT", ARG, LOGIN, "Specify the client port number: PORT a0,a1,a2,a3,a4,a5"},
    {CMD_PWD, "PWD", NO_ARG, LOGIN, "Get current directory: PWD"},
    {CMD_QUIT, "QUIT", NO_ARG, ANYTIME, "Logout or break the connection: QUIT"},
    {CMD_REST, "REST", ARG, LOGIN, "Set restart transfer marker: REST marker"},
    {CMD_RETR, "RETR", ARG, LOGIN, "Get file: RETR filename"},
    {CMD_RMD, "RMD", ARG, LOGIN, "Remove directory: RMD pathname"},
    {CMD_RNFR, "RNFR", ARG, LOGIN, "Specify old path name of file to be renamed: RNFR filename"},
    {CMD_RNTO, "RNTO", ARG, LOGIN, "Specify new path name of file to be renamed: RNTO filename"},
    {CMD_SIZE, "SIZE", ARG, LOGIN, "Get filesize: SIZE filename"},
    {CMD_STOR, "STOR", ARG, LOGIN, "Store file: STOR filename"},
    {CMD_SYST, "SYST", NO_ARG, LOGIN, "Get operating system type: SYST"},
    {CMD_TYPE, "TYPE", ARG, LOGIN, "Set filetype: TYPE [A | I]"},
    {CMD_USER, "USER", ARG, ANYTIME, "Supply a username: USER username"},
    {CMD_XCWD, "XCWD", ARG, LOGIN, "Change working directory: XCWD [directoryname]"},
    {CMD_XMKD, "XMKD", ARG, LOGIN, "Make directory: XMKD pathname"},
    {CMD_XPWD, "XPWD", NO_ARG, LOGIN, "Get current directory: XPWD"},
    {CMD_XRMD, "XRMD", ARG, LOGIN, "Remove directory: XRMD pathname"},
    {CMD_XCRC, "XCRC", ARG, LOGIN, "Calculate checksum: XCRC filename"},
    {CMD_MSG, "MSG", ARG, LOGIN, "Send message to server console: SITE MSG message"},
    {CMD_MDTM, "MDTM", ARG, LOGIN, "Get modification date/time of a file: MDTM pathname"},
    {CMD_FEAT, "FEAT", NO_ARG, LOGIN, "List feature extensions: FEAT"},
    {CMD_PSWD, "PSWD", ARG, LOGIN, "Change user password"},
    {CMD_LISTUSER, "LISTUSER", NO_ARG, LOGIN, "Show all user names: SITE LISTUSER"},
    {CMD_ADDUSER, "ADDUSER", ARG, LOGIN, "Add user: SITE ADDUSER username password"},
    {CMD_DELUSER, "DELUSER", ARG, LOGIN, "Delete user: SITE DELUSER username"},
    {CMD_DESCUSER, "DESCUSER", ARG, LOGIN, "Describe user: SITE DESCUSER username"},
    {CMD_SETATTR, "SETATTR", ARG, LOGIN, "Set user attributes: SITE SETATTR username attrName attrValue"},
    {CMD_LISTPATH, "LISTPATH", ARG, LOGIN, "Show all virtual directories of a user: SITE LISTPATH username"},
    {CMD_ADDPATH, "ADDPATH", ARG, LOGIN, "Add virtual directory to user: SITE ADDPATH username pathname alias"},
    {CMD_DELPATH, "DELPATH", ARG, LOGIN, "Delete virtual directory from user: SITE DELPATH username alias"},
    {CMD_LISTIP, "LISTIP", NO_ARG, LOGIN, "Show all IP addresses in IP filter: SITE LISTIP"},
    {CMD_ADDIP, "ADDIP", ARG, LOGIN, "Add IP address to IP filter: SITE ADDIP ipaddress"},
    {CMD_DELIP, "DELIP", ARG, LOGIN, "Remove IP address from IP filter: SITE DELIP ipaddress"},
    {CMD_WHO, "WHO", NO_ARG, LOGIN, "Show all connected users: SITE WHO"},
    {CMD_KICK, "KICK", ARG, LOGIN, "Close connection: SITE KICK username"},
    {CMD_SITEHELP, "SITEHELP", NO_ARG, LOGIN, "Show SITE help: SITE HELP [command]"},
    {CMD_CLNT, "CLNT", ARG, LOGIN, "Notify Client Type: CLNT [client type]"},
    {CMD_UTF8, "UTF8", ARG, LOGIN, "Enable UTF8 Filename: OPTS UTF8 [ON | OFF]"},
    {CMD_UNKNOWN, "", NO_ARG, LOGIN, ""},
};

namespace {

// The terminator is checked as well, hence <=. ProcessCommand indexes this table by code and
// CommandWord its strings, so a misplaced row would run or name another command.
constexpr bool CodesMatchPositions()
{
    for (int i = 0; i <= COMMAND_COUNT; ++i) {
        if (commandList[i].nCode != i)
            return false;
    }
    return true;
}
static_assert(CodesMatchPositions(), "every table entry's code is its position");

// Every command word is at most eight ASCII letters: as a number, one byte
// per letter, an exact search over the table compares one number per row.
constexpr int kMaxWordLength = 8;

// The first letter takes the lowest byte: "PWD" (0x50, 0x57, 0x44) becomes 0x445750. Unused high
// bytes stay 0, so words of different length cannot be equal.
constexpr quint64 PackedName(const char* pName)
{
    quint64 nPacked = 0;
    for (int i = 0; pName[i] != '\0'; ++i)
        nPacked |= quint64(quint8(pName[i])) << (8 * i);
    return nPacked;
}

// Index i here is row i of commandList. The terminator is left out, because its empty name would
// pack to 0, the value PackedWord keeps for "no such word".
constexpr std::array<quint64, COMMAND_COUNT> kPackedNames = [] {
    std::array<quint64, COMMAND_COUNT> packed{};
    for (int i = 0; i < COMMAND_COUNT; ++i)
        packed[i] = PackedName(commandList[i].lpszName);
    return packed;
}();

constexpr bool NamesFitPacking()
{
    for (int i = 0; i < COMMAND_COUNT; ++i) {
        if (std::char_traits<char>::length(commandList[i].lpszName) > kMaxWordLength)
            return false;
    }
    return true;
}
static_assert(NamesFitPacking(), "every command word packs into one number");

// The word packed like the names; 0, which no name packs to, for a word
// that cannot be one (empty, too long, a NUL or a character beyond ASCII).
quint64 PackedWord(QStringView word)
{
    // The length is tested before packing because a ninth character would be shifted by 64 bits,
    // which is undefined for a 64-bit number.
    if (word.isEmpty() || word.size() > kMaxWordLength)
        return 0;
    quint64 nPacked = 0;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t unit = word[i].unicode();
        // A trailing NUL would add nothing, so "PWD" plus NUL would match PWD. A unit above 0xFF
        // would spill into the next letter's byte: U+5750, U+0001, "D" would also give 0x445750.
        if (unit == 0 || unit > 0x7F)
            return 0;
        nPacked |= quint64(unit) << (8 * i);
    }
    return nPacked;
}

} // namespace

const CommandEntry& FindCommand(QStringView word)
{
    const quint64 nPacked = PackedWord(word);
    // Lower case does not match here: "pwd" packs to 0x647770. ParseCommandLine therefore searches
    // again with the upper-cased word when the first search finds nothing.
    if (nPacked != 0) {
        for (int i = 0; i < COMMAND_COUNT; ++i) {
            if (kPackedNames[i] == nPacked)
                return commandList[i];
        }
    }
    return commandList[CMD_UNKNOWN];
}

const QString& CommandWord(const CommandEntry& entry)
{
    // Made once, then only read (and shared by copy) by every thread.
    static const std::array<QString, COMMAND_COUNT + 1> words = [] {
        std::array<QString, COMMAND_COUNT + 1> made;
        // The terminator gets its empty string too, so an entry returned for an unknown word is
        // still a valid index below.
        for (int i = 0; i <= COMMAND_COUNT; ++i)
            made[i] = QString::fromLatin1(commandList[i].lpszName);
        return made;
    }();
    return words[entry.nCode];
}

const CommandEntry* FindVisibleCommand(QStringView word, bool bAdministrator)
{
    // Codes start at 0, so other users search rows 0 to 35, ABOR to PSWD. The cut is by position:
    // SITEHELP, CLNT and UTF8 stand after it and are found for administrators only.
    const int nCount = bAdministrator ? COMMAND_COUNT : FIRST_ADMIN_COMMAND;
    for (int i = 0; i < nCount; ++i) {
        if (word.compare(QLatin1StringView(commandList[i].lpszName), Qt::CaseInsensitive) == 0)
            return &commandList[i];
    }
    // An empty word ends here as well, since the terminator's empty name is not among the rows
    // searched.
    return nullptr;
}
