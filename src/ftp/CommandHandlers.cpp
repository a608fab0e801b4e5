// Which member runs each row of the command table. Rows without a handler of
// their own, and the terminator that unknown words reach, answer that the
// command is not implemented.
#include "ftp/ControlSocket.h"

const std::array<CControlSocket::CommandHandler, COMMAND_COUNT + 1> CControlSocket::s_CommandHandlers = [] {
    std::array<CommandHandler, COMMAND_COUNT + 1> handlers{};
    handlers.fill(&CControlSocket::DoNotImplemented);
    handlers[CMD_BYE] = &CControlSocket::DoQuit;
    handlers[CMD_QUIT] = &CControlSocket::DoQuit;
    handlers[CMD_NOOP] = &CControlSocket::DoNoop;
    handlers[CMD_HELP] = &CControlSocket::DoHelp;
    handlers[CMD_SITEHELP] = &CControlSocket::DoSiteHelp;
    handlers[CMD_USER] = &CControlSocket::DoUser;
    handlers[CMD_PASS] = &CControlSocket::DoPass;
    handlers[CMD_TYPE] = &CControlSocket::DoType;
    handlers[CMD_SYST] = &CControlSocket::DoSyst;
    handlers[CMD_UTF8] = &CControlSocket::DoUtf8;
    handlers[CMD_CLNT] = &CControlSocket::DoClnt;
    handlers[CMD_PSWD] = &CControlSocket::DoPswd;
    return handlers;
}();
