#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class CSocketNotifierPool;

// A non-blocking TCP socket whose events arrive as virtual notifications on
// the thread that owns it, one after another, dispatched by that thread's
// event loop (or by a nested wait on it). Error codes are errno values; 0
// means success.
//
// Addresses are texts: IPv4 dotted ("10.0.0.1"), IPv6 compressed in lower
// case as inet_ntop writes it ("2001:db8::1"). An IPv4 client that reaches a
// dual-stack socket arrives as ::ffff:a.b.c.d and is given as a.b.c.d, so a
// client has one address text whichever socket it came through.
//
// Ownership and threads: the owning thread is the one that called Listen,
// Connect, Accept into this object or Attach; only that thread may use the
// object, and it must close or destroy it before it ends. To move a
// connection to another thread, Detach the descriptor on the owning thread,
// hand the number over, and Attach it to an object on the new thread; from
// then on its events go there.
//
// Notifications:
// - OnAccept: a connection waits on a listening socket. It repeats while one
//   waits, so accept it (or close the socket) in the handler.
// - OnConnect: a Connect finished, with 0 or the reason it failed (for
//   example ECONNREFUSED); after a failure the socket reports nothing more.
// - OnReceive: bytes can be read, or the stream has ended. It repeats while
//   the socket is readable, so a handler must Receive: that is how the end
//   (0, or an error such as ECONNRESET) is found.
// - OnClose: the peer closed the connection (0) or reset it (the error), as
//   a Receive found it; reported once, at the thread's next dispatch, unless
//   the socket was closed meanwhile. Reading stops being watched after it.
// - OnSend: the socket can take more bytes again. Only on request: after a
//   Send ended in EAGAIN, or after RequestSendNotification; once per request.
// - OnOutOfBandData: an urgent byte waits outside the stream (only when
//   urgent data is not kept inline). The default reads and drops it; an
//   override must read it with MSG_OOB too, or it is called again.
class CAsyncSocket
{
public:
    CAsyncSocket();
    virtual ~CAsyncSocket(); // closes the socket
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    // IPv6 sockets take IPv6 peers only; a dual-stack one is an IPv6 socket
    // that takes IPv4 peers too.
    enum class Family { IPv4, IPv6, DualStack };

    // A new unbound TCP socket (close-on-exec, non-blocking).
    bool Socket(Family eFamily = Family::IPv4);
    // Binds to nPort on all local addresses of the socket's family; 0 lets
    // the system choose a port.
    bool Bind(quint16 nPort);
    // Socket, then SO_REUSEADDR when asked, then Bind; closed again on failure.
    bool Create(quint16 nPort = 0, bool bReuseAddress = false, Family eFamily = Family::IPv4);
    bool Listen(int nBacklog);
    // While off, the listening socket held now does not report waiting
    // connections (OnAccept): clients still connect, and the system holds
    // them up to the backlog without waking this thread. On for every new
    // descriptor.
    void SetAcceptNotification(bool bOn);

    // Takes a waiting connection; -1 with GetLastError (EAGAIN when none
    // waits). The descriptor is close-on-exec and non-blocking, and keeps
    // urgent bytes inline only when this listener does. The peer's address
    // goes to pPeerAddress when given (it comes with the accept).
    int AcceptDescriptor(QString* pPeerAddress = nullptr);
    // Takes a waiting connection into `connected` (closed first), whose
    // events then arrive on the calling thread.
    bool Accept(CAsyncSocket& connected);

    // Starts connecting to an address of the socket's family. True when the
    // attempt is under way: OnConnect reports how it ended. False (with
    // GetLastError) when it failed at once, for example EINVAL for a
    // malformed address.
    bool Connect(const QString& strAddress, quint16 nPort);

    // Bytes read (> 0); 0 when the peer has closed; -1 on error, EAGAIN when
    // nothing waits. The first 0 or error other than EAGAIN is the end of the
    // stream, which OnClose then reports.
    qint64 Receive(char* pBuffer, qint64 nSize);
    // Reads without consuming, never blocks; results as Receive, but a 0 or
    // an error here does not count as the end of the stream.
    qint64 Peek(char* pBuffer, qint64 nSize);
    // Zero-time test: would a read return at once (bytes, end or error)?
    bool IsReadable() const;

    // Bytes taken by the system (possibly fewer than nSize); -1 on error.
    // EAGAIN means none were taken, and OnSend follows once more fit.
    qint64 Send(const char* pData, qint64 nSize);
    // Blocks the thread until every byte is taken, waiting with poll() while
    // the system buffer is full. Events of this thread that arrive meanwhile
    // wait and are dispatched after the call. When `abandon` is given it is
    // asked every quarter second while the send is stuck, with the number of
    // bytes taken so far; returning true gives up with ECANCELED. False on
    // failure, with GetLastError.
    using SendAbandon = std::function<bool(qint64 nTaken)>;
    bool SendAll(const QByteArray& data, const SendAbandon& abandon = {});
    void RequestSendNotification();

    // SHUT_RD, SHUT_WR or SHUT_RDWR.
    bool ShutDown(int nHow);
    // Keep urgent bytes in the stream (SO_OOBINLINE), where Receive sees them.
    bool SetOobInline(bool bInline);
    // Until ArmNotifiers, changes of what is watched are only recorded, for
    // an owner that knows its thread dispatches no events before then: a
    // connection that is made, used and closed inside one handler (a small
    // download) never arms a notifier.
    void HoldNotifiers() { m_bNotifiersHeld = true; }
    void ArmNotifiers();
    // Urgent bytes kept out of line are not watched for (no
    // OnOutOfBandData): the stream skips them whether they are read or not,
    // so a socket with no use for them spares their notifier. For the
    // object's whole life.
    void IgnoreUrgentData() { m_bUrgentIgnored = true; }
    // Send small writes at once (TCP_NODELAY) instead of holding them until
    // the peer acknowledges earlier data.
    bool SetNoDelay(bool bNoDelay);

    bool GetPeerName(QString& rAddress, quint16& rPort) const;
    bool GetSockName(QString& rAddress, quint16& rPort) const;

    // Gives the descriptor up without closing it; the object is closed after.
    int Detach();
    // Takes over a descriptor (connected or listening) on the calling thread,
    // closing whatever this object held before.
    bool Attach(int nSocket);
    // As Attach, for a connection that AcceptDescriptor returned from a
    // listener with urgent bytes out of line: what the system would be asked
    // is known already (two connections a transfer make that worth it).
    void AttachAccepted(int nSocket);
    void Close();
    // Notifiers come from `pPool` and go back to it when the descriptor goes
    // (nullptr: made and destroyed each time). Set while no descriptor is
    // held; the pool must belong to the same thread and outlive this object.
    void SetNotifierPool(CSocketNotifierPool* pPool) { m_pNotifierPool = pPool; }

    bool IsOpen() const { return m_nSocket >= 0; }
    int Descriptor() const { return m_nSocket; }
    int GetLastError() const { return m_nLastError; }

protected:
    virtual void OnAccept(int nErrorCode);
    virtual void OnConnect(int nErrorCode);
    virtual void OnReceive(int nErrorCode);
    virtual void OnSend(int nErrorCode);
    virtual void OnClose(int nErrorCode);
    virtual void OnOutOfBandData(int nErrorCode);

private:
    enum class Mode { Idle, Listening, Connecting, Connected };
    class CEventNotifier;

    bool Fail(); // records errno, returns false
    bool SetTcpFlag(int nOption, bool bOn);
    // What a read returned, with the end of the stream recorded as Receive
    // describes.
    qint64 ReadOutcome(qint64 nRead);
    void AdoptConnection(int nSocket, bool bOobInline);
    qint64 SendSome(const char* pData, qint64 nSize);
    bool WaitUntilWritable(const SendAbandon& abandon, qint64 nTaken);
    void EndOfStream(int nError);
    void SetMode(Mode eMode);
    void ForgetDescriptor();
    void UpdateNotifiers();
    void SetWatched(std::unique_ptr<QSocketNotifier>& pNotifier, QSocketNotifier::Type eType,
                    void (CAsyncSocket::*pHandler)(), bool bWatched);
    void DeleteNotifiers();
    void ReleaseNotifier(std::unique_ptr<QSocketNotifier>& pNotifier);
    void OnReadReady();
    void OnWriteReady();
    void OnUrgentReady();
    void FinishConnect();

    int m_nSocket = -1;
    int m_nFamily = 0; // AF_INET or AF_INET6 after Socket, for Bind and Connect
    int m_nLastError = 0;
    Mode m_eMode = Mode::Idle;
    bool m_bEndOfStream = false; // the peer's end or an error was seen
    bool m_bCloseOwed = false;   // ... and OnClose has not reported it yet
    int m_nEndError = 0;
    bool m_bSendWanted = false;
    bool m_bOobInline = false;
    bool m_bAcceptNotification = true;
    bool m_bUrgentIgnored = false;
    bool m_bNotifiersHeld = false; // HoldNotifiers until ArmNotifiers
    CSocketNotifierPool* m_pNotifierPool = nullptr; // the owning thread's, when set
    // Made (or taken from the pool) when first wanted; any may be missing.
    std::unique_ptr<QSocketNotifier> m_pReadNotifier;
    std::unique_ptr<QSocketNotifier> m_pWriteNotifier;
    std::unique_ptr<QSocketNotifier> m_pUrgentNotifier;
};

// EAGAIN or EWOULDBLOCK: the socket could take or give nothing now.
bool IsWouldBlockError(int nError);

// Blocks the thread until the socket shows one of `nEvents` (poll), or an
// error that the next call on it reports; 0 then. While it is stuck,
// `abandon`, when given, is asked every quarter second with nTaken, and
// true gives up with ECANCELED. A failed poll gives its errno.
int WaitForSocketEvent(int nSocket, short nEvents, const CAsyncSocket::SendAbandon& abandon, qint64 nTaken);
