/*
 * Drives an FTP control connection from the test's own thread: bytes go out through one send loop
 * and come in through a receive buffer, which is cut first into lines and then into whole replies.
 * The socket is non-blocking, and every wait is a series of short polls with the Qt event loop run
 * in between, so that an in-process server gets its turn to answer. The text readers leave the
 * last reply behind, and the code checks parse it from there. Bytes beyond one reply stay buffered
 * for the next read; closing or reconnecting drops them.
 */
#include "support/FtpTestClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long one poll of the socket lasts before the event loop gets a turn.
constexpr int PumpSliceMs = 3;

// Lets an in-process server on this thread run, the way QTest::qWait does.
void pumpEvents()
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents alone does not carry out deleteLater(), so those deletions are delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Polls for `events` in short slices, pumping events in between.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd pfd{fd, events, 0};
        const int ready = ::poll(&pfd, 1, PumpSliceMs);
        // Error and hang-up count too, as poll reports them unasked; the send, recv or SO_ERROR
        // check that follows tells them apart.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
        pumpEvents();
        if (deadline.hasExpired())
            return false;
    }
}

bool isReplyEnd(const QByteArray& line, const QByteArray& code)
{
    // With code "211", the line "211 End" ends the reply, while "211-More" and " 211 x" are still
    // part of it.
    return line.size() >= 4 && line.startsWith(code) && line.at(3) == ' ';
}

bool startsMultiLine(const QByteArray& line)
{
    return line.size() >= 4 && line.at(3) == '-';
}

} // namespace

FtpTestClient::~FtpTestClient()
{
    close();
}

bool FtpTestClient::connect(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connectTo(reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

bool FtpTestClient::connectIPv6(quint16 port)
{
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    return connectTo(reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

bool FtpTestClient::connectTo(const sockaddr* address, unsigned addressLength)
{
    close();
    m_fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    if (::connect(m_fd, address, socklen_t(addressLength)) == 0)
        return true;
    if (errno == EINPROGRESS && waitFor(m_fd, POLLOUT, QDeadlineTimer(DefaultTimeoutMs))) {
        // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            return true;
    }
    close();
    return false;
}

void FtpTestClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_buffer.clear();
}

bool FtpTestClient::sendLine(const QString& text)
{
    return sendLine(text.toUtf8());
}

bool FtpTestClient::sendLine(const QByteArray& bytes)
{
    return sendRaw(bytes + "\r\n");
}

bool FtpTestClient::sendRaw(const QByteArray& bytes)
{
    if (m_fd < 0)
        return false;
    // One deadline covers all the bytes, however many pieces they go out in.
    const QDeadlineTimer deadline(DefaultTimeoutMs);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would kill the test.
        const ssize_t sent = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent > 0) {
            done += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        // The wait pumps events, so a server on this thread can read and make room.
        if (sent < 0 && errno == EAGAIN && waitFor(m_fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

FtpTestClient::Fill FtpTestClient::fillBuffer(const QDeadlineTimer& deadline)
{
    if (m_fd < 0)
        return Fill::Closed;
    for (;;) {
        if (!waitFor(m_fd, POLLIN, deadline))
            return Fill::TimedOut;
        char chunk[4096];
        const ssize_t received = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (received > 0) {
            m_buffer.append(chunk, received);
            return Fill::Data;
        }
        if (received < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Both an orderly end (0) and an error such as a reset count as closed.
        return Fill::Closed;
    }
}

bool FtpTestClient::takeLine(QByteArray& line)
{
    // The whole buffer is searched, so a CR LF split between two reads is found once its second
    // half is in.
    const qsizetype end = m_buffer.indexOf("\r\n");
    if (end < 0)
        return false;
    line = m_buffer.left(end);
    m_buffer.remove(0, end + 2);
    return true;
}

QByteArray FtpTestClient::readReplyBytes(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray reply;
    QByteArray code;
    for (;;) {
        QByteArray line;
        while (!takeLine(line)) {
            if (fillBuffer(deadline) != Fill::Data)
                return {};
        }
        if (code.isEmpty()) {
            reply = line;
            if (!startsMultiLine(line))
                return reply;
            code = line.left(3);
            continue;
        }
        reply += "\r\n" + line;
        if (isReplyEnd(line, code))
            return reply;
    }
}

QString FtpTestClient::readReply(int timeoutMs)
{
    m_lastReply = QString::fromUtf8(readReplyBytes(timeoutMs));
    return m_lastReply;
}

QString FtpTestClient::command(const QString& line, int timeoutMs)
{
    if (!sendLine(line)) {
        // Otherwise lastCode() would still give the code of the reply before.
        m_lastReply.clear();
        return {};
    }
    return readReply(timeoutMs);
}

int FtpTestClient::lastCode() const
{
    bool ok = false;
    const int code = m_lastReply.left(3).toInt(&ok);
    // The length check keeps a short text such as "42" from passing as a code.
    return ok && m_lastReply.size() >= 3 ? code : -1;
}

bool FtpTestClient::expect(int code, int timeoutMs)
{
    readReply(timeoutMs);
    return lastCode() == code;
}

bool FtpTestClient::expectAfter(const QString& line, int code, int timeoutMs)
{
    command(line, timeoutMs);
    return lastCode() == code;
}

bool FtpTestClient::waitForClosed(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        m_buffer.clear();
        switch (fillBuffer(deadline)) {
        case Fill::Closed:
            return true;
        case Fill::TimedOut:
            return false;
        case Fill::Data:
            break;
        }
    }
}
