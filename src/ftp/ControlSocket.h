#pragma once

#include "accounts/User.h"
#include "foundation/AsyncSocket.h"
#include "foundation/SocketNotifierPool.h"
#include "ftp/CommandTable.h"
#include "ftp/FileHash.h"
#include "ftp/MachineListing.h"
#include "ftp/ReceiveBuffer.h"
#include "ftp/SessionStatus.h"
#include "ftp/TransferFigures.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class CConnectThread;
class CDataSocket;
class CTlsChannel;
class CTlsContext;
class CFTPServer;
class CVirtualFileSystem;
struct ListingOptions;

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
    // Destroys the data connection (counting an upload against the quota)
    // and asks the thread to end.
    ~CControlSocket() override;

    // Takes over the accepted descriptor; urgent bytes stay in the stream,
    // so an ABOR sent as urgent data is read as a line like any other.
    bool Attach(int nSocket);
    // Whether OPTS UTF8 may switch the session to UTF-8 (set before the
    // greeting).
    void SetEnableUtf8(bool bEnable) { m_bEnableUtf8 = bEnable; }
    // Whether the session runs the commands and replies of the extensions
    // (ExtensionCommands.cpp); set before the greeting.
    void SetEnableExtensions(bool bEnable) { m_bExtensions = bEnable; }
    // The TLS context of this session (nothing: AUTH, PBSZ, PROT and CCC
    // stay unknown words); set before the greeting. An implicit-TLS session
    // keeps the context its handshake used.
    void SetTlsContext(std::shared_ptr<const CTlsContext> pContext);
    // Implicit TLS: the handshake starts before the greeting, which the
    // thread sends once it is done. False when there is no context.
    bool StartImplicitTls(std::shared_ptr<const CTlsContext> pContext);

    // Sends one reply: the text as given (no formatting) made safe by
    // SafeReplyText, CR LF added, encoded in UTF-8 or the ANSI code page as
    // the session says. False, with the connection ending, when the peer is
    // gone or the send fails.
    bool SendResponse(const QString& strReply);

    // Progress of a running download in percent, -1 when none runs; speed of
    // the data connection in KB/s. Any thread.
    int GetTransferPercent() const;
    int GetTransferSpeed() const;

    // Data connections (TransferCommands.cpp), on the connection's thread.
    // Deletes the data connection and forgets PORT, PASV and REST; the
    // thread runs it for WM_DESTROYDATACONNECTION.
    void DestroyDataConnection();
    // The data connection's transfer is over and the connection must go, but
    // not inside its own notification. A command that ended it, or during
    // whose wait it ended, deletes it on returning, before the next command
    // line runs (most small downloads end inside RETR); otherwise the
    // thread's queue does (WM_DESTROYDATACONNECTION).
    void EndDataConnection();
    // What the data connection reads and changes of the session.
    CConnectThread* GetThread() const { return m_pThread; }
    int GetStatus() const { return m_nStatus; }
    void SetStatus(int nStatus) { m_nStatus = nStatus; }
    // The family of the session's data connections: the client's own, so an
    // IPv4 client that came through the dual-stack listener gets IPv4 ones.
    CAsyncSocket::Family DataFamily() const;

protected:
    void OnReceive(int nErrorCode) override;
    void OnSend(int nErrorCode) override;
    void OnClose(int nErrorCode) override;

private:
    using CommandHandler = void (CControlSocket::*)(const QString& strArgument);
    // One handler per command table row, the terminator's included.
    static const std::array<CommandHandler, COMMAND_COUNT + 1> s_CommandHandlers;

    CFTPServer& Server() const;
    void PostTraceLine(const QString& strText, int nLevel) const;
    // A trace line of text that needs no escape (printable ASCII).
    void PostPlainTraceLine(QStringView text, int nLevel) const;
    // Closes the socket and asks the thread to end.
    void CloseAndQuit();
    bool IsConnectionDead();
    bool EncodePlainReply(const QString& strReply, QByteArray& bytes) const;
    // A reply made safe, with CR LF, in the session's character set.
    QByteArray EncodeReply(const QString& strText) const;
    void ReceiveBlock();
    // A read of the connection, through TLS while it is on; a TLS failure
    // is traced and ends the connection.
    qint64 ReadConnection(char* pBuffer, qint64 nSize);
    QString OverflowTraceText(QByteArrayView bytes) const;
    void ProcessReceivedLines();
    // A decoded line; an empty one is skipped.
    void RunLine(const QString& strLine);
    void RunCommand(const QString& strLine);
    void ProcessCommand(const QString& strLine);

    // A command that waits keeps the thread's events flowing (a transfer
    // waiting for its data connection, XCRC between blocks of the file).
    // Meanwhile only ABOR, QUIT and BYE are run, taken from among the lines
    // that arrive during the wait; every other line keeps its place and runs
    // after the command, so commands never run inside each other. ABOR ends
    // the wait, and the waiting command then answers nothing more.
    enum class CommandWait { None, DataConnection, Checksum };
    void BeginWait(CommandWait eWait);
    void EndWait() { m_eWait = CommandWait::None; }
    void RunLinesThatCannotWait();
    bool CannotWait(const QByteArray& line) const;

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

    // SITE administration, SITE MSG, FEAT and XCRC (SiteCommands.cpp). Each
    // administration row runs DoSiteCommand with its own code, which refuses
    // users without the administrator right.
    template <int nCode> void DoAdminCommand(const QString& strArgument) { DoSiteCommand(nCode, strArgument); }
    void DoSiteCommand(int nCode, const QString& strArgument);
    void DoMsg(const QString& strArgument);
    void DoFeat(const QString& strArgument);
    void DoXcrc(const QString& strArgument);
    // The CRC-32 of the file; nothing when ABOR or the end of the session
    // stopped it.
    std::optional<quint32> ComputeChecksum(const QString& strLocalPath);

    // The extensions (ExtensionCommands.cpp; MFMT beside MDTM in
    // FileInfoCommands.cpp; MLSD and MLST below the listings): MODE, STRU,
    // ALLO, EPSV, EPRT, MFMT, HASH, OPTS HASH, MLSD, MLST and OPTS MLST.
    // Words outside the command table, run only while the extensions are on
    // (EPSV and EPRT always for an IPv6 session), so that otherwise they stay
    // unknown and HELP stays as it is. False when the word is none of them or
    // may not run.
    bool RunExtensionCommand(const QString& strCommand, const QString& strArgument);
    void DoMode(const QString& strArgument);
    void DoStru(const QString& strArgument);
    void DoAllo(const QString& strArgument);
    void DoEpsv(const QString& strArgument);
    void DoEprt(const QString& strArgument);
    void DoMfmt(const QString& strArgument);
    void DoHash(const QString& strArgument);
    void DoOpts(const QString& strArgument);
    // After EPSV ALL every other way to a data connection is refused; true,
    // with the reply sent, when that applies.
    bool RefusedAfterEpsvAll();
    // The client reached us over IPv6 (TransferCommands.cpp).
    bool IsIPv6Session() const;
    // RFC 2428's 522 reply naming the session's own family.
    QString UnsupportedFamilyReply() const;
    // The digest of the file in hexadecimal; nothing when it cannot be read
    // or ABOR or the end of the session stopped it.
    std::optional<QByteArray> ComputeDigest(const QString& strLocalPath);
    // Runs `read` as a checksum wait, handing it the check to make between
    // blocks of the file (SiteCommands.cpp).
    template <class Read> auto ReadInChecksumWait(Read read);

    // TLS of the control connection and its commands (TlsCommands.cpp):
    // AUTH, PBSZ, PROT and CCC, known only while the session has a context.
    enum class TlsState { Off, Handshaking, On, Clearing };
    bool RunTlsCommand(const QString& strCommand, const QString& strArgument);
    void DoAuth(const QString& strArgument);
    void DoPbsz(const QString& strArgument);
    void DoProt(const QString& strArgument);
    void DoCcc(const QString& strArgument);
    void BeginTlsHandshake();
    // Goes on with the handshake or the CCC shutdown when the socket is
    // ready again.
    void ContinueTls();
    void ContinueHandshake();
    void ContinueClearing();
    void EndTlsWithFailure(const QString& strWhat);
    // Asks for the notification the channel waits for.
    void WaitForTlsSocket();
    // Require: USER and PASS need a protected control connection; a
    // listing or transfer needs PROT P. True, with the refusal sent.
    bool RefusedUnprotectedLogin();
    bool RefusedUnprotectedData();
    // A new data connection, protected when PROT P is in force.
    std::unique_ptr<CDataSocket> NewDataSocket();

    // Paths and file commands (FileCommands.cpp, FileInfoCommands.cpp):
    // PWD, CWD, CDUP, MKD, RMD, DELE, RNFR, RNTO, SIZE, MDTM and REST.
    // The session's view of the disk, made from the account copy and the
    // current directory.
    CVirtualFileSystem FileSystem() const;
    // The virtual path of a local path that a check has accepted.
    QString VirtualPathOf(const QString& strLocalPath) const;
    // CheckFileAccess for a command that reads or removes a file: false,
    // with "550 File not found." or "550 Permission denied." sent, unless
    // the file may be used; pResolvedPath as CheckFileAccess takes it.
    bool CheckFileOrReply(const QString& strPath, int nRight, QString& strLocalPath,
                          QString* pResolvedPath = nullptr);
    void DoPwd(const QString& strArgument);
    void DoCwd(const QString& strArgument);
    void DoCdup(const QString& strArgument);
    void ChangeDirectory(const QString& strPath);
    void DoMkd(const QString& strArgument);
    void DoRmd(const QString& strArgument);
    void DoDele(const QString& strArgument);
    void DoRnfr(const QString& strArgument);
    void DoRnto(const QString& strArgument);
    void DoSize(const QString& strArgument);
    void DoMdtm(const QString& strArgument);
    // MDTM's and MFMT's times: local time, or UTC with the extensions on.
    std::optional<QDateTime> ParseSessionTime(const QString& strTimeValue) const;
    QString SessionTimeText(const QDateTime& time) const;
    // False, with the failure's reply sent, when the time cannot be set.
    bool SetModificationTimeOrReply(const QString& strLocalPath, const QDateTime& time);
    void DoRest(const QString& strArgument);

    // Listings (ListCommands.cpp): LIST and NLST.
    void DoList(const QString& strArgument);
    void DoNlst(const QString& strArgument);
    void SendDirectoryListing(const QString& strArgument, bool bNamesOnly);
    // How this session lists, for a LIST or NLST argument with its options.
    ListingOptions SessionListingOptions(const QString& strArgument, bool bNamesOnly) const;
    // The listing text of the argument (options removed); false, with the
    // reply sent, when the path cannot be listed.
    bool BuildDirectoryListing(const QString& strArgument, const ListingOptions& options, QByteArray& text);
    // Sends a listing built in advance over a new data connection.
    void SendListingText(const QByteArray& text);

    // MLSD and MLST of RFC 3659 with the extensions (MachineListCommands.cpp);
    // OPTS MLST chooses the facts they show.
    void DoMlsd(const QString& strArgument);
    void DoMlst(const QString& strArgument);
    void DoOptsMlst(const QString& strFacts);
    ListingOptions MachineListingOptions() const;

    CConnectThread* const m_pThread;
    QString m_strUser;              // the name given with USER
    bool m_bEnableUtf8 = false;     // OPTS UTF8 allowed
    bool m_bUtf8 = false;           // the session talks UTF-8
    bool m_bExtensions = false;     // EnableExtensions at the greeting
    bool m_bEpsvAll = false;        // EPSV ALL was sent
    HashAlgorithm m_eHashAlgorithm = HashAlgorithm::Sha256; // chosen by OPTS HASH
    MlstFacts m_MlstFacts = ALL_MLST_FACTS; // chosen by OPTS MLST
    QString m_strLastCommand;       // the line being run, for error traces
    int m_nStatus = STATUS_LOGIN;
    bool m_bStackToRelease = false; // a password check has run since the last read
    const QString m_strTracePrefix; // "[thread id] ": the thread has its id before it makes this socket
    // What one read of the connection got. Of fixed size: a byte array
    // resized to it took twice that, in every idle session.
    std::array<char, CReceiveBuffer::MAX_WAITING_BYTES> m_ReadBlock;
    CReceiveBuffer m_ReceiveBuffer;
    QByteArray m_ReplyBytes;        // the last short plain reply's, reused for the next one
    QString m_strCurrentDir;        // current virtual directory, "/" after login
    CUser m_User;                   // the account as it was at login

    // File commands: the rename source and the restart offset.
    bool m_bRenameFile = false;     // the rename source is a file, not a folder
    QString m_strRenameFrom;        // local path of the rename source; kept after RNTO
    qint64 m_nRestartOffset = 0;    // as REST gave it, negative included; the next transfer reads it

    // Data connections and transfers (TransferCommands.cpp): PORT, PASV,
    // P@SW, RETR, STOR, APPE and ABOR.
    // Opens the connection that PORT or PASV prepared and waits for it (the
    // thread's events keep flowing meanwhile); false when that failed, with
    // the reply sent.
    bool CreateDataConnection();
    bool ConnectActiveDataSocket();
    void DeleteDataSocket();
    // PASV and PORT carry IPv4 addresses only: true, with the reply sent,
    // for an IPv6 session, which has EPSV and EPRT instead.
    bool RefusedOnIPv6Session();
    void DoPort(const QString& strArgument);
    // PORT's and EPRT's address: false, with nothing kept, when it may not
    // be used.
    bool UseActiveAddress(const QString& strAddress, int nPort);
    void DoPasv(const QString& strArgument);
    // PASV's and EPSV's listening socket; its port, or nothing with the
    // failure's reply sent.
    std::optional<quint16> ListenPassive();
    void DoRetr(const QString& strArgument);
    void DoStor(const QString& strArgument);
    void DoAppe(const QString& strArgument);
    void StartUploadCommand(const QString& strArgument, bool bAppend);
    // Sends the 150 reply, sets the transfer status and makes the data
    // connection; on failure the session is idle again and the data
    // connection gone.
    bool OpenTransferConnection(const QString& strOpeningReply, int nStatus);
    void DoAbor(const QString& strArgument);
    QString TransferPathText(const QString& strLocalPath) const;

    // This end's address of the control connection, asked once (PASV).
    QString LocalAddress();

    QString m_strLocalAddress;      // empty until LocalAddress asks
    mutable std::optional<bool> m_bIPv6Session; // until IsIPv6Session asks
    bool m_bPassiveMode = false;    // PASV was the last of PORT and PASV
    int m_nDataPort = -1;           // from PORT; -1 for none
    QString m_strDataAddress;       // from PORT; empty for none
    CSocketNotifierPool m_DataNotifiers; // this thread's; handed from one data connection to the next
    std::unique_ptr<CDataSocket> m_pDataSocket;
    bool m_bRunningCommand = false;      // a command line is being run
    CommandWait m_eWait = CommandWait::None; // ... and waits, dispatching events
    bool m_bWaitAborted = false;         // ABOR came during the wait
    qsizetype m_nWaitLinesFrom = 0;      // where the lines that arrive during the wait begin
    bool m_bDataConnectionEnded = false; // EndDataConnection during the command
    bool m_bDestroyMayBePosted = false;  // WM_DESTROYDATACONNECTION posted since the last look
    // Written by the data connection on this thread, read by the main thread.
    CTransferFigures m_TransferFigures;

    // TLS (TlsCommands.cpp), all on this thread.
    std::shared_ptr<const CTlsContext> m_pTlsContext; // the session's, shared read-only
    std::unique_ptr<CTlsChannel> m_pTls;  // while the control connection is protected
    TlsState m_eTls = TlsState::Off;
    bool m_bImplicitTls = false;          // greeted only after the handshake
    bool m_bPbszSent = false;             // PBSZ since the last AUTH
    bool m_bProtectData = false;          // PROT P
    QByteArray m_TlsSessionToken;         // ties data connections to this session
};
