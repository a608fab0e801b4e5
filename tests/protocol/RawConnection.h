#pragma once

// A bare client socket for what FtpTestClient does not send: urgent data,
// and a client that stops reading. While it waits it keeps the test thread's
// events flowing, so an in-process server goes on working.

#include "support/FtpTestClient.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

class RawConnection
{
public:
    ~RawConnection() { Close(); }

    // A receive buffer size of 0 keeps the system's default.
    bool Connect(quint16 nPort, int nReceiveBuffer = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        if (nReceiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &nReceiveBuffer, sizeof nReceiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(nPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    // Sends without waiting; the number of bytes taken, -1 when none were.
    qint64 Send(const QByteArray& bytes, int nFlags = 0)
    {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), nFlags | MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    // Sends whole copies of `line` (so that no line grows too long) and
    // reads nothing, until the server has taken nothing for a second: its
    // unread replies have filled the buffers and it has stopped reading.
    void SendUntilStuck(const QByteArray& line)
    {
        QByteArray unsent;
        QDeadlineTimer stuck(1000);
        while (!stuck.hasExpired()) {
            if (unsent.isEmpty())
                unsent = line;
            const qint64 nSent = Send(unsent);
            if (nSent > 0) {
                unsent.remove(0, nSent);
                stuck.setRemainingTime(1000); // the server still reads
            } else {
                QTest::qWait(50);
            }
        }
    }

    // Waits, keeping the test thread's events flowing, until the received
    // bytes contain `part`.
    bool WaitFor(const QByteArray& part)
    {
        return QTest::qWaitFor(
            [&] {
                ReceiveSome();
                return m_received.contains(part);
            },
            FtpTestClient::DefaultTimeoutMs);
    }

    // Holds back what is sent until the end of the stream, which then
    // travels in the same segment.
    void Cork()
    {
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_CORK, &one, sizeof one);
    }
    void ShutdownWrite() { ::shutdown(m_fd, SHUT_WR); }

    // Waits until the server ends the connection, keeping whatever it sent.
    bool WaitForEnd()
    {
        return QTest::qWaitFor(
            [&] {
                const ssize_t n = ReceiveSome();
                return n == 0 || (n < 0 && errno != EAGAIN);
            },
            FtpTestClient::DefaultTimeoutMs);
    }
    const QByteArray& Received() const { return m_received; }

    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    // What recv returned; the bytes it got are kept.
    ssize_t ReceiveSome()
    {
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0)
            m_received.append(chunk, n);
        return n;
    }

    int m_fd = -1;
    QByteArray m_received;
};
