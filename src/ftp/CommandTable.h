#pragma once

#include <QString>
#include <QStringView>

// Codes of the FTP command table. The order is part of the protocol: HELP
// lists the words in this order, and CMD_LISTUSER separates the commands
// every user sees from those only administrators see.
enum FtpCommandCode : int
{
    CMD_ABOR, CMD_APPE, CMD_BYE, CMD_CDUP, CMD_CWD, CMD_DELE, CMD_HELP, CMD_LIST,
    CMD_MKD, CMD_NLST, CMD_NOOP, CMD_PASS, CMD_PASV, CMD_PASW, CMD_PORT, CMD_PWD,
    CMD_QUIT, CMD_REST, CMD_RETR, CMD_RMD, CMD_RNFR, CMD_RNTO, CMD_SIZE, CMD_STOR,
    CMD_SYST, CMD_TYPE, CMD_USER, CMD_XCWD, CMD_XMKD, CMD_XPWD, CMD_XRMD, CMD_XCRC,
    CMD_MSG, CMD_MDTM, CMD_FEAT, CMD_PSWD,
    CMD_LISTUSER, CMD_ADDUSER, CMD_DELUSER, CMD_DESCUSER, CMD_SETATTR, CMD_LISTPATH,
    CMD_ADDPATH, CMD_DELPATH, CMD_LISTIP, CMD_ADDIP, CMD_DELIP, CMD_WHO, CMD_KICK,
    CMD_SITEHELP, CMD_CLNT, CMD_UTF8,
    CMD_UNKNOWN // the terminator: no command has this code
};

inline constexpr int COMMAND_COUNT = CMD_UNKNOWN;
// First and last of the SITE administration commands (administrators only).
inline constexpr int FIRST_ADMIN_COMMAND = CMD_LISTUSER;
inline constexpr int LAST_ADMIN_COMMAND = CMD_KICK;

struct CommandEntry
{
    int nCode;            // equal to the entry's position
    const char* lpszName; // the command word, upper case
    bool bHasArguments;   // the command needs a non-empty argument
    bool bNeedsLogin;     // refused before login
    const char* lpszHelp;
};

// The 52 commands followed by the terminator (code CMD_UNKNOWN, empty name).
extern const CommandEntry commandList[COMMAND_COUNT + 1];

// The entry whose word equals `word` exactly (the caller has upper-cased it);
// the terminator when there is none.
const CommandEntry& FindCommand(QStringView word);

// The entry's command word as a string that every session shares: a
// command line's word that is the entry's costs no copy of its own.
const QString& CommandWord(const CommandEntry& entry);

// The entry among the visible ones whose word equals `word` without regard to
// case; null when the user may not see such a command.
const CommandEntry* FindVisibleCommand(QStringView word, bool bAdministrator);
