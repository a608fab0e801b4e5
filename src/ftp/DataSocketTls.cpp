// TLS on the data connection (PROT P): the handshake, the check that it
// resumed the control connection's session, and the protected paths of
// sending and receiving.
#include "ftp/DataSocket.h"

#include "foundation/TlsChannel.h"
#include "ftp/ControlSocket.h"
#include "ftp/DataHandshake.h"
#include "server/ConnectThread.h"
#include "server/FTPServer.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What one read of the file gives an unlimited protected download: TLS
// takes it record by record, and the file is read once for all of them.
constexpr qint64 kTlsFileReadSize = 256 * 1024;
// What one SSL_sendfile may hand to the kernel.
constexpr qint64 kKernelTlsPieceSize = 16 * 1024 * 1024;

// Peers refused on one passive port before the command gives up, and
// handshakes run at once there.
constexpr int kMaxRefusedHandshakes = 8;
constexpr size_t kMaxPendingHandshakes = 4;

const QString strNegotiationFailed = u"522 Data connection TLS negotiation failed."_s;

} // namespace

void CDataSocket::ProtectWithTls(std::shared_ptr<const CTlsContext> pContext, const QByteArray& token,
                                 bool bRequireReuse)
{
    m_pTlsContext = std::move(pContext);
    m_ControlToken = token;
    m_bRequireReuse = bRequireReuse;
}

// The command's wait for the data connection goes on through the
// handshakes, so a client that never finishes one meets the wait's limit.
// A peer that stalls keeps no later one out: beyond kMaxPendingHandshakes
// at once the oldest is refused.
void CDataSocket::BeginHandshake(int nSocket)
{
    if (m_Handshakes.size() >= kMaxPendingHandshakes
        && !RefuseHandshake(*m_Handshakes.front(), u"資料連線的 TLS 交握久未完成，已關閉以接受新連線"_s,
                            strNegotiationFailed)) {
        close(nSocket);
        return;
    }
    auto pHandshake = std::make_unique<CDataHandshake>(m_pTlsContext, nSocket, [this](CDataHandshake& handshake) {
        try {
            HandshakeSettled(handshake);
        } catch (const std::exception&) {
            TraceHandlerFailure("HandshakeSettled");
        }
    });
    CDataHandshake& handshake = *pHandshake;
    m_Handshakes.push_back(std::move(pHandshake));
    handshake.Start();
}

void CDataSocket::HandshakeSettled(CDataHandshake& handshake)
{
    if (handshake.Result() == CDataHandshake::Outcome::Failed) {
        RefuseHandshake(handshake, u"資料連線 TLS 交握失敗：%1"_s.arg(handshake.Channel().ErrorText()),
                        strNegotiationFailed);
        return;
    }
    if (m_bRequireReuse && !handshake.Channel().ResumedSessionOf(m_ControlToken)) {
        RefuseHandshake(handshake, u"資料連線未沿用控制連線的 TLS 工作階段，已拒絕"_s,
                        u"522 Data connection must resume the TLS session of the control connection."_s);
        return;
    }
    TakeHandshake(handshake);
}

// The other handshakes under way go with the listener: the transfer has
// its connection. One taken before its command is not watched until the
// command arms it: bytes a client sends early wait in the system for the
// upload to take them, rather than being read and dropped as unasked for.
void CDataSocket::TakeHandshake(CDataHandshake& handshake)
{
    m_pTls = handshake.TakeChannel();
    const int nSocket = handshake.Detach();
    m_Handshakes.clear();
    if (!m_bAccepting)
        HoldNotifiers();
    AttachAccepted(nSocket);
    CFTPServer* pServer = Thread()->GetServer();
    if (pServer->IsTraced(0)) {
        const QString strPath = m_pTls->HasKernelSend() ? u"核心加密"_s : u"程式加密"_s;
        pServer->AddTraceLine(0, u"[%1] 資料連線已加密（%2，%3）"_s.arg(QString::number(Thread()->GetThreadId()),
                                                                     m_pTls->Description(), strPath));
    }
    m_bConnected = true;
}

// No close_notify: the peer has not earned one. Without a listener (an
// active connection, whose descriptor the handshake took) nothing else
// will come, and the command fails at once.
bool CDataSocket::RefuseHandshake(CDataHandshake& handshake, const QString& strTrace, const QString& strReply)
{
    Thread()->GetServer()->AddTraceLine(3, u"[%1] "_s.arg(Thread()->GetThreadId()) + strTrace);
    std::erase_if(m_Handshakes, [&](const auto& pHandshake) { return pHandshake.get() == &handshake; });
    m_strRefusalReply = strReply;
    if (IsOpen() && ++m_nRefusedHandshakes <= kMaxRefusedHandshakes)
        return true;
    FailProtectedConnection(strReply);
    return false;
}

// As a failed connect: the wait ends with the session idle, so the command
// sends nothing more, and the connection goes. Before any command took the
// socket (the handshakes run from the PASV on) nobody waits for a reply:
// the connection just goes, and the next transfer command finds none.
void CDataSocket::FailProtectedConnection(const QString& strReply)
{
    m_Handshakes.clear();
    Close();
    m_bConnected = true;
    if (m_bAccepting) {
        SetStatus(STATUS_IDLE);
        Reply(strReply);
    }
    PostDestroy();
}

qint64 CDataSocket::SendBytes(const char* pData, qint64 nSize)
{
    if (!m_pTls)
        return Send(pData, nSize);
    const qint64 nSent = m_pTls->Write(pData, nSize);
    if (nSent < 0 && m_pTls->WaitingFor() == CTlsChannel::Wait::Write)
        RequestSendNotification();
    return nSent;
}

qint64 CDataSocket::ReceiveBytes(char* pBuffer, qint64 nSize)
{
    if (!m_pTls)
        return Receive(pBuffer, nSize);
    const qint64 nRead = m_pTls->Read(pBuffer, nSize);
    if (nRead < 0 && m_pTls->WaitingFor() == CTlsChannel::Wait::Write)
        RequestSendNotification();
    return nRead;
}

bool CDataSocket::WouldBlock() const
{
    return m_pTls ? m_pTls->WaitingFor() != CTlsChannel::Wait::None : IsWouldBlockError(GetLastError());
}

// The bytes read ahead stay until TLS has taken them, so a write that must
// be repeated is offered the same bytes again.
CDataSocket::Sent CDataSocket::SendFileThroughTls()
{
    const qint64 nWanted = m_nTotalSize - m_nPosition;
    qint64 nSent = 0;
    if (m_pTls->HasKernelSend()) {
        nSent = m_pTls->SendFile(m_File.Descriptor(), m_nPosition, std::min(nWanted, kKernelTlsPieceSize));
    } else {
        const qint64 nBuffered = m_nFileBufferStart + m_FileBuffer.size() - m_nPosition;
        if (m_nPosition < m_nFileBufferStart || nBuffered <= 0) {
            m_FileBuffer.resize(std::min(nWanted, kTlsFileReadSize));
            const qint64 nRead = m_File.ReadAt(m_FileBuffer.data(), m_FileBuffer.size(), m_nPosition);
            if (nRead <= 0)
                return Sent::Failed; // the file has become shorter than its size
            m_FileBuffer.resize(nRead);
            m_nFileBufferStart = m_nPosition;
        }
        const qint64 nOffset = m_nPosition - m_nFileBufferStart;
        nSent = m_pTls->Write(m_FileBuffer.constData() + nOffset, m_FileBuffer.size() - nOffset);
    }
    if (nSent < 0) {
        if (m_pTls->WaitingFor() == CTlsChannel::Wait::None)
            return Sent::Failed;
        if (m_pTls->WaitingFor() == CTlsChannel::Wait::Write)
            RequestSendNotification();
        return Sent::WouldBlock;
    }
    if (nSent == 0)
        return Sent::Failed;
    AdvanceFile(nSent);
    return Sent::Progress;
}

void CDataSocket::CloseConnection()
{
    if (m_pTls) {
        m_pTls->SendCloseNotify();
        m_pTls.reset();
    }
    Close();
}
