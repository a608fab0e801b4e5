#pragma once

#include "accounts/User.h"
#include "foundation/AsyncSocket.h"
#include "ftp/CommandTable.h"
#include "ftp/ReceiveBuffer.h"
#include "ftp/SessionStatus.h"

#include <QString>

#include <array>

class CConnectThread;
class CFTPServer;

// The FTP command interpreter of one client connection. It reads command
// lines, decodes and parses them, runs them through the command table, sends
// every reply and keeps the session state the commands share.
//
// Threads: created, used and destroyed on its connection thread only; the
// whole session state below belongs to that thread. The two transfer figures
// may be read from the main thread.
//
// The connection ends by a quit request to the own thread: after QUIT or BYE,
// when the peer closes, when a reply cannot be sent, after a read error or an
// oversized line, and after a failure while running a command.
class CControlSocket : public CAsyncSocket
{
public:
    explicit CControlSocket(CConnectThread* pThread);

    // Takes over the accepted descriptor; urgent bytes stay in the stream,
    // so an ABOR sent as urgent data is read as a line like any other.
    bool Attach(int nSocket);
    // Whether OPTS UTF8 may switch the session to UTF-8 (set before the
    // greeting).
    void SetEnableUtf8(bool bEnable) { m_bEnableUtf8 = bEnable; }

    // Sends one reply: the text as given (no formatting), CR LF added,
    // encoded in UTF-8 or the ANSI code page as the session says. False, with
    // the connection ending, when the peer is gone or the send fails.
    bool SendResponse(const QString& strText);

    // Progress of a running download in percent, -1 when none runs; speed of
    // the data connection in KB/s. Any thread.
    int GetTransferPercent() const { return -1; }
    int GetTransferSpeed() const { return 0; }

protected:
    void OnReceive(int nErrorCode) override;
    void OnClose(int nErrorCode) override;

private:
    using CommandHandler = void (CControlSocket::*)(const QString& strArgument);
    // One handler per command table row, the terminator's included.
    static const std::array<CommandHandler, COMMAND_COUNT + 1> s_CommandHandlers;

    CFTPServer& Server() const;
    void PostTraceLine(const QString& strText, int nLevel) const;
    // Closes the socket and asks the thread to end.
    void CloseAndQuit();
    bool IsConnectionDead();
    void ReceiveBlock();
    void ProcessReceivedLines();
    void ProcessCommand(const QString& strLine);
    void ReportBytesSent(qsizetype nBytes) const;

    // Commands (SessionCommands.cpp).
    void DoNotImplemented(const QString& strArgument);
    void DoNoop(const QString& strArgument);
    void DoQuit(const QString& strArgument);
    void DoHelp(const QString& strArgument);
    void DoSiteHelp(const QString& strArgument);
    void DoUser(const QString& strArgument);
    void DoPass(const QString& strArgument);
    void DoType(const QString& strArgument);
    void DoSyst(const QString& strArgument);
    void DoUtf8(const QString& strArgument);
    void DoClnt(const QString& strArgument);
    void DoPswd(const QString& strArgument);
    bool OldPasswordMatches(const QString& strPassword) const;

    CConnectThread* const m_pThread;
    QString m_strUser;              // the name given with USER
    bool m_bEnableUtf8 = false;     // OPTS UTF8 allowed
    bool m_bUtf8 = false;           // the session talks UTF-8
    QString m_strLastCommand;       // the line being run, for error traces
    int m_nStatus = STATUS_LOGIN;
    CReceiveBuffer m_ReceiveBuffer;
    QString m_strCurrentDir;        // current virtual directory, "/" after login
    CUser m_User;                   // the account as it was at login
};
