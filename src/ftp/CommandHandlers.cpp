// Which member runs each row of the command table. Rows without a handler of
// their own, and the terminator that unknown words reach, answer that the
// command is not implemented.
#include "ftp/ControlSocket.h"

// Indexed by command code, which the static_assert in CommandTable.cpp ties to the row's position
// in commandList. The extra slot is CMD_UNKNOWN, the entry FindCommand returns for a word without
// a row. The lambda runs once to build the constant array, and since each assignment names its
// index, their order does not matter.
const std::array<CControlSocket::CommandHandler, COMMAND_COUNT + 1> CControlSocket::s_CommandHandlers = [] {
    std::array<CommandHandler, COMMAND_COUNT + 1> handlers{};
    // Has to come before the assignments, which it would otherwise overwrite. A new code without a
    // line below then gets this answer instead of a null member pointer.
    handlers.fill(&CControlSocket::DoNotImplemented);
    handlers[CMD_BYE] = &CControlSocket::DoQuit;
    handlers[CMD_QUIT] = &CControlSocket::DoQuit;
    handlers[CMD_NOOP] = &CControlSocket::DoNoop;
    handlers[CMD_HELP] = &CControlSocket::DoHelp;
    // Reached by "SITE HELP", which ParseCommandLine rewrites to the single word SITEHELP, so that
    // plain HELP keeps its own handler.
    handlers[CMD_SITEHELP] = &CControlSocket::DoSiteHelp;
    handlers[CMD_USER] = &CControlSocket::DoUser;
    handlers[CMD_PASS] = &CControlSocket::DoPass;
    handlers[CMD_TYPE] = &CControlSocket::DoType;
    handlers[CMD_SYST] = &CControlSocket::DoSyst;
    // "OPTS UTF8 ON" arrives here as the command UTF8 with the argument "ON".
    handlers[CMD_UTF8] = &CControlSocket::DoUtf8;
    handlers[CMD_CLNT] = &CControlSocket::DoClnt;
    handlers[CMD_PSWD] = &CControlSocket::DoPswd;
    // SITE administration, MSG, FEAT and XCRC.
    handlers[CMD_MSG] = &CControlSocket::DoMsg;
    handlers[CMD_FEAT] = &CControlSocket::DoFeat;
    handlers[CMD_XCRC] = &CControlSocket::DoXcrc;
    // The template argument fixes the command code at compile time, because a handler called
    // through this table is not told which row it came from. Index and template argument must
    // therefore name the same code in each of these lines; a mismatch would still compile and run
    // a different command.
    handlers[CMD_LISTUSER] = &CControlSocket::DoAdminCommand<CMD_LISTUSER>;
    handlers[CMD_ADDUSER] = &CControlSocket::DoAdminCommand<CMD_ADDUSER>;
    handlers[CMD_DELUSER] = &CControlSocket::DoAdminCommand<CMD_DELUSER>;
    handlers[CMD_DESCUSER] = &CControlSocket::DoAdminCommand<CMD_DESCUSER>;
    handlers[CMD_SETATTR] = &CControlSocket::DoAdminCommand<CMD_SETATTR>;
    handlers[CMD_LISTPATH] = &CControlSocket::DoAdminCommand<CMD_LISTPATH>;
    handlers[CMD_ADDPATH] = &CControlSocket::DoAdminCommand<CMD_ADDPATH>;
    handlers[CMD_DELPATH] = &CControlSocket::DoAdminCommand<CMD_DELPATH>;
    handlers[CMD_LISTIP] = &CControlSocket::DoAdminCommand<CMD_LISTIP>;
    handlers[CMD_ADDIP] = &CControlSocket::DoAdminCommand<CMD_ADDIP>;
    handlers[CMD_DELIP] = &CControlSocket::DoAdminCommand<CMD_DELIP>;
    handlers[CMD_WHO] = &CControlSocket::DoAdminCommand<CMD_WHO>;
    handlers[CMD_KICK] = &CControlSocket::DoAdminCommand<CMD_KICK>;
    // Paths and file commands.
    handlers[CMD_PWD] = &CControlSocket::DoPwd;
    handlers[CMD_XPWD] = &CControlSocket::DoPwd;
    handlers[CMD_CWD] = &CControlSocket::DoCwd;
    handlers[CMD_XCWD] = &CControlSocket::DoCwd;
    handlers[CMD_CDUP] = &CControlSocket::DoCdup;
    handlers[CMD_MKD] = &CControlSocket::DoMkd;
    handlers[CMD_XMKD] = &CControlSocket::DoMkd;
    handlers[CMD_RMD] = &CControlSocket::DoRmd;
    handlers[CMD_XRMD] = &CControlSocket::DoRmd;
    handlers[CMD_DELE] = &CControlSocket::DoDele;
    handlers[CMD_RNFR] = &CControlSocket::DoRnfr;
    handlers[CMD_RNTO] = &CControlSocket::DoRnto;
    handlers[CMD_SIZE] = &CControlSocket::DoSize;
    handlers[CMD_MDTM] = &CControlSocket::DoMdtm;
    handlers[CMD_REST] = &CControlSocket::DoRest;
    handlers[CMD_LIST] = &CControlSocket::DoList;
    handlers[CMD_NLST] = &CControlSocket::DoNlst;
    // Data connections and transfers.
    handlers[CMD_PORT] = &CControlSocket::DoPort;
    handlers[CMD_PASV] = &CControlSocket::DoPasv;
    handlers[CMD_PASW] = &CControlSocket::DoPasv;
    handlers[CMD_RETR] = &CControlSocket::DoRetr;
    handlers[CMD_STOR] = &CControlSocket::DoStor;
    handlers[CMD_APPE] = &CControlSocket::DoAppe;
    // ParseCommandLine has already reduced a word that merely ends in ABOR, such as one with
    // Telnet bytes in front, to this command.
    handlers[CMD_ABOR] = &CControlSocket::DoAbor;
    return handlers;
}();
