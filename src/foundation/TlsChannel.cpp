#include "foundation/TlsChannel.h"

#include "foundation/AsyncSocket.h"
#include "foundation/MessageQueue.h"
#include "foundation/TlsSessionToken.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The most a close_notify may hold the thread while the socket is full.
constexpr int kCloseNotifyWaitMs = 1000;

} // namespace

CTlsChannel::CTlsChannel(std::shared_ptr<const CTlsContext> pContext, int nSocket)
    : m_pContext(std::move(pContext))
    , m_nSocket(nSocket)
    , m_pSsl(SSL_new(m_pContext->Handle()))
{
    if (m_pSsl)
        SSL_set_fd(m_pSsl, nSocket);
}

// Freed without close_notify (an aborted transfer, a refused data
// connection), OpenSSL would take the session out of the server's cache as
// broken, and a control connection whose TLS 1.2 session resumes by id would
// lose it for every later transfer. Only a failure must cost the session,
// and OpenSSL removes it itself then.
CTlsChannel::~CTlsChannel()
{
    if (m_pSsl && !m_bFailed)
        SSL_set_shutdown(m_pSsl, SSL_get_shutdown(m_pSsl) | SSL_SENT_SHUTDOWN);
    SSL_free(m_pSsl);
}

void CTlsChannel::SetSessionToken(const QByteArray& token)
{
    m_Token = token;
    if (m_pSsl)
        ::SetSessionToken(m_pSsl, &m_Token);
}

void CTlsChannel::IssueNoTickets()
{
    if (m_pSsl)
        SSL_set_num_tickets(m_pSsl, 0);
}

// The socket's own error, or its end where the system names none.
void CTlsChannel::FailOnSystemError()
{
    m_strError = errno != 0 ? QString::fromLocal8Bit(strerror(errno)) : u"connection closed"_s;
    m_bFailed = true;
}

bool CTlsChannel::NoteWait(int nResult)
{
    m_eWait = Wait::None;
    switch (SSL_get_error(m_pSsl, nResult)) {
    case SSL_ERROR_WANT_READ:
        m_eWait = Wait::Read;
        return true;
    case SSL_ERROR_WANT_WRITE:
        m_eWait = Wait::Write;
        return true;
    case SSL_ERROR_SYSCALL:
        FailOnSystemError();
        ERR_clear_error();
        return false;
    default:
        m_strError = CTlsContext::TakeErrorText();
        m_bFailed = true;
        return false;
    }
}

void CTlsChannel::ReadAhead(int nBufferSize)
{
    if (!m_pSsl)
        return;
    SSL_set_default_read_buffer_len(m_pSsl, size_t(nBufferSize));
    m_bReadAhead = true;
}

void CTlsChannel::CoalesceWrites(int nBufferSize)
{
    m_nWriteBufferSize = nBufferSize;
}

// A buffering BIO in front of the socket's, for writes only: the socket BIO
// stays the read BIO, and gets one more reference as the buffer's next.
void CTlsChannel::InstallWriteBuffer()
{
    BIO* pSocket = SSL_get_wbio(m_pSsl);
    BIO* pBuffer = BIO_new(BIO_f_buffer());
    if (!pSocket || !pBuffer || BIO_set_write_buffer_size(pBuffer, m_nWriteBufferSize) != 1 || !BIO_up_ref(pSocket)) {
        BIO_free(pBuffer);
        return;
    }
    SSL_set0_wbio(m_pSsl, BIO_push(pBuffer, pSocket));
}

CTlsChannel::Handshake CTlsChannel::Accept()
{
    if (!m_pSsl) {
        m_strError = CTlsContext::TakeErrorText();
        return Handshake::Failed;
    }
    ERR_clear_error();
    const int nResult = SSL_accept(m_pSsl);
    if (nResult == 1) {
        m_eWait = Wait::None;
        // Only now: bytes read ahead of the key change would keep a kernel
        // that decrypts from taking the stream over.
        if (m_bReadAhead && BIO_get_ktls_recv(SSL_get_rbio(m_pSsl)) == 0)
            SSL_set_read_ahead(m_pSsl, 1);
        if (m_nWriteBufferSize > 0 && !HasKernelSend())
            InstallWriteBuffer();
        m_nWriteBufferSize = 0;
        return Handshake::Done;
    }
    return NoteWait(nResult) ? Handshake::Pending : Handshake::Failed;
}

void CTlsChannel::StampSessionToken()
{
    ::StampSessionToken(m_pSsl);
}

bool CTlsChannel::ResumedSessionOf(const QByteArray& token) const
{
    return ResumedSessionCarries(m_pSsl, token);
}

QString CTlsChannel::Description() const
{
    return QString::fromLatin1(SSL_get_version(m_pSsl)) + u' '
        + QString::fromLatin1(SSL_CIPHER_get_name(SSL_get_current_cipher(m_pSsl)));
}

// SSL_read gives one record at most; the caller gets what OpenSSL holds
// already too (records read ahead), so that a file is written in large
// blocks. Only held bytes: another read of the socket here would cost a
// command on the control connection a system call that finds nothing.
qint64 CTlsChannel::Read(char* pBuffer, qint64 nSize)
{
    m_bReadEndHeld = false;
    qint64 nTotal = 0;
    int nResult = 1;
    while (nTotal < nSize && (nTotal == 0 || SSL_has_pending(m_pSsl) == 1)) {
        ERR_clear_error();
        size_t nRead = 0;
        nResult = SSL_read_ex(m_pSsl, pBuffer + nTotal, size_t(nSize - nTotal), &nRead);
        if (nResult != 1)
            break;
        nTotal += qint64(nRead);
    }
    if (nTotal > 0) {
        if (nResult != 1) {
            const int nError = SSL_get_error(m_pSsl, nResult);
            m_bReadEndHeld = nError != SSL_ERROR_WANT_READ && nError != SSL_ERROR_WANT_WRITE;
        }
        ERR_clear_error();
        m_eWait = Wait::None;
        return nTotal;
    }
    const int nError = SSL_get_error(m_pSsl, nResult);
    if (nError == SSL_ERROR_ZERO_RETURN) {
        m_eWait = Wait::None;
        return 0;
    }
    NoteWait(nResult);
    return -1;
}

bool CTlsChannel::HasPendingBytes() const
{
    return m_bReadEndHeld || SSL_has_pending(m_pSsl) == 1;
}

// Partial writes are on: one SSL_write makes one record. As many records as
// the bytes offered make are taken here, so that a write buffer can send
// them together.
qint64 CTlsChannel::Write(const char* pData, qint64 nSize)
{
    if (m_nUnflushed > 0)
        return Flushed(0);
    if (!m_PendingWrite.isEmpty())
        return WritePending();
    qint64 nTaken = 0;
    while (nTaken < nSize) {
        ERR_clear_error();
        size_t nWritten = 0;
        const int nResult = SSL_write_ex(m_pSsl, pData + nTaken, size_t(nSize - nTaken), &nWritten);
        if (nResult == 1) {
            nTaken += qint64(nWritten);
            continue;
        }
        // The record OpenSSL made of the next bytes waits in its buffer;
        // the retry must offer at least those bytes.
        if (!NoteWait(nResult))
            return -1;
        m_PendingWrite = QByteArray(pData + nTaken, std::min<qint64>(nSize - nTaken, SSL3_RT_MAX_PLAIN_LENGTH));
        break;
    }
    return nTaken > 0 ? Flushed(nTaken) : -1;
}

qint64 CTlsChannel::WritePending()
{
    ERR_clear_error();
    size_t nWritten = 0;
    const int nResult = SSL_write_ex(m_pSsl, m_PendingWrite.constData(), size_t(m_PendingWrite.size()), &nWritten);
    if (nResult != 1) {
        NoteWait(nResult);
        return -1;
    }
    m_PendingWrite.remove(0, qsizetype(nWritten));
    return Flushed(qint64(nWritten));
}

// Nothing a write took stays behind in the write buffer when it returns:
// a transfer's last records must leave before its 226, and a throttled
// block when it is due. A buffer the socket cannot take now is sent first
// by the next call, which then reports these bytes.
qint64 CTlsChannel::Flushed(qint64 nWritten)
{
    m_nUnflushed += nWritten;
    if (BIO_flush(SSL_get_wbio(m_pSsl)) != 1) {
        if (BIO_should_retry(SSL_get_wbio(m_pSsl))) {
            m_eWait = Wait::Write;
        } else {
            FailOnSystemError();
            m_eWait = Wait::None;
        }
        return -1;
    }
    m_eWait = Wait::None;
    return std::exchange(m_nUnflushed, 0);
}

bool CTlsChannel::WriteAll(const QByteArray& data, const std::function<bool(qint64)>& abandon)
{
    qint64 nTaken = 0;
    while (nTaken < data.size()) {
        const qint64 nWritten = Write(data.constData() + nTaken, data.size() - nTaken);
        if (nWritten > 0) {
            nTaken += nWritten;
            continue;
        }
        if (m_eWait == Wait::None)
            return false;
        CMessageQueue::FlushDeferredWakes(); // this thread may wait a while
        if (WaitForSocketEvent(m_nSocket, m_eWait == Wait::Read ? POLLIN : POLLOUT, abandon, nTaken) != 0)
            return false;
    }
    return true;
}

bool CTlsChannel::HasKernelSend() const
{
    return BIO_get_ktls_send(SSL_get_wbio(m_pSsl)) != 0;
}

qint64 CTlsChannel::SendFile(int nFile, qint64 nOffset, qint64 nSize)
{
    ERR_clear_error();
    const ossl_ssize_t nSent = SSL_sendfile(m_pSsl, nFile, off_t(nOffset), size_t(nSize), 0);
    if (nSent >= 0) {
        m_eWait = Wait::None;
        return nSent;
    }
    NoteWait(int(nSent));
    return -1;
}

CTlsChannel::Handshake CTlsChannel::ShutDown(bool bWaitForPeer)
{
    // After a fatal error OpenSSL must not be asked for close_notify.
    if (m_bFailed)
        return Handshake::Failed;
    ERR_clear_error();
    int nResult = SSL_shutdown(m_pSsl);
    if (nResult == 0 && bWaitForPeer)
        nResult = SSL_shutdown(m_pSsl); // reads the peer's close_notify
    if (nResult == 1 || (nResult == 0 && !bWaitForPeer)) {
        m_eWait = Wait::None;
        return Handshake::Done;
    }
    return NoteWait(nResult) ? Handshake::Pending : Handshake::Failed;
}

void CTlsChannel::SendCloseNotify()
{
    if (ShutDown(false) == Handshake::Pending && m_eWait == Wait::Write) {
        pollfd entry{m_nSocket, POLLOUT, 0};
        if (poll(&entry, 1, kCloseNotifyWaitMs) > 0)
            ShutDown(false);
    }
}
