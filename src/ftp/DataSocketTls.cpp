// TLS on the data connection (PROT P): the handshake, the check that it
// resumed the control connection's session, and the protected paths of
// sending and receiving.
#include "ftp/DataSocket.h"

#include "foundation/TlsChannel.h"
#include "ftp/ControlSocket.h"
#include "server/ConnectThread.h"
#include "server/FTPServer.h"

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

// What one read of the file gives an unlimited protected download: TLS
// takes it record by record, and the file is read once for all of them.
constexpr qint64 kTlsFileReadSize = 256 * 1024;
// What one SSL_sendfile may hand to the kernel.
constexpr qint64 kKernelTlsPieceSize = 16 * 1024 * 1024;

bool IsWouldBlock(int nError)
{
    return nError == EAGAIN || nError == EWOULDBLOCK;
}

} // namespace

void CDataSocket::ProtectWithTls(std::shared_ptr<const CTlsContext> pContext, const QByteArray& token,
                                 bool bRequireReuse)
{
    m_pTlsContext = std::move(pContext);
    m_ControlToken = token;
    m_bRequireReuse = bRequireReuse;
}

// The command's wait for the data connection goes on through the
// handshake, so a client that never finishes it meets the wait's limit.
void CDataSocket::ConnectionMade()
{
    if (!m_pTlsContext) {
        m_bConnected = true;
        return;
    }
    // No token of its own: a resumed session keeps the one it was issued
    // with, also in a ticket renewed here, and only that one is compared.
    m_pTls = std::make_unique<CTlsChannel>(m_pTlsContext, Descriptor());
    m_pTls->IssueNoTickets();
    m_bHandshaking = true;
    ContinueHandshake();
}

void CDataSocket::ContinueHandshake()
{
    switch (m_pTls->Accept()) {
    case CTlsChannel::Handshake::Pending:
        if (m_pTls->WaitingFor() == CTlsChannel::Wait::Write)
            RequestSendNotification();
        return;
    case CTlsChannel::Handshake::Failed:
        RefuseProtectedConnection(u"資料連線 TLS 交握失敗：%1"_s.arg(m_pTls->ErrorText()),
                                  u"522 Data connection TLS negotiation failed."_s);
        return;
    case CTlsChannel::Handshake::Done:
        break;
    }
    m_bHandshaking = false;
    if (m_bRequireReuse && !m_pTls->ResumedSessionOf(m_ControlToken)) {
        RefuseProtectedConnection(u"資料連線未沿用控制連線的 TLS 工作階段，已拒絕"_s,
                                  u"522 Data connection must resume the TLS session of the control connection."_s);
        return;
    }
    CFTPServer* pServer = Thread()->GetServer();
    if (pServer->IsTraced(0)) {
        const QString strPath = m_pTls->HasKernelSend() ? u"核心加密"_s : u"程式加密"_s;
        pServer->AddTraceLine(0, u"[%1] 資料連線已加密（%2，%3）"_s.arg(QString::number(Thread()->GetThreadId()),
                                                                     m_pTls->Description(), strPath));
    }
    m_bConnected = true;
}

// As a failed connect: the wait ends with the session idle, so the command
// sends nothing more, and the connection goes.
void CDataSocket::RefuseProtectedConnection(const QString& strTrace, const QString& strReply)
{
    Thread()->GetServer()->AddTraceLine(3, u"[%1] "_s.arg(Thread()->GetThreadId()) + strTrace);
    m_bHandshaking = false;
    m_pTls.reset(); // no close_notify: the peer has not earned one
    Close();
    m_bConnected = true;
    SetStatus(STATUS_IDLE);
    Reply(strReply);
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
    return m_pTls ? m_pTls->WaitingFor() != CTlsChannel::Wait::None : IsWouldBlock(GetLastError());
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
