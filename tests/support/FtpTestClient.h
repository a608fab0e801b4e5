#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

struct sockaddr;

// A small blocking FTP control-connection client over a plain POSIX socket,
// for protocol tests that run the server in the same process. While it waits
// for the server it keeps the calling thread's Qt event loop turning, so a
// server living on that thread goes on accepting and answering.
//
// Replies are returned whole: a multi-line reply ("123-" ... "123 ") comes
// back as one text with its lines joined by CR LF, without the final CR LF.
class FtpTestClient
{
public:
    static constexpr int DefaultTimeoutMs = 10000;

    FtpTestClient() = default;
    ~FtpTestClient();
    FtpTestClient(const FtpTestClient&) = delete;
    FtpTestClient& operator=(const FtpTestClient&) = delete;

    // Connects to 127.0.0.1:port. Does not read the greeting.
    bool connect(quint16 port);
    // The same to [::1]:port.
    bool connectIPv6(quint16 port);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // Sends the text (UTF-8) or the bytes followed by CR LF.
    bool sendLine(const QString& text);
    bool sendLine(const QByteArray& bytes);
    // Sends the bytes exactly as given (split commands, Telnet bytes).
    bool sendRaw(const QByteArray& bytes);

    // The next whole reply decoded as UTF-8; empty on time-out or when the
    // server closed the connection first.
    QString readReply(int timeoutMs = DefaultTimeoutMs);
    QByteArray readReplyBytes(int timeoutMs = DefaultTimeoutMs);

    // sendLine + readReply.
    QString command(const QString& line, int timeoutMs = DefaultTimeoutMs);

    // Reads the next reply and tells whether its code is `code`; the reply is
    // kept in lastReply() for failure messages.
    bool expect(int code, int timeoutMs = DefaultTimeoutMs);
    // Sends a line and expects the code of its reply.
    bool expectAfter(const QString& line, int code, int timeoutMs = DefaultTimeoutMs);
    const QString& lastReply() const { return m_lastReply; }
    // The three-digit code of the last reply, -1 when there was none.
    int lastCode() const;

    // Waits until the server closes the connection (end of stream or reset);
    // data still arriving is discarded. False on time-out.
    bool waitForClosed(int timeoutMs = DefaultTimeoutMs);

    // Bytes received but not yet returned as part of a reply.
    const QByteArray& pendingBytes() const { return m_buffer; }

private:
    enum class Fill { Data, Closed, TimedOut };

    bool connectTo(const sockaddr* address, unsigned addressLength);
    Fill fillBuffer(const QDeadlineTimer& deadline);
    bool takeLine(QByteArray& line);

    int m_fd = -1;
    QByteArray m_buffer;
    QString m_lastReply;
};
