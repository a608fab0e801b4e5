/*
 * Tests the asynchronous socket class over real loopback connections, in one process and mostly on
 * one thread. A probe subclass counts each kind of notification and collects the bytes read, and a
 * helper joins three probes into a listener, an accepted socket and a client. Where a notification
 * is awaited, the test keeps the event loop running through the QTest waiting calls. Where none
 * may come, it waits a fixed time and compares the counters, and the CPU time spent in an idle
 * second shows whether a notifier keeps firing. Any Qt warning fails the running test.
 */
#include "foundation/AsyncSocket.h"
#include "foundation/SocketNotifierPool.h"
#include "foundation/ThreadLoop.h"
#include "support/IPv6Loopback.h"

#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

// Counts every notification and reads as told in OnReceive.
class CProbeSocket : public CAsyncSocket
{
public:
    // OnePiece makes a single Receive per notification, so whatever is left must bring another
    // notification. UntilNothingLeft repeats Receive until it returns no data.
    enum class ReadMode { OnePiece, UntilNothingLeft };

    ReadMode eReadMode = ReadMode::OnePiece;
    qint64 nPieceSize = 4096;
    std::function<void(CProbeSocket&)> onAccept;
    std::function<void(CProbeSocket&)> onReceive; // after the read

    int nAccepts = 0;
    int nConnects = 0;
    // Starts at -1, as 0 is a real result: the connection succeeded. nCloseError does the same.
    int nConnectError = -1;
    int nReceives = 0;
    int nSends = 0;
    int nCloses = 0;
    int nCloseError = -1;
    // Counts the reads in OnReceive that met the end of the stream or a real error, as opposed to
    // finding nothing to read for now.
    int nEndsSeenByReceive = 0;
    int nUrgent = 0;
    QByteArray received;

protected:
    void OnAccept(int) override
    {
        ++nAccepts;
        if (onAccept)
            onAccept(*this);
    }
    void OnConnect(int nErrorCode) override
    {
        ++nConnects;
        nConnectError = nErrorCode;
    }
    void OnReceive(int) override
    {
        ++nReceives;
        ReadAsTold();
        if (onReceive)
            onReceive(*this);
    }
    void OnSend(int) override { ++nSends; }
    void OnClose(int nErrorCode) override
    {
        ++nCloses;
        nCloseError = nErrorCode;
    }
    void OnOutOfBandData(int nErrorCode) override
    {
        ++nUrgent;
        CAsyncSocket::OnOutOfBandData(nErrorCode);
    }

private:
    void ReadAsTold()
    {
        char buffer[4096];
        do {
            const qint64 nRead = Receive(buffer, qMin<qint64>(nPieceSize, sizeof buffer));
            if (nRead > 0) {
                received.append(buffer, nRead);
            } else {
                // 0 is the peer's orderly end. A negative result with EAGAIN only says that the
                // data has run out for now, which is how every UntilNothingLeft round on a live
                // connection stops.
                if (nRead == 0 || GetLastError() != EAGAIN)
                    ++nEndsSeenByReceive;
                return;
            }
        } while (eReadMode == ReadMode::UntilNothingLeft);
    }
};

// A listening socket, the connection it accepted and the client's end, all
// on the calling thread.
struct CConnectedPair
{
    CProbeSocket listener;
    CProbeSocket server;
    CProbeSocket client;

    bool Open(CAsyncSocket::Family eListener = CAsyncSocket::Family::IPv4,
              CAsyncSocket::Family eClient = CAsyncSocket::Family::IPv4, const QString& strServer = kLoopback)
    {
        // The handler keeps the address of this pair, so a pair must stay where it is once Open
        // has been called.
        listener.onAccept = [this](CProbeSocket& self) { self.Accept(server); };
        QString strAddress;
        quint16 nPort = 0;
        // Port 0 lets the system pick a free port, which GetSockName then reads back for the
        // client to connect to.
        if (!listener.Create(0, false, eListener) || !listener.Listen(5) || !listener.GetSockName(strAddress, nPort))
            return false;
        if (!client.Socket(eClient) || !client.Connect(strServer, nPort))
            return false;
        // Both conditions are needed: the kernel can complete the client's connection before the
        // listener has accepted it, and the tests use the server end right after Open.
        return QTest::qWaitFor([this] { return server.IsOpen() && client.nConnects == 1; }, 5000)
            && client.nConnectError == 0;
    }
};

double ThreadCpuSeconds()
{
    // This clock counts only the calling thread's CPU time, so neither sleeping nor the work of
    // other threads adds to it.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Lets the loop run for a second: a notifier that keeps firing would burn
// most of it.
bool IdlesForASecond()
{
    const double before = ThreadCpuSeconds();
    QTest::qWait(1000);
    // An idle loop uses next to nothing of the second, a spinning one nearly all of it; 0.3 lies
    // between them with room for a slow machine.
    return ThreadCpuSeconds() - before < 0.3;
}

void DrainNonBlocking(int nSocket)
{
    char buffer[65536];
    // MSG_DONTWAIT ends the loop as soon as the buffer is empty, even on a blocking descriptor;
    // the end of the stream and errors end it too.
    while (recv(nSocket, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

// Takes a descriptor detached on the main thread and echoes what arrives.
class CEchoThread : public CThreadLoop
{
public:
    static constexpr int kAttach = 1300;
    std::atomic<bool> bServedOnThisThread{false};

    // The thread has to be finished here: once this body returns, the members that its handlers
    // use are destroyed, before the base class destructor runs.
    ~CEchoThread() override
    {
        PostQuit();
        wait();
        HasEnded();
    }

protected:
    void OnThreadMessage(const CThreadMessage& message) override
    {
        if (message.nMessage != kAttach)
            return;
        // The socket is created in the message handler, not in the constructor, because a Qt
        // socket notifier belongs to the thread that makes it.
        m_pSocket = std::make_unique<CProbeSocket>();
        m_pSocket->onReceive = [this](CProbeSocket& socket) {
            // Written on the serving thread and read by the test on the main thread, hence the
            // atomic.
            bServedOnThisThread = QThread::currentThread() == this;
            socket.SendAll(socket.received);
            socket.received.clear();
        };
        m_pSocket->Attach(int(message.wParam));
    }
    void ExitInstance() override { m_pSocket.reset(); }

private:
    std::unique_ptr<CProbeSocket> m_pSocket; // this thread only
};

} // namespace

// Lets the enum be a column type for addColumn and QFETCH. The macro has to stand outside the
// anonymous namespace, at global scope.
Q_DECLARE_METATYPE(CAsyncSocket::Family)

class TestAsyncSocket : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Catches a notifier touched from a foreign thread.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }

    void connectsAndCarriesDataBothWays()
    {
        CConnectedPair pair;
        QVERIFY(pair.Open());
        QCOMPARE(pair.listener.nAccepts, 1);

        QString strClientAddress, strPeerAddress;
        quint16 nClientPort = 0, nPeerPort = 0;
        QVERIFY(pair.client.GetSockName(strClientAddress, nClientPort));
        QVERIFY(pair.server.GetPeerName(strPeerAddress, nPeerPort));
        QCOMPARE(strPeerAddress, kLoopback);
        QCOMPARE(strClientAddress, kLoopback);
        // The port the server sees as its peer's is the client's own, which shows that both ends
        // belong to the same connection.
        QCOMPARE(nPeerPort, nClientPort);

        QCOMPARE(pair.client.Send("hello", 5), qint64(5));
        QTRY_COMPARE(pair.server.received, QByteArray("hello"));
        QVERIFY(pair.server.SendAll("world"));
        QTRY_COMPARE(pair.client.received, QByteArray("world"));
    }

    // Each family's texts, and an IPv4 client of a dual-stack listener given
    // by its own dotted address on both ends rather than as ::ffff:127.0.0.1.
    void familiesAndTheirAddresses_data()
    {
        using Family = CAsyncSocket::Family;
        QTest::addColumn<Family>("listener");
        QTest::addColumn<Family>("client");
        QTest::addColumn<QString>("server");
        QTest::newRow("IPv6") << Family::IPv6 << Family::IPv6 << QStringLiteral("::1");
        QTest::newRow("dual stack, IPv6 client") << Family::DualStack << Family::IPv6 << QStringLiteral("::1");
        QTest::newRow("dual stack, IPv4 client") << Family::DualStack << Family::IPv4 << kLoopback;
        // The long spelling is only used to connect; the test still expects "::1" back, so
        // addresses are reported in their short form whatever was typed.
        QTest::newRow("IPv6 spelt out") << Family::IPv6 << Family::IPv6 << QStringLiteral("0:0:0:0:0:0:0:1");
    }

    void familiesAndTheirAddresses()
    {
        QFETCH(CAsyncSocket::Family, listener);
        QFETCH(CAsyncSocket::Family, client);
        QFETCH(QString, server);
        if (!HasIPv6Loopback())
            QSKIP("no IPv6 loopback address");
        CConnectedPair pair;
        QVERIFY(pair.Open(listener, client, server));
        const QString strExpected = client == CAsyncSocket::Family::IPv4 ? kLoopback : QStringLiteral("::1");
        QString strPeer, strLocal, strClientPeer, strClientLocal;
        quint16 nPort = 0;
        QVERIFY(pair.server.GetPeerName(strPeer, nPort));
        QVERIFY(pair.server.GetSockName(strLocal, nPort));
        QVERIFY(pair.client.GetPeerName(strClientPeer, nPort));
        QVERIFY(pair.client.GetSockName(strClientLocal, nPort));
        QCOMPARE(strPeer, strExpected);
        QCOMPARE(strLocal, strExpected);
        QCOMPARE(strClientPeer, strExpected);
        QCOMPARE(strClientLocal, strExpected);
        QCOMPARE(pair.client.Send("v6", 2), qint64(2));
        QTRY_COMPARE(pair.server.received, QByteArray("v6"));
    }

    // An IPv6 socket leaves the IPv4 side of its port alone, so it takes no
    // IPv4 client; a dual-stack socket needs both sides. The IPv4 side is
    // this test's own socket, bound first, so nobody else's socket can
    // answer there.
    void familiesStayApart()
    {
        if (!HasIPv6Loopback())
            QSKIP("no IPv6 loopback address");
        CProbeSocket ipv4;
        QString strAddress;
        quint16 nPort = 0;
        // The system picks the port here, and the IPv6 and dual-stack sockets below ask for the
        // same number.
        QVERIFY(ipv4.Create(0) && ipv4.GetSockName(strAddress, nPort));
        CProbeSocket dualStack;
        QVERIFY(!dualStack.Create(nPort, false, CAsyncSocket::Family::DualStack));
        QCOMPARE(dualStack.GetLastError(), int(EADDRINUSE));

        CProbeSocket listener;
        // This can succeed only if the socket takes the IPv6 side alone, because the IPv4 side of
        // the port is still held by the first socket.
        QVERIFY(listener.Create(nPort, false, CAsyncSocket::Family::IPv6) && listener.Listen(5));
        QVERIFY(listener.GetSockName(strAddress, nPort));
        QCOMPARE(strAddress, QStringLiteral("::"));
        CProbeSocket client; // meets the bound, unlistened IPv4 socket
        QVERIFY(client.Socket() && client.Connect(kLoopback, nPort));
        // The connection is refused because the IPv4 socket is bound without listening. Had the
        // IPv6 listener covered IPv4 as well, it would have counted an accept.
        QTRY_COMPARE(client.nConnects, 1);
        QCOMPARE(client.nConnectError, int(ECONNREFUSED));
        QCOMPARE(listener.nAccepts, 0);
    }

    // Each family connects only to addresses of its own.
    void connectTakesItsOwnFamily()
    {
        if (!HasIPv6Loopback())
            QSKIP("no IPv6 loopback address");
        CProbeSocket ipv4;
        QVERIFY(ipv4.Socket());
        // The call itself fails, so nothing has to listen on port 5000 and no OnConnect is
        // awaited.
        QVERIFY(!ipv4.Connect(QStringLiteral("::1"), 5000));
        QCOMPARE(ipv4.GetLastError(), int(EINVAL));
        CProbeSocket ipv6;
        QVERIFY(ipv6.Socket(CAsyncSocket::Family::IPv6));
        QVERIFY(!ipv6.Connect(kLoopback, 5000));
        QCOMPARE(ipv6.GetLastError(), int(EINVAL));
    }

    // A connection that waits while accept notification is off is reported
    // only once it is on again, and is then whole.
    void acceptNotificationWaitsUntilTurnedOn()
    {
        CProbeSocket listener;
        CProbeSocket server;
        listener.onAccept = [&server](CProbeSocket& self) { self.Accept(server); };
        QString strAddress;
        quint16 nPort = 0;
        QVERIFY(listener.Create(0) && listener.Listen(5) && listener.GetSockName(strAddress, nPort));
        listener.SetAcceptNotification(false);
        CProbeSocket client;
        QVERIFY(client.Socket() && client.Connect(kLoopback, nPort));
        // The kernel completes the handshake for the listener's backlog, so the client is
        // connected and can send before anybody has accepted it.
        QTRY_COMPARE(client.nConnects, 1);
        QCOMPARE(client.Send("early", 5), qint64(5));
        // That something does not happen can only be shown by giving it time: the loop runs for
        // 200 ms with a connection waiting.
        QTest::qWait(200);
        QCOMPARE(listener.nAccepts, 0);

        listener.SetAcceptNotification(true);
        QTRY_COMPARE(listener.nAccepts, 1);
        QTRY_COMPARE(server.received, QByteArray("early"));
    }

    // The peer's address comes with the accept, as dotted text: bytes of one,
    // two and three digits and 0 (every 127.x address is loopback).
    void acceptGivesThePeerAddress_data()
    {
        QTest::addColumn<QByteArray>("peer");
        QTest::newRow("usual") << QByteArray("127.0.0.1");
        QTest::newRow("every width") << QByteArray("127.10.100.255");
        QTest::newRow("zero last") << QByteArray("127.255.9.0");
    }

    void acceptGivesThePeerAddress()
    {
        QFETCH(QByteArray, peer);
        CProbeSocket listener;
        QString strAddress;
        quint16 nPort = 0;
        QVERIFY(listener.Create(0) && listener.Listen(5) && listener.GetSockName(strAddress, nPort));
        // A plain blocking socket, as the test needs to choose the client's source address with
        // bind. Its connect returns once the handshake is done, so AcceptDescriptor finds the
        // connection waiting without a turn of the event loop.
        const int nClient = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(nClient >= 0);
        sockaddr_in local{};
        // The port stays 0, so the system picks one and only the address is fixed.
        local.sin_family = AF_INET;
        QCOMPARE(inet_pton(AF_INET, peer.constData(), &local.sin_addr), 1);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(nPort);
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(bind(nClient, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        QCOMPARE(::connect(nClient, reinterpret_cast<sockaddr*>(&remote), sizeof remote), 0);
        QString strPeer;
        const int nAccepted = listener.AcceptDescriptor(&strPeer);
        QVERIFY(nAccepted >= 0);
        QCOMPARE(strPeer, QString::fromLatin1(peer));
        close(nAccepted);
        close(nClient);
    }

    void sendAllWaitsForASlowReaderWithoutDispatching()
    {
        CConnectedPair pair;
        QVERIFY(pair.Open());
        // Fixed buffers (no auto-tuning) far smaller than the payload, so that
        // the sender meets a full buffer many times.
        const int nSmall = 64 * 1024;
        QCOMPARE(setsockopt(pair.server.Descriptor(), SOL_SOCKET, SO_SNDBUF, &nSmall, sizeof nSmall), 0);
        const int nReader = pair.client.Detach();
        QCOMPARE(setsockopt(nReader, SOL_SOCKET, SO_RCVBUF, &nSmall, sizeof nSmall), 0);
        // The descriptor comes out of the client non-blocking. With the flag cleared, recv in the
        // reader thread waits for data; otherwise the first empty buffer would end its loop with
        // EAGAIN.
        QCOMPARE(fcntl(nReader, F_SETFL, fcntl(nReader, F_GETFL) & ~O_NONBLOCK), 0);

        // Another socket of this thread gets a byte while the send blocks.
        int bystanderPair[2];
        QCOMPARE(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, bystanderPair), 0);
        CProbeSocket bystander;
        QVERIFY(bystander.Attach(bystanderPair[0]));
        bool bInSendAll = false;
        bool bDispatchedInside = false;
        // Plain bools are enough: the handler and the code that sets bInSendAll both run on this
        // thread.
        bystander.onReceive = [&](CProbeSocket&) { bDispatchedInside = bDispatchedInside || bInSendAll; };

        QByteArray payload(8 * 1024 * 1024, Qt::Uninitialized);
        // The values step by 7 modulo 251 (0, 7, 14 ... 245, 1, 8) and repeat every 251 bytes.
        // That period does not divide a power-of-two block size, so a block lost, repeated or out
        // of order changes the comparison.
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char(i * 7 % 251);
        QByteArray arrived;
        std::thread reader([&arrived, nReader, nPoke = bystanderPair[1], nTotal = payload.size()] {
            // The poke goes out before the pause, so the bystander's byte is waiting while SendAll
            // is stuck on full buffers. A SendAll that ran the event loop would deliver it then
            // and set bDispatchedInside.
            send(nPoke, "x", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            char buffer[1024];
            while (arrived.size() < nTotal) {
                const ssize_t nRead = recv(nReader, buffer, sizeof buffer, 0);
                if (nRead <= 0)
                    break;
                arrived.append(buffer, nRead);
            }
        });
        bInSendAll = true;
        const bool bSent = pair.server.SendAll(payload);
        bInSendAll = false;
        // Joined before the first check of the results: a failing QVERIFY or QCOMPARE returns from
        // the test, and destroying a thread that is still joinable ends the process.
        reader.join();
        close(nReader);

        QVERIFY(bSent);
        QCOMPARE(arrived.size(), payload.size());
        QVERIFY(arrived == payload);
        QVERIFY(!bDispatchedInside);
        QTRY_COMPARE(bystander.received, QByteArray("x")); // held, then delivered
        close(bystanderPair[1]);
    }

    void sendNotificationComesOnlyWhenAsked()
    {
        CConnectedPair pair;
        QVERIFY(pair.Open());
        const int nPeer = pair.server.Detach(); // nobody reads there for now

        const QByteArray block(65536, 'b');
        // Sends until both the client's send buffer and the unread receive buffer at the other end
        // are full, where Send fails with EAGAIN.
        while (pair.client.Send(block.constData(), block.size()) > 0) {
        }
        QCOMPARE(pair.client.GetLastError(), EAGAIN);
        QVERIFY(IdlesForASecond());
        QCOMPARE(pair.client.nSends, 0); // nothing after connecting, nothing while full

        // Reading at the other end makes room again. The Send that failed counts as the request,
        // so one notification comes without RequestSendNotification.
        QVERIFY(QTest::qWaitFor([&] {
            DrainNonBlocking(nPeer);
            return pair.client.nSends == 1;
        }, 5000));
        pair.client.RequestSendNotification();
        QTRY_COMPARE(pair.client.nSends, 2);
        // The socket now stays writable, so a write notifier left on would fire at every turn of
        // the loop and show up both as CPU time and in nSends.
        QVERIFY(IdlesForASecond());
        QCOMPARE(pair.client.nSends, 2); // once per request
        close(nPeer);
    }

    void peerEndIsReportedOnceWithoutBusyLoop_data()
    {
        QTest::addColumn<int>("readMode");
        QTest::addColumn<int>("pieceSize");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("closeError");
        QTest::addColumn<bool>("closeOnEnd");
        const int piece = int(CProbeSocket::ReadMode::OnePiece);
        const int drain = int(CProbeSocket::ReadMode::UntilNothingLeft);
        // One Receive per notification: the 11 bytes take four reads (3 + 3 + 3 + 2), and a
        // further one meets the end. The end must therefore not be reported while bytes are left.
        QTest::newRow("close, read 3 bytes a time") << piece << 3 << false << QByteArray("hello world") << 0 << false;
        QTest::newRow("close, read all there is") << drain << 4096 << false << QByteArray("hello world") << 0 << false;
        QTest::newRow("reset") << piece << 4096 << true << QByteArray() << int(ECONNRESET) << false;
        // A handler that closes on the end it read is not told again.
        QTest::newRow("close, handler closes") << drain << 4096 << false << QByteArray("hi") << 0 << true;
        // The error column plays no part where the handler closes, as no OnClose is expected
        // there.
        QTest::newRow("reset, handler closes") << piece << 4096 << true << QByteArray() << 0 << true;
    }

    void peerEndIsReportedOnceWithoutBusyLoop()
    {
        QFETCH(int, readMode);
        QFETCH(int, pieceSize);
        QFETCH(bool, reset);
        QFETCH(QByteArray, data);
        QFETCH(int, closeError);
        QFETCH(bool, closeOnEnd);

        CConnectedPair pair;
        QVERIFY(pair.Open());
        pair.server.eReadMode = CProbeSocket::ReadMode(readMode);
        pair.server.nPieceSize = pieceSize;
        if (closeOnEnd)
            pair.server.onReceive = [](CProbeSocket& self) {
                // Closes from within OnReceive, on the very read that met the end, so the socket
                // has to cope with being closed inside its own notification.
                if (self.nEndsSeenByReceive > 0)
                    self.Close();
            };
        if (reset) {
            // Lingering switched on with a time of zero makes the close send a reset instead of an
            // orderly end.
            const linger abortive{1, 0};
            QCOMPARE(setsockopt(pair.client.Descriptor(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive), 0);
        } else {
            QCOMPARE(pair.client.Send(data.constData(), data.size()), qint64(data.size()));
        }
        pair.client.Close();

        QTRY_COMPARE(pair.server.nEndsSeenByReceive, 1);
        const int nCloses = closeOnEnd ? 0 : 1;
        QTRY_COMPARE(pair.server.nCloses, nCloses);
        QCOMPARE(pair.server.received, data); // the end comes after every byte
        if (nCloses == 1)
            QCOMPARE(pair.server.nCloseError, closeError);
        const int nReceives = pair.server.nReceives;
        // A socket whose peer has gone stays readable for good, so a read notifier left on would
        // keep firing here.
        QVERIFY(IdlesForASecond());
        QCOMPARE(pair.server.nCloses, nCloses);
        QCOMPARE(pair.server.nEndsSeenByReceive, 1);
        QCOMPARE(pair.server.nReceives, nReceives);
    }

    void connectFailureIsReported_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("error");
        // "started" is what Connect returns. A refusal comes later through OnConnect, whereas a
        // malformed address fails in the call and leaves its error in GetLastError.
        QTest::newRow("refused") << kLoopback << true << int(ECONNREFUSED);
        QTest::newRow("part out of range") << QStringLiteral("300.1.1.1") << false << int(EINVAL);
        QTest::newRow("three parts") << QStringLiteral("10.1.2") << false << int(EINVAL);
    }

    void connectFailureIsReported()
    {
        QFETCH(QString, address);
        QFETCH(bool, started);
        QFETCH(int, error);

        // Bound but not listening: the port is taken and refuses connections.
        CAsyncSocket holder;
        QVERIFY(holder.Create(0));
        QString strHolderAddress;
        quint16 nPort = 0;
        QVERIFY(holder.GetSockName(strHolderAddress, nPort));

        CProbeSocket client;
        QVERIFY(client.Socket());
        QCOMPARE(client.Connect(address, nPort), started);
        if (!started) {
            QCOMPARE(client.GetLastError(), error);
            return;
        }
        QTRY_COMPARE(client.nConnects, 1);
        QCOMPARE(client.nConnectError, error);
        QVERIFY(IdlesForASecond());
        QCOMPARE(client.nConnects, 1);
        // A connection that never came about reports its failure once and nothing else: no data,
        // no room to send, no close.
        QCOMPARE(client.nReceives + client.nSends + client.nCloses, 0);
    }

    void reuseAddressOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("firstReuses");
        QTest::addColumn<bool>("secondReuses");
        QTest::addColumn<bool>("secondBinds");
        // Linux lets two unlistened sockets share a port only when both ask.
        QTest::newRow("both ask") << true << true << true;
        QTest::newRow("only the first asks") << true << false << false;
        QTest::newRow("only the second asks") << false << true << false;
        QTest::newRow("neither asks") << false << false << false;
    }

    void reuseAddressOnlyWhenAsked()
    {
        QFETCH(bool, firstReuses);
        QFETCH(bool, secondReuses);
        QFETCH(bool, secondBinds);

        CAsyncSocket first;
        // The first socket stays open to the end of the test and so keeps holding the port that
        // the second one asks for.
        QVERIFY(first.Create(0, firstReuses));
        QString strAddress;
        quint16 nPort = 0;
        QVERIFY(first.GetSockName(strAddress, nPort));

        CAsyncSocket second;
        QCOMPARE(second.Create(nPort, secondReuses), secondBinds);
        if (!secondBinds) {
            QCOMPARE(second.GetLastError(), int(EADDRINUSE));
            // A failed bind must not leave a half-made socket open.
            QVERIFY(!second.IsOpen());
        }
    }

    void detachedConnectionIsServedOnAnotherThread()
    {
        CConnectedPair pair;
        QVERIFY(pair.Open());
        // Detach hands the bare descriptor to the caller and leaves the server object closed; from
        // here the descriptor travels to the thread as a number in a message.
        const int nSocket = pair.server.Detach();
        QVERIFY(nSocket >= 0);
        QVERIFY(!pair.server.IsOpen());

        CEchoThread thread;
        thread.start();
        thread.PostThreadMessage(CEchoThread::kAttach, quintptr(nSocket));
        QCOMPARE(pair.client.Send("ping", 4), qint64(4));
        QTRY_COMPARE(pair.client.received, QByteArray("ping"));
        QVERIFY(thread.bServedOnThisThread);
        QCOMPARE(pair.server.nReceives, 0); // the main thread no longer hears it
    }

    // The notifiers a closed connection left serve the next connection of
    // the pool, for its own descriptor, and tell the closed one nothing.
    void pooledNotifiersServeTheNextConnection()
    {
        // Declared before the two pairs, so it is destroyed after them and outlives the sockets
        // that use it.
        CSocketNotifierPool pool;
        const auto carries = [&pool](CConnectedPair& pair, const QByteArray& text) {
            // Set before Open, because it is the accept inside Open that gives the server socket
            // its descriptor.
            pair.server.SetNotifierPool(&pool);
            return pair.Open() && pair.client.Send(text.constData(), text.size()) == text.size()
                && QTest::qWaitFor([&] { return pair.server.received == text; }, 5000);
        };
        CConnectedPair first;
        QVERIFY(carries(first, "one"));
        first.server.Close();
        CConnectedPair second;
        QVERIFY(carries(second, "two"));
        second.client.Close();
        QTRY_COMPARE(second.server.nCloses, 1);
        // Still the single notification that brought "one": neither the data nor the end of the
        // second connection reached the closed socket.
        QCOMPARE(first.server.nReceives, 1);
        QCOMPARE(first.server.nCloses, 0);
    }

    // Held, a connection records what it should watch and tells nothing
    // until it is armed; then what waits arrives.
    void heldNotifiersWaitUntilArmed()
    {
        CConnectedPair pair;
        // Held before the connection exists, so that it covers the accept too. Open still
        // succeeds, as it needs only the listener's and the client's notifications.
        pair.server.HoldNotifiers();
        QVERIFY(pair.Open());
        QCOMPARE(pair.client.Send("held", 4), qint64(4));
        QTest::qWait(100);
        QCOMPARE(pair.server.nReceives, 0);
        pair.server.ArmNotifiers();
        QTRY_COMPARE(pair.server.received, QByteArray("held"));
    }

    void urgentByte_data()
    {
        QTest::addColumn<bool>("keepInline");
        QTest::addColumn<bool>("ignoreUrgent");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("urgentNotifications");
        // TCP marks "C" as urgent. Kept inline, it stays at its place in the stream and no
        // notification comes. Otherwise it is taken out, leaving "ABD", and OnOutOfBandData is
        // called once unless urgent data is ignored.
        QTest::newRow("inline") << true << false << QByteArray("ABCD") << 0;
        QTest::newRow("out of band") << false << false << QByteArray("ABD") << 1;
        QTest::newRow("out of band, ignored") << false << true << QByteArray("ABD") << 0;
    }

    void urgentByte()
    {
        QFETCH(bool, keepInline);
        QFETCH(bool, ignoreUrgent);
        QFETCH(QByteArray, stream);
        QFETCH(int, urgentNotifications);

        CConnectedPair pair;
        QVERIFY(pair.Open());
        if (ignoreUrgent)
            pair.server.IgnoreUrgentData();
        // Chosen before the first byte is sent, so that the setting is in force when the urgent
        // byte arrives.
        QVERIFY(pair.server.SetOobInline(keepInline));
        const int nClient = pair.client.Descriptor();
        QCOMPARE(send(nClient, "AB", 2, MSG_NOSIGNAL), ssize_t(2));
        QCOMPARE(send(nClient, "C", 1, MSG_OOB | MSG_NOSIGNAL), ssize_t(1));
        QCOMPARE(send(nClient, "D", 1, MSG_NOSIGNAL), ssize_t(1));
        QTRY_COMPARE(pair.server.received, stream);
        QTRY_COMPARE(pair.server.nUrgent, urgentNotifications);
    }
};

// A core application without a GUI is enough, as the tests need only its event loop on the main
// thread.
QTEST_GUILESS_MAIN(TestAsyncSocket)
#include "tst_asyncsocket.moc"
