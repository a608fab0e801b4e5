#pragma once

// The client's end of an FTP data connection for the transfer tests, over a
// plain non-blocking socket: it connects to a passive port (from any
// loopback address), or listens for the server's active connection. While it
// waits it keeps the test thread's events flowing (QTest::qWaitFor), so an
// in-process server on that thread goes on working. An address with a colon
// makes it IPv6 (::1, the only IPv6 loopback address).

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class DataChannel
{
public:
    static constexpr int DefaultTimeoutMs = 10000;

    DataChannel() = default;
    ~DataChannel() { close(); }
    DataChannel(const DataChannel&) = delete;
    DataChannel& operator=(const DataChannel&) = delete;

    // Connects to the loopback address of `fromAddress`'s family (127.0.0.1
    // or ::1) on `port`, from `fromAddress` (any 127.x address works on
    // loopback).
    bool connectTo(quint16 port, const char* fromAddress = "127.0.0.1")
    {
        close();
        const Address local = address(fromAddress, 0);
        m_fd = ::socket(local.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0 || ::bind(m_fd, local.generic(), local.length) != 0)
            return false;
        const Address remote = address(local.storage.ss_family == AF_INET6 ? "::1" : "127.0.0.1", port);
        if (::connect(m_fd, remote.generic(), remote.length) != 0 && errno != EINPROGRESS)
            return false;
        return QTest::qWaitFor([this] { return isWritable(); }, DefaultTimeoutMs) && socketError() == 0;
    }

    // Listens on a free port of 127.0.0.1 (or `at`) for an active
    // connection; 0 on failure.
    quint16 listen(const char* at = "127.0.0.1")
    {
        close();
        Address local = address(at, 0);
        m_listenFd = ::socket(local.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_listenFd < 0 || ::bind(m_listenFd, local.generic(), local.length) != 0
            || ::listen(m_listenFd, 1) != 0
            || ::getsockname(m_listenFd, local.generic(), &local.length) != 0)
            return 0;
        return local.port();
    }

    // Takes the server's connection to the port of listen().
    bool accept(int timeoutMs = DefaultTimeoutMs)
    {
        return QTest::qWaitFor(
            [this] {
                m_fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                return m_fd >= 0;
            },
            timeoutMs);
    }

    // Everything until the server closes the connection (or resets it, or
    // the time runs out; closed() tells which).
    QByteArray readAll(int timeoutMs = DefaultTimeoutMs)
    {
        QByteArray received;
        (void)QTest::qWaitFor([&] { return readAvailable(received); }, timeoutMs);
        return received;
    }

    // Reads what is there now into `received`, up to `limit` bytes in all;
    // true once the stream ended.
    bool readAvailable(QByteArray& received, qsizetype limit = std::numeric_limits<qsizetype>::max())
    {
        char buffer[65536];
        while (received.size() < limit) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                received.append(buffer, n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return false;
            m_closed = true;
            return true;
        }
        return false;
    }
    bool closed() const { return m_closed; }

    bool sendAll(const QByteArray& bytes, int timeoutMs = DefaultTimeoutMs)
    {
        qsizetype sent = 0;
        (void)QTest::qWaitFor(
            [&] {
                const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
                if (n > 0)
                    sent += n;
                return sent == bytes.size() || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            },
            timeoutMs);
        return sent == bytes.size();
    }

    // An orderly close: for an upload, the end of the file.
    void close()
    {
        for (int* fd : {&m_fd, &m_listenFd}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        m_closed = false;
    }

    // Closes with a reset instead of an orderly end, as a crashing client
    // would.
    void reset()
    {
        const linger abortive{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        close();
    }

    // The port of a "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" reply;
    // 0 when the reply has another form.
    static quint16 passivePort(const QString& reply)
    {
        static const QRegularExpression form(QStringLiteral("^227 Entering Passive Mode \\((\\d+,){4}(\\d+),(\\d+)\\)$"));
        const QRegularExpressionMatch match = form.match(reply);
        return match.hasMatch() ? quint16(match.captured(2).toInt() * 256 + match.captured(3).toInt()) : 0;
    }

    // The port of a "229 Entering Extended Passive Mode (|||port|)" reply; 0
    // when the reply has another form.
    static quint16 extendedPassivePort(const QString& reply)
    {
        static const QRegularExpression form(QStringLiteral("^229 Entering Extended Passive Mode \\(\\|\\|\\|(\\d+)\\|\\)$"));
        const QRegularExpressionMatch match = form.match(reply);
        return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
    }

    // "PORT 127,0,0,1,p1,p2" for a port of this machine.
    static QString portCommand(quint16 port)
    {
        return QStringLiteral("PORT 127,0,0,1,%1,%2").arg(port / 256).arg(port % 256);
    }

private:
    struct Address
    {
        sockaddr_storage storage{};
        socklen_t length = 0;

        sockaddr* generic() { return reinterpret_cast<sockaddr*>(&storage); }
        const sockaddr* generic() const { return reinterpret_cast<const sockaddr*>(&storage); }
        quint16 port() const
        {
            return ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(storage).sin6_port
                                                       : reinterpret_cast<const sockaddr_in&>(storage).sin_port);
        }
    };

    static Address address(const char* text, quint16 port)
    {
        Address result;
        if (std::strchr(text, ':')) {
            auto& ipv6 = reinterpret_cast<sockaddr_in6&>(result.storage);
            ipv6.sin6_family = AF_INET6;
            ipv6.sin6_port = htons(port);
            ::inet_pton(AF_INET6, text, &ipv6.sin6_addr);
            result.length = sizeof ipv6;
        } else {
            auto& ipv4 = reinterpret_cast<sockaddr_in&>(result.storage);
            ipv4.sin_family = AF_INET;
            ipv4.sin_port = htons(port);
            ::inet_pton(AF_INET, text, &ipv4.sin_addr);
            result.length = sizeof ipv4;
        }
        return result;
    }

    bool isWritable() const
    {
        pollfd entry{m_fd, POLLOUT, 0};
        return ::poll(&entry, 1, 0) > 0;
    }

    int socketError() const
    {
        int error = 0;
        socklen_t length = sizeof error;
        return ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : errno;
    }

    int m_fd = -1;
    int m_listenFd = -1;
    bool m_closed = false;
};
