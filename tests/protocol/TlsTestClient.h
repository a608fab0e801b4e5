#pragma once

// An FTP client for the TLS tests: a blocking socket with OpenSSL on top.
// Every blocking step runs on a worker thread while the test's thread keeps
// its events flowing, so the in-process server, whose listener and
// notifications live on that thread, goes on serving.

#include "support/TestCertificate.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>
#include <QString>
#include <QTest>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <future>
#include <optional>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

// Runs `work` on a thread of its own, turning this thread's events until it
// is done.
template <typename Work>
auto OffThread(Work work)
{
    // A server that stops reading (a quota reached) must cost a failed
    // write, not the test process: a blocked SIGPIPE is not taken, and goes
    // with the thread.
    auto result = std::async(std::launch::async, [&work] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        return work();
    });
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return result.get();
}

class TlsTestClient
{
public:
    static constexpr int TimeoutSeconds = 10;

    TlsTestClient()
        : m_pContext(SSL_CTX_new(TLS_client_method()))
    {
        SSL_CTX_set_verify(m_pContext, SSL_VERIFY_NONE, nullptr);
        SSL_CTX_set_min_proto_version(m_pContext, TLS1_2_VERSION);
    }
    ~TlsTestClient()
    {
        close();
        SSL_SESSION_free(m_pSession);
        SSL_CTX_free(m_pContext);
    }
    TlsTestClient(const TlsTestClient&) = delete;
    TlsTestClient& operator=(const TlsTestClient&) = delete;

    enum class Resumption { Tls13, Tls12Tickets, Tls12SessionIds };
    // How sessions are resumed: TLS 1.3 (tickets), or TLS 1.2 with tickets
    // or with session ids from the server's cache.
    void useResumption(Resumption eResumption)
    {
        if (eResumption == Resumption::Tls13)
            return;
        SSL_CTX_set_max_proto_version(m_pContext, TLS1_2_VERSION);
        if (eResumption == Resumption::Tls12SessionIds)
            SSL_CTX_set_options(m_pContext, SSL_OP_NO_TICKET);
    }

    // A plain connection; reads the greeting unless bImplicit (then the
    // handshake comes first, and the greeting after it).
    bool connect(quint16 nPort, bool bImplicit = false)
    {
        m_fd = connectTo(nPort);
        if (m_fd < 0)
            return false;
        if (bImplicit && !startTls())
            return false;
        return readReply().startsWith(QStringLiteral("220"));
    }
    void close()
    {
        if (m_pSsl)
            SSL_free(std::exchange(m_pSsl, nullptr));
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

    // The handshake on the control connection; its session is kept for the
    // data connections.
    bool startTls()
    {
        m_pSsl = SSL_new(m_pContext);
        SSL_set_fd(m_pSsl, m_fd);
        return OffThread([this] { return SSL_connect(m_pSsl) == 1; });
    }
    bool isProtected() const { return m_pSsl != nullptr; }
    // Both sides' close_notify (after CCC); the connection is clear again.
    bool endTls()
    {
        const bool bClosed = OffThread([this] {
            const int nFirst = SSL_shutdown(m_pSsl);
            return nFirst == 1 || (nFirst == 0 && SSL_shutdown(m_pSsl) == 1);
        });
        controlSession();
        SSL_free(std::exchange(m_pSsl, nullptr));
        return bClosed;
    }

    bool sendRaw(const QByteArray& bytes)
    {
        return OffThread([&] { return writeAll(m_pSsl, m_fd, bytes); });
    }
    // The whole reply (several lines joined by CR LF); empty when the
    // connection ended first.
    QString readReply()
    {
        return OffThread([this] { return readWholeReply(); });
    }
    QString command(const QString& strLine)
    {
        const QByteArray line = strLine.toUtf8() + "\r\n";
        m_nLineBytesSent += line.size();
        return OffThread([&] { return writeAll(m_pSsl, m_fd, line) ? readWholeReply() : QString(); });
    }
    // The bytes of command lines sent and of reply lines read so far, as
    // the FTP session sees them (no TLS records).
    qint64 lineBytesSent() const { return m_nLineBytesSent; }
    qint64 lineBytesReceived() const { return m_nLineBytesReceived; }
    // True when the server ends the connection within the time-out; what
    // arrives before (an alert, a last reply) is dropped.
    bool waitForClosed()
    {
        return OffThread([this] {
            char buffer[4096];
            for (;;) {
                if (m_pSsl) {
                    const int nRead = SSL_read(m_pSsl, buffer, sizeof buffer);
                    if (nRead <= 0)
                        return SSL_get_error(m_pSsl, nRead) != SSL_ERROR_WANT_READ;
                    continue;
                }
                const ssize_t nRead = ::recv(m_fd, buffer, sizeof buffer, 0);
                if (nRead == 0 || (nRead < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                    return true;
                if (nRead < 0)
                    return false; // the time-out
            }
        });
    }

    // The data connection of a transfer whose command has been sent: TLS
    // when bProtect, resuming the control connection's session when
    // bResume. Everything it carries, or nothing when it failed (a refused
    // handshake, a connection closed without close_notify).
    std::optional<QByteArray> receiveData(quint16 nPort, bool bProtect, bool bResume)
    {
        const int fd = connectData(nPort);
        return fd < 0 ? std::nullopt : readDataConnection(fd, bProtect, bResume);
    }
    // Connects first, so that a transfer command can be sent while the
    // connection waits in the port's queue; readDataConnection does the
    // rest. -1 on failure.
    int connectData(quint16 nPort) { return OffThread([=] { return connectTo(nPort); }); }
    std::optional<QByteArray> readDataConnection(int fd, bool bProtect, bool bResume)
    {
        return readDataConnection(fd, bProtect ? protectData(fd, bResume) : nullptr);
    }
    // TLS for a data connection; the handshake runs with the first read or
    // write, or at handshakeData.
    SSL* protectData(int fd, bool bResume)
    {
        SSL* pSsl = SSL_new(m_pContext);
        SSL_set_fd(pSsl, fd);
        if (bResume)
            SSL_set_session(pSsl, controlSession());
        return pSsl;
    }
    // The handshake alone, before the transfer command is sent: a server
    // that answers it only once a command takes the connection leaves it
    // waiting for the socket's time-out.
    bool handshakeData(SSL* pSsl)
    {
        return OffThread([pSsl] { return SSL_connect(pSsl) == 1; });
    }
    // As above, over pSsl (null: plain), which it frees.
    std::optional<QByteArray> readDataConnection(int fd, SSL* pSsl)
    {
        std::optional<QByteArray> received = OffThread([&]() -> std::optional<QByteArray> {
            if (pSsl && SSL_connect(pSsl) != 1)
                return std::nullopt;
            QByteArray bytes;
            char buffer[65536];
            for (;;) {
                const int nRead = pSsl ? SSL_read(pSsl, buffer, sizeof buffer) : int(::recv(fd, buffer, sizeof buffer, 0));
                if (nRead > 0) {
                    bytes.append(buffer, nRead);
                    continue;
                }
                if (pSsl && SSL_get_error(pSsl, nRead) != SSL_ERROR_ZERO_RETURN)
                    return std::nullopt;
                return nRead == 0 || pSsl ? std::optional(bytes) : std::nullopt;
            }
        });
        if (pSsl) {
            m_bDataResumed = SSL_session_reused(pSsl) == 1;
            // OpenSSL marks the session of a connection freed without its
            // close_notify as no longer resumable.
            if (received)
                SSL_shutdown(pSsl);
            SSL_free(pSsl);
        }
        ::close(fd);
        return received;
    }
    bool lastDataResumed() const { return m_bDataResumed; }
    // Sends the bytes over a protected data connection resuming the control
    // connection's session, then ends it with close_notify; false when the
    // handshake or a write failed (the server may stop reading: a quota).
    bool sendData(int fd, const QByteArray& bytes) { return sendData(fd, protectData(fd, true), bytes); }
    // As above, over pSsl, which it frees.
    bool sendData(int fd, SSL* pSsl, const QByteArray& bytes)
    {
        const bool bSent = OffThread([&] {
            if (SSL_connect(pSsl) != 1)
                return false;
            for (qsizetype nSent = 0; nSent < bytes.size();) {
                const int nWritten = SSL_write(pSsl, bytes.constData() + nSent, int(std::min<qsizetype>(bytes.size() - nSent, 65536)));
                if (nWritten <= 0)
                    return false;
                nSent += nWritten;
            }
            SSL_shutdown(pSsl);
            return true;
        });
        SSL_free(pSsl);
        ::close(fd);
        return bSent;
    }

private:
    SSL_SESSION* controlSession()
    {
        if (m_pSsl) {
            SSL_SESSION_free(m_pSession);
            m_pSession = SSL_get1_session(m_pSsl);
        }
        return m_pSession;
    }
    static int connectTo(quint16 nPort)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval timeout{TimeoutSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(nPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    static bool writeAll(SSL* pSsl, int fd, const QByteArray& bytes)
    {
        if (pSsl)
            return SSL_write(pSsl, bytes.constData(), int(bytes.size())) == int(bytes.size());
        return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // One line, without its CR LF; false when the connection ended.
    bool readLine(QByteArray& line)
    {
        for (;;) {
            const qsizetype nEnd = m_buffer.indexOf("\r\n");
            if (nEnd >= 0) {
                m_nLineBytesReceived += nEnd + 2;
                line = m_buffer.left(nEnd);
                m_buffer.remove(0, nEnd + 2);
                return true;
            }
            char buffer[4096];
            const int nRead = m_pSsl ? SSL_read(m_pSsl, buffer, sizeof buffer)
                                     : int(::recv(m_fd, buffer, sizeof buffer, 0));
            if (nRead <= 0)
                return false;
            m_buffer.append(buffer, nRead);
        }
    }
    QString readWholeReply()
    {
        QByteArray line;
        if (!readLine(line))
            return QString();
        QByteArray reply = line;
        if (line.size() >= 4 && line.at(3) == '-') {
            const QByteArray end = line.left(3) + ' ';
            while (!line.startsWith(end)) {
                if (!readLine(line))
                    return QString();
                reply += "\r\n" + line;
            }
        }
        return QString::fromUtf8(reply);
    }

    SSL_CTX* const m_pContext;
    SSL* m_pSsl = nullptr;
    SSL_SESSION* m_pSession = nullptr; // the control connection's latest, kept after CCC
    int m_fd = -1;
    QByteArray m_buffer;
    bool m_bDataResumed = false;
    qint64 m_nLineBytesSent = 0;
    qint64 m_nLineBytesReceived = 0;
};
