#include "foundation/AsyncSocket.h"

#include "foundation/MessageQueue.h"
#include "foundation/NetAddress.h"
#include "foundation/SocketNotifierPool.h"

#include <QEvent>
#include <QSocketNotifier>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kAbandonCheckMs = 250;

// Repeats a system call that a signal interrupted.
template <typename SystemCall>
auto RetryOnInterrupt(SystemCall call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

template <typename Address>
sockaddr* AsGeneric(Address& address)
{
    return reinterpret_cast<sockaddr*>(&address);
}

// Written out by hand: inet_ntop formats through sprintf, a measurable part
// of taking a passive data connection.
QString DottedText(quint32 nAddress)
{
    char text[INET_ADDRSTRLEN];
    char* pNext = text;
    for (int nShift = 24; nShift >= 0; nShift -= 8) {
        const unsigned nByte = (nAddress >> nShift) & 0xFF;
        if (nByte >= 100)
            *pNext++ = char('0' + nByte / 100);
        if (nByte >= 10)
            *pNext++ = char('0' + nByte / 10 % 10);
        *pNext++ = char('0' + nByte % 10);
        *pNext++ = '.';
    }
    return QString::fromLatin1(text, pNext - text - 1);
}

// A mapped IPv4 address (::ffff:a.b.c.d) is given as the IPv4 client it
// stands for, so that the filter, the limits and the trace see one text
// for one client whichever listener it reached.
QString IPv6Text(const in6_addr& address)
{
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        quint32 nAddress = 0;
        memcpy(&nAddress, address.s6_addr + 12, sizeof nAddress);
        return DottedText(ntohl(nAddress));
    }
    IPv6Bytes bytes{};
    memcpy(bytes.data(), address.s6_addr, bytes.size());
    return IPv6AddressText(bytes);
}

// False for a family other than the two.
bool ToAddressText(const sockaddr_storage& address, QString& rAddress, quint16& rPort)
{
    if (address.ss_family == AF_INET) {
        const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(address);
        rAddress = DottedText(ntohl(ipv4.sin_addr.s_addr));
        rPort = ntohs(ipv4.sin_port);
        return true;
    }
    if (address.ss_family == AF_INET6) {
        const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(address);
        rAddress = IPv6Text(ipv6.sin6_addr);
        rPort = ntohs(ipv6.sin6_port);
        return true;
    }
    return false;
}

bool GetIntOption(int nSocket, int nOption, int& rValue)
{
    socklen_t length = sizeof rValue;
    return getsockopt(nSocket, SOL_SOCKET, nOption, &rValue, &length) == 0;
}

bool AddDescriptorFlags(int nSocket)
{
    const int status = fcntl(nSocket, F_GETFL);
    const int fd = fcntl(nSocket, F_GETFD);
    return status >= 0 && fd >= 0 && fcntl(nSocket, F_SETFL, status | O_NONBLOCK) == 0
        && fcntl(nSocket, F_SETFD, fd | FD_CLOEXEC) == 0;
}

} // namespace

// Calls its socket's handler straight from the socket event: no signal
// connection to make for every notifier, and none of the two signal
// emissions of QSocketNotifier's own handling for every event.
class CAsyncSocket::CEventNotifier final : public QSocketNotifier
{
public:
    using Handler = void (CAsyncSocket::*)();

    CEventNotifier(int nSocket, Type eType, CAsyncSocket* pSocket, Handler pHandler)
        : QSocketNotifier(nSocket, eType) // enabled
        , m_pSocket(pSocket)
        , m_pHandler(pHandler)
    {
    }

    // A spare from the pool serves another socket (its kind, and so its
    // handler, stay); enabled.
    void Serve(int nSocket, CAsyncSocket* pSocket)
    {
        setSocket(nSocket);
        m_pSocket = pSocket;
        setEnabled(true);
    }

    // Disabled and bound to no descriptor, ready for the pool.
    void Retire()
    {
        setSocket(-1);
        m_pSocket = nullptr;
    }

protected:
    bool event(QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::SockAct && pEvent->type() != QEvent::SockClose)
            return QSocketNotifier::event(pEvent);
        (m_pSocket->*m_pHandler)(); // may delete this notifier: nothing may follow
        return true;
    }

private:
    CAsyncSocket* m_pSocket;
    const Handler m_pHandler;
};

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket()
{
    Close();
}

// IPV6_V6ONLY is set either way, since the system's default
// (net.ipv6.bindv6only) may be either.
bool CAsyncSocket::Socket(Family eFamily)
{
    Close();
    m_nFamily = eFamily == Family::IPv4 ? AF_INET : AF_INET6;
    m_nSocket = socket(m_nFamily, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_nSocket < 0)
        return Fail();
    const int v6Only = eFamily == Family::IPv6 ? 1 : 0;
    if (m_nFamily == AF_INET6 && setsockopt(m_nSocket, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof v6Only) != 0) {
        Fail();
        Close();
        return false;
    }
    return true;
}

bool CAsyncSocket::Bind(quint16 nPort)
{
    if (m_nFamily == AF_INET6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        address.sin6_port = htons(nPort);
        return bind(m_nSocket, AsGeneric(address), sizeof address) == 0 || Fail();
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(nPort);
    return bind(m_nSocket, AsGeneric(address), sizeof address) == 0 || Fail();
}

bool CAsyncSocket::Create(quint16 nPort, bool bReuseAddress, Family eFamily)
{
    if (!Socket(eFamily))
        return false;
    const int on = 1;
    const bool bCreated =
        (!bReuseAddress || setsockopt(m_nSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 || Fail())
        && Bind(nPort);
    if (!bCreated)
        Close(); // keeps the error of the failed step
    return bCreated;
}

bool CAsyncSocket::Listen(int nBacklog)
{
    if (listen(m_nSocket, nBacklog) != 0)
        return Fail();
    SetMode(Mode::Listening);
    return true;
}

void CAsyncSocket::SetAcceptNotification(bool bOn)
{
    m_bAcceptNotification = bOn;
    UpdateNotifiers();
}

int CAsyncSocket::AcceptDescriptor(QString* pPeerAddress)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int nAccepted = RetryOnInterrupt(
        [&] { return accept4(m_nSocket, AsGeneric(address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC); });
    if (nAccepted < 0) {
        Fail();
        return nAccepted;
    }
    if (!pPeerAddress)
        return nAccepted;
    quint16 nPort = 0;
    if (!ToAddressText(address, *pPeerAddress, nPort))
        pPeerAddress->clear();
    return nAccepted;
}

bool CAsyncSocket::Accept(CAsyncSocket& connected)
{
    const int nAccepted = AcceptDescriptor();
    if (nAccepted < 0)
        return false;
    connected.AdoptConnection(nAccepted, m_bOobInline);
    return true;
}

bool CAsyncSocket::Connect(const QString& strAddress, quint16 nPort)
{
    sockaddr_storage address{};
    socklen_t length = 0;
    const QByteArray text = strAddress.toLatin1();
    int nParsed = 0;
    if (m_nFamily == AF_INET6) {
        auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_port = htons(nPort);
        nParsed = inet_pton(AF_INET6, text.constData(), &ipv6.sin6_addr);
        length = sizeof ipv6;
    } else {
        auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = htons(nPort);
        nParsed = inet_pton(AF_INET, text.constData(), &ipv4.sin_addr);
        length = sizeof ipv4;
    }
    if (nParsed != 1) {
        m_nLastError = EINVAL;
        return false;
    }
    // Interrupted by a signal, the attempt goes on in the background just as
    // an EINPROGRESS one does.
    if (connect(m_nSocket, AsGeneric(address), length) != 0 && errno != EINPROGRESS && errno != EINTR)
        return Fail();
    SetMode(Mode::Connecting);
    return true;
}

qint64 CAsyncSocket::Receive(char* pBuffer, qint64 nSize)
{
    return ReadOutcome(RetryOnInterrupt([&] { return recv(m_nSocket, pBuffer, size_t(nSize), MSG_DONTWAIT); }));
}

qint64 CAsyncSocket::ReadOutcome(qint64 nRead)
{
    if (nRead > 0)
        return nRead;
    if (nRead < 0) {
        Fail();
        if (IsWouldBlockError(m_nLastError))
            return nRead;
    }
    EndOfStream(nRead < 0 ? m_nLastError : 0); // the peer's end, or an error that ends the stream
    return nRead;
}

qint64 CAsyncSocket::Peek(char* pBuffer, qint64 nSize)
{
    const qint64 nRead =
        RetryOnInterrupt([&] { return recv(m_nSocket, pBuffer, size_t(nSize), MSG_PEEK | MSG_DONTWAIT); });
    if (nRead < 0)
        Fail();
    return nRead;
}

bool CAsyncSocket::IsReadable() const
{
    pollfd entry{m_nSocket, POLLIN, 0};
    const int nReady = RetryOnInterrupt([&entry] { return poll(&entry, 1, 0); });
    return nReady > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

qint64 CAsyncSocket::Send(const char* pData, qint64 nSize)
{
    const qint64 nSent = SendSome(pData, nSize);
    if (nSent < 0 && IsWouldBlockError(m_nLastError))
        RequestSendNotification();
    return nSent;
}

bool CAsyncSocket::SendAll(const QByteArray& data, const SendAbandon& abandon)
{
    qint64 nTaken = 0;
    while (nTaken < data.size()) {
        const qint64 nSent = SendSome(data.constData() + nTaken, data.size() - nTaken);
        if (nSent >= 0) {
            nTaken += nSent;
        } else if (!IsWouldBlockError(m_nLastError)) {
            return false;
        } else {
            CMessageQueue::FlushDeferredWakes(); // this thread may wait a while
            if (!WaitUntilWritable(abandon, nTaken))
                return false;
        }
    }
    return true;
}

void CAsyncSocket::RequestSendNotification()
{
    m_bSendWanted = true;
    UpdateNotifiers();
}

bool CAsyncSocket::ShutDown(int nHow)
{
    return shutdown(m_nSocket, nHow) == 0 || Fail();
}

bool CAsyncSocket::SetOobInline(bool bInline)
{
    const int value = bInline ? 1 : 0;
    if (setsockopt(m_nSocket, SOL_SOCKET, SO_OOBINLINE, &value, sizeof value) != 0)
        return Fail();
    m_bOobInline = bInline;
    UpdateNotifiers();
    return true;
}

bool CAsyncSocket::SetNoDelay(bool bNoDelay)
{
    return SetTcpFlag(TCP_NODELAY, bNoDelay);
}

bool CAsyncSocket::SetTcpFlag(int nOption, bool bOn)
{
    const int value = bOn ? 1 : 0;
    if (setsockopt(m_nSocket, IPPROTO_TCP, nOption, &value, sizeof value) != 0)
        return Fail();
    return true;
}

bool CAsyncSocket::GetPeerName(QString& rAddress, quint16& rPort) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getpeername(m_nSocket, AsGeneric(address), &length) == 0 && ToAddressText(address, rAddress, rPort);
}

bool CAsyncSocket::GetSockName(QString& rAddress, quint16& rPort) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(m_nSocket, AsGeneric(address), &length) == 0 && ToAddressText(address, rAddress, rPort);
}

int CAsyncSocket::Detach()
{
    const int nSocket = m_nSocket;
    ForgetDescriptor();
    return nSocket;
}

bool CAsyncSocket::Attach(int nSocket)
{
    Close();
    m_nSocket = nSocket;
    int listening = 0;
    int inlineUrgent = 0;
    if (!AddDescriptorFlags(nSocket) || !GetIntOption(nSocket, SO_ACCEPTCONN, listening)
        || !GetIntOption(nSocket, SO_OOBINLINE, inlineUrgent))
        return Fail();
    m_bOobInline = inlineUrgent != 0;
    SetMode(listening ? Mode::Listening : Mode::Connected);
    return true;
}

void CAsyncSocket::AttachAccepted(int nSocket)
{
    AdoptConnection(nSocket, false);
}

// accept4 made the descriptor non-blocking and close-on-exec, and Linux
// copies SO_OOBINLINE from the listener.
void CAsyncSocket::AdoptConnection(int nSocket, bool bOobInline)
{
    Close();
    m_nSocket = nSocket;
    m_bOobInline = bOobInline;
    SetMode(Mode::Connected);
}

void CAsyncSocket::Close()
{
    const int nSocket = m_nSocket;
    ForgetDescriptor(); // the notifiers go before the descriptor number is free again
    if (nSocket >= 0)
        close(nSocket); // never retried: Linux frees the descriptor even when interrupted
}

void CAsyncSocket::OnAccept(int)
{
}

void CAsyncSocket::OnConnect(int)
{
}

void CAsyncSocket::OnReceive(int)
{
}

void CAsyncSocket::OnSend(int)
{
}

void CAsyncSocket::OnClose(int)
{
}

void CAsyncSocket::OnOutOfBandData(int)
{
    char byte = 0;
    RetryOnInterrupt([&] { return recv(m_nSocket, &byte, 1, MSG_OOB | MSG_DONTWAIT); });
}

bool CAsyncSocket::Fail()
{
    m_nLastError = errno;
    return false;
}

qint64 CAsyncSocket::SendSome(const char* pData, qint64 nSize)
{
    const qint64 nSent = RetryOnInterrupt([&] { return send(m_nSocket, pData, size_t(nSize), MSG_NOSIGNAL); });
    if (nSent < 0)
        Fail();
    return nSent;
}

bool CAsyncSocket::WaitUntilWritable(const SendAbandon& abandon, qint64 nTaken)
{
    const int nError = WaitForSocketEvent(m_nSocket, POLLOUT, abandon, nTaken);
    if (nError == 0)
        return true;
    m_nLastError = nError;
    return false;
}

bool IsWouldBlockError(int nError)
{
    return nError == EAGAIN || nError == EWOULDBLOCK;
}

int WaitForSocketEvent(int nSocket, short nEvents, const CAsyncSocket::SendAbandon& abandon, qint64 nTaken)
{
    pollfd entry{nSocket, nEvents, 0};
    const int nTimeoutMs = abandon ? kAbandonCheckMs : -1;
    for (;;) {
        const int nReady = poll(&entry, 1, nTimeoutMs);
        if (nReady > 0)
            return 0;
        if (nReady < 0 && errno != EINTR)
            return errno;
        if (nReady == 0 && abandon(nTaken))
            return ECANCELED;
    }
}

void CAsyncSocket::EndOfStream(int nError)
{
    if (m_bEndOfStream)
        return;
    m_bEndOfStream = true;
    m_bCloseOwed = true;
    m_nEndError = nError;
    UpdateNotifiers();
}

void CAsyncSocket::SetMode(Mode eMode)
{
    m_eMode = eMode;
    UpdateNotifiers();
}

void CAsyncSocket::ForgetDescriptor()
{
    DeleteNotifiers();
    m_nSocket = -1;
    m_eMode = Mode::Idle;
    m_bEndOfStream = false;
    m_bCloseOwed = false;
    m_bSendWanted = false;
    m_bOobInline = false;
    m_bAcceptNotification = true;
}

void CAsyncSocket::ArmNotifiers()
{
    if (!std::exchange(m_bNotifiersHeld, false))
        return;
    UpdateNotifiers();
}

void CAsyncSocket::UpdateNotifiers()
{
    if (m_bNotifiersHeld)
        return;
    const bool bConnected = m_eMode == Mode::Connected;
    SetWatched(m_pReadNotifier, QSocketNotifier::Read, &CAsyncSocket::OnReadReady,
               (m_eMode == Mode::Listening && m_bAcceptNotification)
                   || (bConnected && (!m_bEndOfStream || m_bCloseOwed)));
    SetWatched(m_pWriteNotifier, QSocketNotifier::Write, &CAsyncSocket::OnWriteReady,
               m_eMode == Mode::Connecting || (bConnected && m_bSendWanted));
    SetWatched(m_pUrgentNotifier, QSocketNotifier::Exception, &CAsyncSocket::OnUrgentReady,
               bConnected && !m_bEndOfStream && !m_bOobInline && !m_bUrgentIgnored);
}

// A notifier is made (or taken from the pool) the first time it is wanted
// and kept until the descriptor goes: many sockets never want some of them
// (a passive listener that is asked rather than watched, a connection that
// never fills its send buffer), and making and destroying all three for
// every data connection was a tenth of a small file's cost.
void CAsyncSocket::SetWatched(std::unique_ptr<QSocketNotifier>& pNotifier, QSocketNotifier::Type eType,
                              void (CAsyncSocket::*pHandler)(), bool bWatched)
{
    if (pNotifier) {
        Q_ASSERT(pNotifier->thread() == QThread::currentThread());
        pNotifier->setEnabled(bWatched);
        return;
    }
    if (!bWatched)
        return;
    if (m_pNotifierPool && m_pNotifierPool->m_Spare[eType]) {
        pNotifier = std::move(m_pNotifierPool->m_Spare[eType]);
        Q_ASSERT(pNotifier->thread() == QThread::currentThread());
        static_cast<CEventNotifier&>(*pNotifier).Serve(m_nSocket, this);
        return;
    }
    pNotifier = std::make_unique<CEventNotifier>(m_nSocket, eType, this, pHandler);
}

void CAsyncSocket::DeleteNotifiers()
{
    ReleaseNotifier(m_pReadNotifier);
    ReleaseNotifier(m_pWriteNotifier);
    ReleaseNotifier(m_pUrgentNotifier);
}

// The pool keeps one of a kind; a second one of that kind goes.
void CAsyncSocket::ReleaseNotifier(std::unique_ptr<QSocketNotifier>& pNotifier)
{
    if (!pNotifier)
        return;
    const QSocketNotifier::Type eType = pNotifier->type();
    if (!m_pNotifierPool || m_pNotifierPool->m_Spare[eType]) {
        pNotifier.reset();
        return;
    }
    static_cast<CEventNotifier&>(*pNotifier).Retire();
    m_pNotifierPool->m_Spare[eType] = std::move(pNotifier);
}

// Each handler below ends with the notification call: the notification may
// close, re-attach or delete this object.

// Bytes and the end are told apart by the handler's own Receive, not by a
// peek first (that peek cost a tenth of each command's round trip); the
// close a Receive found is reported at the next dispatch, since a socket at
// its end stays readable.
void CAsyncSocket::OnReadReady()
{
    if (m_eMode == Mode::Listening) {
        OnAccept(0);
        return;
    }
    if (m_bCloseOwed) {
        m_bCloseOwed = false;
        UpdateNotifiers();
        OnClose(m_nEndError);
        return;
    }
    OnReceive(0);
}

void CAsyncSocket::OnWriteReady()
{
    if (m_eMode == Mode::Connecting) {
        FinishConnect();
        return;
    }
    m_bSendWanted = false;
    UpdateNotifiers();
    OnSend(0);
}

void CAsyncSocket::OnUrgentReady()
{
    OnOutOfBandData(0);
}

void CAsyncSocket::FinishConnect()
{
    int nError = 0;
    if (!GetIntOption(m_nSocket, SO_ERROR, nError))
        nError = errno;
    SetMode(nError == 0 ? Mode::Connected : Mode::Idle);
    OnConnect(nError);
}
