#pragma once

#include "foundation/TlsContext.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

typedef struct ssl_st SSL;

// The server side of TLS on one connected, non-blocking socket descriptor
// (the socket BIO, so that the kernel can take the record layer over). Every
// call returns at once: what OpenSSL waits for is reported, and the owner
// asks its socket for the matching notification and calls again.
//
// Threads: made, used and destroyed by the thread that owns the socket; the
// context is shared read-only.
class CTlsChannel
{
public:
    enum class Wait { None, Read, Write };
    enum class Handshake { Done, Pending, Failed };

    // The descriptor stays the caller's: the channel never closes it.
    CTlsChannel(std::shared_ptr<const CTlsContext> pContext, int nSocket);
    ~CTlsChannel();
    CTlsChannel(const CTlsChannel&) = delete;
    CTlsChannel& operator=(const CTlsChannel&) = delete;

    // Tickets issued on this connection carry the token, and a data
    // connection checks its resumed session against it (TlsSessionToken.h).
    void SetSessionToken(const QByteArray& token);
    // No session tickets on this connection (a data connection resumes the
    // control connection's session; a new ticket would only cost time).
    void IssueNoTickets();

    // Bulk data: once the handshake is done, one system call reads as
    // many records as a buffer of this size holds, instead of two per
    // record (header, then body). Before the handshake; not for the
    // control connection, whose few bytes do not pay for the buffer.
    void ReadAhead(int nBufferSize);
    // Bulk data the other way: the records one Write makes leave in system
    // calls of up to this many bytes instead of one per record (16 KiB).
    // Before the handshake; never where the kernel takes the records over.
    void CoalesceWrites(int nBufferSize);

    // One step of the handshake; Pending with WaitingFor() set.
    Handshake Accept();
    // A control connection, once its handshake is done: its session carries
    // the token too (resumption by session id). Never on a data connection,
    // whose resumed session must keep the token it came with.
    void StampSessionToken();
    // The handshake resumed a session issued with this token.
    bool ResumedSessionOf(const QByteArray& token) const;
    // "TLSv1.3 TLS_AES_256_GCM_SHA384", for the trace.
    QString Description() const;
    // The reason of the last failure (OpenSSL's error queue).
    const QString& ErrorText() const { return m_strError; }

    // Bytes read (> 0): a record, and as many of those read ahead as fit;
    // 0 at the end of the stream (close_notify, or the peer's end of TCP);
    // -1 when nothing can be read now (WaitingFor() set) or on an error
    // (WaitingFor() None, ErrorText set). A wait, end or error met after
    // some bytes is met again by the next call.
    qint64 Read(char* pBuffer, qint64 nSize);
    // Bytes wait inside OpenSSL (decrypted, or records read ahead) that the
    // socket no longer shows, or the end of the stream (or an error) that
    // the last Read met after its bytes: the socket will not announce it
    // again, so the owner must read once more.
    bool HasPendingBytes() const;
    // Bytes taken (> 0); -1 when none could be taken now (WaitingFor() set)
    // or on error. Bytes a blocked write had taken into a record are kept
    // here and sent first by the next call, which must offer the same bytes
    // again from the same stream position: they count as written only then,
    // and that call may report more bytes than it offered (a block that
    // shrank meanwhile), all of them the stream's next ones.
    qint64 Write(const char* pData, qint64 nSize);
    // Writes every byte, waiting with poll() for the socket; `abandon` is
    // asked every quarter second while stuck, true gives up (as
    // CAsyncSocket::SendAll).
    bool WriteAll(const QByteArray& data, const std::function<bool(qint64)>& abandon);
    // The kernel encrypts what this connection sends (kernel TLS).
    bool HasKernelSend() const;
    // SSL_sendfile from the file at nOffset, only where HasKernelSend; as
    // Write.
    qint64 SendFile(int nFile, qint64 nOffset, qint64 nSize);

    // Sends close_notify. Done once sent (the peer's reply is not waited
    // for unless bWaitForPeer, as CCC needs).
    Handshake ShutDown(bool bWaitForPeer);
    // Ends the stream with close_notify before the socket is closed,
    // waiting at most a second for room in a full socket; nothing after a
    // failure.
    void SendCloseNotify();
    Wait WaitingFor() const { return m_eWait; }

private:
    // Maps an OpenSSL result to the wait or the failure; true for a wait.
    bool NoteWait(int nResult);
    void FailOnSystemError();
    qint64 WritePending();
    void InstallWriteBuffer();
    qint64 Flushed(qint64 nWritten);

    const std::shared_ptr<const CTlsContext> m_pContext;
    const int m_nSocket;
    SSL* const m_pSsl;
    QByteArray m_Token;
    QByteArray m_PendingWrite; // what a blocked SSL_write put into its record
    bool m_bReadAhead = false;
    bool m_bReadEndHeld = false; // Read returned bytes and met the end or an error after them
    int m_nWriteBufferSize = 0; // CoalesceWrites, until the handshake is done
    // Bytes a write took whose records still wait in the write buffer: they
    // count as written once the buffer has gone to the socket.
    qint64 m_nUnflushed = 0;
    Wait m_eWait = Wait::None;
    bool m_bFailed = false; // a fatal error: no close_notify any more
    QString m_strError;
};
