#include "ftp/ControlSocket.h"

#include "foundation/CodePage.h"
#include "ftp/CommandLine.h"
#include "ftp/DataSocket.h"
#include "ftp/ReplyText.h"
#include "server/ConnectThread.h"
#include "server/FTPServer.h"
#include "server/ServerMessages.h"

#include <QLatin1StringView>
#include <QScopeGuard>

#include <cerrno>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString strCannotReply = u"無法回應, 已中斷連線"_s;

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
    Server().AddTraceLine(nLevel, m_strTracePrefix + EscapeControlCharacters(strText));
}

void CControlSocket::CloseAndQuit()
{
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
        ReceiveBlock();
    } catch (const std::exception&) {
        PostTraceLine(u"CControlSocket::OnReceive()發生錯誤"_s, 3);
    }
}

void CControlSocket::ReceiveBlock()
{
    // One block for every read: a fresh one per command cost an allocation
    // large enough to make the allocator sweep its small free chunks.
    m_ReadBlock.resize(m_ReceiveBuffer.NextReadSize());
    const qint64 nRead = Receive(m_ReadBlock.data(), m_ReadBlock.size());
    if (nRead < 0) {
        if (GetLastError() == EAGAIN || GetLastError() == EWOULDBLOCK)
            return;
        PostTraceLine(QString::asprintf("OnReceive error: %d", GetLastError()), 3);
        m_pThread->PostQuit();
        return;
    }
    if (nRead == 0) {
        CloseAndQuit();
        return;
    }
    const QByteArrayView bytes(m_ReadBlock.constData(), nRead);
    if (!m_ReceiveBuffer.Append(bytes)) {
        PostTraceLine(u"緩衝區溢位，無效指令:"_s + FromAnsiString(bytes) + u"..."_s, 3);
        m_pThread->PostQuit();
        return;
    }
    m_NextCommandPoll.OnInput();
    m_pThread->AddBytesReceived(nRead);
    ProcessReceivedLines();
    // Inside a command's nested wait the command itself goes on next.
    if (!m_bRunningCommand && IsOpen() && !m_pThread->IsEnding())
        m_NextCommandPoll.AwaitInput([this] { return IsReadable(); });
}

// Runs every complete line waiting in the buffer, in arrival order. A command
// that waits for its data connection may dispatch this connection's events
// meanwhile; lines read then are run inside that wait, and this loop finds
// the buffer emptied by it.
void CControlSocket::ProcessReceivedLines()
{
    // A finished transfer's data connection goes before the next command,
    // which may already want a new one.
    if (m_pThread->RemovePendingMessages(WM_DESTROYDATACONNECTION) > 0)
        DestroyDataConnection();
    while (const std::optional<QByteArray> line = m_ReceiveBuffer.TakeLine()) {
        // Ended from outside (an address blocked after failed logins, a kick,
        // a stop) while still open: the lines sent after that point are not
        // run, so pipelined password guesses stop at the block.
        if (IsOpen() && m_pThread->IsEnding())
            break;
        if (line->isEmpty())
            continue;
        m_strLastCommand = DecodeCommandLine(*line, m_bUtf8);
        try {
            RunCommand(m_strLastCommand);
        } catch (const std::exception&) {
            const QString strTraced = CommandTraceText(
                m_strLastCommand, ParseCommandLine(m_strLastCommand), Server().GetMaskPassword());
            PostTraceLine(u"處理指令: %1 發生錯誤"_s.arg(strTraced), 3);
            CloseAndQuit();
        }
    }
}

// A data connection that the command ended goes before the next line runs:
// left to the queue it would go after the whole batch, and take along the
// one a pipelined PASV had opened meanwhile.
void CControlSocket::RunCommand(const QString& strLine)
{
    if (m_bRunningCommand) { // run inside a nested wait of another command
        ProcessCommand(strLine);
        return;
    }
    m_bRunningCommand = true;
    const auto done = qScopeGuard([this] { m_bRunningCommand = false; });
    ProcessCommand(strLine);
    if (std::exchange(m_bDataConnectionEnded, false))
        DestroyDataConnection();
}

void CControlSocket::EndDataConnection()
{
    if (m_bRunningCommand && m_nNestedWaits == 0)
        m_bDataConnectionEnded = true;
    else
        m_pThread->PostThreadMessage(WM_DESTROYDATACONNECTION);
}

void CControlSocket::ProcessCommand(const QString& strLine)
{
    const std::optional<CommandLine> command = ParseCommandLine(strLine);
    PostTraceLine(CommandTraceText(strLine, command, Server().GetMaskPassword()), 1);
    if (!command)
        return;
    const CommandEntry& entry = FindCommand(command->strCommand);
    if (entry.bHasArguments && command->strArgument.isEmpty()) {
        SendResponse(u"501 Syntax error: Invalid number of parameters."_s);
        return;
    }
    if (entry.bNeedsLogin && m_nStatus == STATUS_LOGIN) {
        SendResponse(u"530 Please login with USER and PASS."_s);
        return;
    }
    (this->*s_CommandHandlers[entry.nCode])(command->strArgument);
}

bool CControlSocket::SendResponse(const QString& strReply)
{
    const QString strText = SafeReplyText(strReply);
    if (IsConnectionDead()) {
        PostTraceLine(strCannotReply, 2);
        CloseAndQuit();
        return false;
    }
    const QString strLine = strText + "\r\n"_L1;
    const QByteArray bytes = m_bUtf8 ? ToUtf8String(strLine) : ToAnsiString(strLine);
    // A client that stops reading must not hold the thread once the server
    // wants the connection gone (kick, stop).
    const auto abandon = [this] { return m_pThread->IsEnding(); };
    if (!SendAll(bytes, abandon)) {
        CloseAndQuit();
        PostTraceLine(strCannotReply, 2);
        return false;
    }
    PostTraceLine(strText, 2);
    m_pThread->AddBytesSent(bytes.size());
    return true;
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
