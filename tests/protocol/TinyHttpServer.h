/*
 * The constructor opens the listening socket and starts a thread that takes connections one at a
 * time, so a second client waits until the first one's head is in. The test's thread and the
 * server's share the last request and the prepared response under one mutex, while the stop flag
 * and the request counter are atomics. Destruction raises the flag and joins the thread before the
 * listening socket is closed.
 */
#pragma once

// A very small HTTP server on a free port of 127.0.0.1, on a thread of its
// own, for the external-address tests: it reads each request's head,
// remembers it, and either answers with a fixed response and closes, or
// never answers at all (until it is destroyed).

#include <QByteArray>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TinyHttpServer
{
public:
    enum class Behaviour { Answer, Silent };

    explicit TinyHttpServer(Behaviour behaviour = Behaviour::Answer)
        : m_behaviour(behaviour)
    {
        m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is still 0 here, so bind lets the system choose one and getsockname reads it
        // back. If any step fails, port() stays 0.
        if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_listenFd, 8) == 0
            && ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~TinyHttpServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listenFd);
    }

    quint16 port() const { return m_port; }
    int requestCount() const { return m_requests; }
    QByteArray lastRequest() const
    {
        std::lock_guard lock(m_lock);
        return m_lastRequest;
    }
    // The body of the next answers (status 200 unless given).
    void setPage(const QByteArray& body, const QByteArray& status = "200 OK")
    {
        std::lock_guard lock(m_lock);
        // Content-Length counts bytes: the body "hi" gives 2. Until the first call the response is
        // empty, and an answered client sees only the close.
        m_response = "HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    static constexpr int SliceMs = 20;

    bool waitReadable(int fd)
    {
        // Waiting in 20 ms slices lets the thread notice m_stop soon, even when no client ever
        // connects or sends.
        while (!m_stop) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, SliceMs) > 0)
                return true;
        }
        return false;
    }

    void run()
    {
        std::vector<int> silent;
        while (waitReadable(m_listenFd)) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            QByteArray request;
            char buffer[4096];
            // The blank line may arrive split over two reads, so the whole text so far is
            // searched. A client that closes early is still recorded and counted.
            while (!request.contains("\r\n\r\n") && waitReadable(fd)) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, n);
            }
            QByteArray response;
            {
                std::lock_guard lock(m_lock);
                m_lastRequest = request;
                response = m_response;
            }
            // Counted after the request is stored, so a test that sees the new count can already
            // read it with lastRequest().
            ++m_requests;
            if (m_behaviour == Behaviour::Silent) {
                silent.push_back(fd);
                continue;
            }
            ::send(fd, response.constData(), size_t(response.size()), MSG_NOSIGNAL);
            ::close(fd);
        }
        for (int fd : silent)
            ::close(fd);
    }

    const Behaviour m_behaviour;
    int m_listenFd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    mutable std::mutex m_lock; // guards m_lastRequest and m_response
    QByteArray m_lastRequest;
    QByteArray m_response;
    std::thread m_thread;
};
