#include "ftp/ControlSocket.h"

#include "foundation/StackRelease.h"

#include "foundation/CodePage.h"
#include "foundation/StringHelpers.h"
#include "foundation/TlsChannel.h"
#include "ftp/CommandLine.h"
#include "ftp/DataSocket.h"
#include "ftp/ReplyText.h"
#include "server/ConnectThread.h"
#include "server/FTPServer.h"
#include "server/ServerMessages.h"

#include <QLatin1StringView>
#include <QScopeGuard>
#include <QStringList>

#include <cerrno>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString strCannotReply = u"無法回應, 已中斷連線"_s;

// The most bytes of a reply that a session keeps for the next one.
constexpr qsizetype kKeptReplyBytes = 256;

// Errors of a one-byte peek that mean the peer has gone away.
bool IsConnectionLostError(int nError)
{
    return nError == EINVAL || nError == ENETRESET || nError == ECONNABORTED || nError == ECONNRESET;
}

} // namespace

CControlSocket::CControlSocket(CConnectThread* pThread)
    : m_pThread(pThread)
    , m_strTracePrefix(u"[%1] "_s.arg(pThread->GetThreadId()))
{
}

bool CControlSocket::Attach(int nSocket)
{
    // Replies are small and come in pairs (150 then 226): without NODELAY the
    // second waits for the client's delayed acknowledgement of the first,
    // about 40 ms per transfer.
    AttachAccepted(nSocket);
    return SetOobInline(true) && SetNoDelay(true);
}

CFTPServer& CControlSocket::Server() const
{
    return *m_pThread->GetServer();
}

// Client text (a received line, an echo in a reply) must not start a trace
// line of its own; a reply of several lines is traced as one line.
void CControlSocket::PostTraceLine(const QString& strText, int nLevel) const
{
    if (Server().IsTraced(nLevel))
        Server().AddTraceLine(nLevel, m_strTracePrefix, EscapeControlCharacters(strText));
}

void CControlSocket::PostPlainTraceLine(QStringView text, int nLevel) const
{
    Server().AddTraceLine(nLevel, m_strTracePrefix, text);
}

// A protected connection ends with close_notify, so that the client can
// tell the end from a cut.
void CControlSocket::CloseAndQuit()
{
    if (m_eTls == TlsState::On) {
        m_pTls->SendCloseNotify();
        m_pTls.reset();
        m_eTls = TlsState::Off;
    }
    Close();
    m_pThread->PostQuit();
}

void CControlSocket::OnClose(int /*nErrorCode*/)
{
    CloseAndQuit();
}

void CControlSocket::OnReceive(int /*nErrorCode*/)
{
    try {
        if (m_eTls == TlsState::Handshaking || m_eTls == TlsState::Clearing)
            ContinueTls();
        else
            ReceiveBlock();
    } catch (const std::exception&) {
        PostTraceLine(u"CControlSocket::OnReceive()發生錯誤"_s, 3);
    }
    // From here, near the bottom of the thread's calls, as much as possible.
    if (std::exchange(m_bStackToRelease, false))
        ReleaseStackBelowCaller();
}

void CControlSocket::ReceiveBlock()
{
    // One block for every read: a fresh one per command cost an allocation
    // large enough to make the allocator sweep its small free chunks.
    // Bytes that TLS has decrypted already are not announced by the socket
    // again: they are read on until none is left.
    do {
        const qint64 nRead = ReadConnection(m_ReadBlock.data(), m_ReceiveBuffer.NextReadSize());
        if (nRead < 0)
            return;
        if (nRead == 0) {
            CloseAndQuit();
            return;
        }
        const QByteArrayView bytes(m_ReadBlock.data(), nRead);
        if (!m_ReceiveBuffer.Append(bytes)) {
            PostTraceLine(u"緩衝區溢位，無效指令:"_s + OverflowTraceText(bytes) + u"..."_s, 3);
            m_pThread->PostQuit();
            return;
        }
        m_pThread->AddBytesReceived(nRead);
        ProcessReceivedLines();
    } while (m_eTls == TlsState::On && m_pTls->HasPendingBytes() && IsOpen() && !m_pThread->IsEnding());
}

qint64 CControlSocket::ReadConnection(char* pBuffer, qint64 nSize)
{
    if (m_eTls != TlsState::On) {
        const qint64 nRead = Receive(pBuffer, nSize);
        if (nRead < 0 && !IsWouldBlockError(GetLastError())) {
            PostTraceLine(QString::asprintf("OnReceive error: %d", GetLastError()), 3);
            m_pThread->PostQuit();
        }
        return nRead;
    }
    const qint64 nRead = m_pTls->Read(pBuffer, nSize);
    if (nRead < 0 && m_pTls->WaitingFor() == CTlsChannel::Wait::None)
        EndTlsWithFailure(u"控制連線"_s);
    else if (nRead < 0)
        WaitForTlsSocket();
    return nRead;
}

// The refused bytes are masked like the lines they belong to: the first
// piece goes on with the line that waits unfinished in the buffer (a
// password of more than a buffer's length), the others are lines of their
// own. Masking keeps the length of a line, so the piece is cut back out.
QString CControlSocket::OverflowTraceText(QByteArrayView bytes) const
{
    QString text = FromAnsiString(bytes);
    if (!Server().GetMaskPassword())
        return text;
    QStringList pieces = text.split(u"\r\n"_s);
    QString strStart = FromAnsiString(m_ReceiveBuffer.UnfinishedLine());
    for (QString& piece : pieces) {
        const QString strLine = strStart + piece;
        piece = CommandTraceText(strLine, ParseCommandLine(strLine), true).mid(strStart.size());
        strStart.clear();
    }
    return pieces.join(u"\r\n"_s);
}

// Runs every complete line waiting in the buffer, in arrival order. Lines
// read while a command waits stay in the buffer, except those that cannot
// wait, and this loop goes on with them once the command is done.
void CControlSocket::ProcessReceivedLines()
{
    if (m_bRunningCommand) {
        RunLinesThatCannotWait();
        return;
    }
    // A finished transfer's data connection goes before the next command,
    // which may already want a new one. The queue is searched only when
    // such a message may wait: most transfers end inside their command.
    if (std::exchange(m_bDestroyMayBePosted, false)
        && m_pThread->RemovePendingMessages(WM_DESTROYDATACONNECTION) > 0)
        DestroyDataConnection();
    while (const std::optional<QByteArrayView> line = m_ReceiveBuffer.FirstLine()) {
        // Out of the buffer before it runs: a command that waits reads on.
        const QString strLine = DecodeCommandLine(*line, m_bUtf8);
        m_ReceiveBuffer.DropLine(*line);
        // Ended from outside (an address blocked after failed logins, a kick,
        // a stop) while still open: the lines sent after that point are not
        // run, so pipelined password guesses stop at the block.
        if (IsOpen() && m_pThread->IsEnding())
            break;
        RunLine(strLine);
    }
}

void CControlSocket::RunLine(const QString& strLine)
{
    if (strLine.isEmpty())
        return;
    m_strLastCommand = strLine;
    try {
        RunCommand(m_strLastCommand);
    } catch (const std::exception&) {
        const QString strTraced =
            CommandTraceText(m_strLastCommand, ParseCommandLine(m_strLastCommand), Server().GetMaskPassword());
        PostTraceLine(u"處理指令: %1 發生錯誤"_s.arg(strTraced), 3);
        CloseAndQuit();
    }
}

// Only lines that arrive during the wait are looked at: a QUIT that a client
// sent right behind a transfer command is meant for after the transfer.
void CControlSocket::BeginWait(CommandWait eWait)
{
    m_eWait = eWait;
    m_bWaitAborted = false;
    m_nWaitLinesFrom = m_ReceiveBuffer.CompleteLinesSize();
}

// Every read during the wait looks at all the wait's lines again: there are
// at most a buffer's worth. Once ABOR has ended the wait, further lines run
// after the command like any other.
void CControlSocket::RunLinesThatCannotWait()
{
    const auto cannotWait = [this](const QByteArray& line) { return CannotWait(line); };
    while (!m_bWaitAborted && !m_pThread->IsEnding()) {
        const std::optional<QByteArray> line = m_ReceiveBuffer.TakeFirstLineWhere(cannotWait, m_nWaitLinesFrom);
        if (!line)
            return;
        RunLine(DecodeCommandLine(*line, m_bUtf8));
    }
}

bool CControlSocket::CannotWait(const QByteArray& line) const
{
    const std::optional<CommandLine> command = ParseCommandLine(DecodeCommandLine(line, m_bUtf8));
    if (!command)
        return false;
    const int nCode = command->nCode;
    return nCode == CMD_ABOR || nCode == CMD_QUIT || nCode == CMD_BYE;
}

// A data connection that the command ended goes before the next line runs:
// left to the queue it would go after the whole batch, and take along the
// one a pipelined PASV had opened meanwhile.
void CControlSocket::RunCommand(const QString& strLine)
{
    if (m_bRunningCommand) { // ABOR or QUIT during another command's wait
        ProcessCommand(strLine);
        return;
    }
    m_bRunningCommand = true;
    const auto done = qScopeGuard([this] { m_bRunningCommand = false; });
    ProcessCommand(strLine);
    if (std::exchange(m_bDataConnectionEnded, false))
        DestroyDataConnection();
    else if (m_pDataSocket)
        m_pDataSocket->ArmNotifiers(); // the transfer goes on in this thread's events
}

void CControlSocket::EndDataConnection()
{
    if (m_bRunningCommand) {
        m_bDataConnectionEnded = true;
        return;
    }
    m_pThread->PostThreadMessage(WM_DESTROYDATACONNECTION);
    m_bDestroyMayBePosted = true;
}

void CControlSocket::ProcessCommand(const QString& strLine)
{
    const std::optional<CommandLine> command = ParseCommandLine(strLine);
    PostTraceLine(CommandTraceText(strLine, command, Server().GetMaskPassword()), 1);
    if (!command)
        return;
    const CommandEntry& entry = commandList[command->nCode];
    if (entry.bHasArguments && command->strArgument.isEmpty()) {
        SendResponse(u"501 Syntax error: Invalid number of parameters."_s);
        return;
    }
    if (entry.nCode == CMD_UNKNOWN && m_pTlsContext && RunTlsCommand(command->strCommand, command->strArgument))
        return;
    if ((entry.nCode == CMD_USER || entry.nCode == CMD_PASS) && RefusedUnprotectedLogin())
        return;
    if (entry.bNeedsLogin && m_nStatus == STATUS_LOGIN) {
        SendResponse(u"530 Please login with USER and PASS."_s);
        return;
    }
    if (entry.nCode == CMD_UNKNOWN && RunExtensionCommand(command->strCommand, command->strArgument))
        return;
    (this->*s_CommandHandlers[entry.nCode])(command->strArgument);
}

bool CControlSocket::SendResponse(const QString& strReply)
{
    // In the middle of a handshake or a CCC shutdown no reply can be sent:
    // clear text would break the TLS stream (the idle time-out's 426).
    if (m_eTls == TlsState::Handshaking || m_eTls == TlsState::Clearing)
        return false;
    if (IsConnectionDead()) {
        PostTraceLine(strCannotReply, 2);
        CloseAndQuit();
        return false;
    }
    // A plain reply reuses the bytes of the last one when that is not still
    // being sent (a reply made while a send waits gets its own).
    QByteArray bytes = std::move(m_ReplyBytes);
    const bool bPlain = EncodePlainReply(strReply, bytes);
    const QString strText = bPlain ? strReply : SafeReplyText(strReply);
    if (!bPlain)
        bytes = EncodeReply(strText);
    // A client that stops reading must not hold the thread once the server
    // wants the connection gone (kick, stop), nor once the connection has
    // been idle for the timeout, which the stuck send keeps the idle timer
    // from noticing. The bytes the client does take count as traffic, so a
    // slow reader is not idle.
    qint64 nCounted = 0;
    const auto abandon = [this, &nCounted](qint64 nTaken) {
        if (nTaken > nCounted)
            m_pThread->AddBytesSent(nTaken - std::exchange(nCounted, nTaken));
        return m_pThread->IsEnding() || m_pThread->HasBeenIdleTooLong();
    };
    if (m_eTls == TlsState::On ? !m_pTls->WriteAll(bytes, abandon) : !SendAll(bytes, abandon)) {
        CloseAndQuit();
        PostTraceLine(strCannotReply, 2);
        return false;
    }
    if (bPlain)
        PostPlainTraceLine(strText, 2);
    else
        PostTraceLine(strText, 2);
    m_pThread->AddBytesSent(bytes.size() - nCounted);
    // Short ones only: an idle session does not keep a long reply's bytes.
    if (bPlain && bytes.capacity() <= kKeptReplyBytes)
        m_ReplyBytes = std::move(bytes);
    return true;
}

// A reply of printable ASCII needs no escape, and where the session's
// character set is ASCII-compatible its bytes are its characters: one pass
// makes them. False, with `bytes` to be made the general way, otherwise.
bool CControlSocket::EncodePlainReply(const QString& strReply, QByteArray& bytes) const
{
    if (!m_bUtf8 && !IsAnsiCodePageAsciiCompatible())
        return false;
    bytes.resize(strReply.size() + 2);
    char* pEnd = bytes.data() + strReply.size();
    if (!CopyPrintableAscii(strReply, bytes.data()))
        return false;
    pEnd[0] = '\r';
    pEnd[1] = '\n';
    return true;
}

QByteArray CControlSocket::EncodeReply(const QString& strText) const
{
    const QString strLine = strText + "\r\n"_L1;
    return m_bUtf8 ? ToUtf8String(strLine) : ToAnsiString(strLine);
}

bool CControlSocket::IsConnectionDead()
{
    if (!IsOpen())
        return true;
    if (!IsReadable())
        return false;
    char byte = 0;
    const qint64 nPeeked = Peek(&byte, 1);
    return nPeeked == 0 || (nPeeked < 0 && IsConnectionLostError(GetLastError()));
}
