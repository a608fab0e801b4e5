// Starting and stopping the server, the listen backlog, the idle timeout,
// faults on a connection thread, and that connections leave no threads or
// descriptors behind.
#include "EngineHarness.h"
#include "foundation/AsyncSocket.h"
#include "server/ConnectThread.h"
#include "server/FaultGuard.h"

#include <QElapsedTimer>
#include <QTest>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Runs the server inside the test process against real loopback clients and checks its state, its
// trace lines and the process's own threads and descriptors. The server accepts connections and
// handles posted notifications on the test's thread, so they progress only while a QTRY macro or a
// client call lets events run. Several tests rely on this to fix what has happened before a check.
// Each test makes its own EngineHarness, whose sink records calls and traces in order.
const QString strGreeting = u"220 Welcome to Quillon Tarvex Server"_s;

// Builds the line expected from the server's own thread, which is the caller's: id 4711 and text
// "x" give "[4711] x". The text is appended after arg(), so a percent sign in it is left alone.
QString MainTrace(const QString& text)
{
    return u"[%1] "_s.arg(CFTPServer::CurrentThreadId()) + text;
}

// Starts connecting without letting the server run; the system completes
// the connection on its own only while the listen queue has room.
int ConnectWithoutAccept(quint16 nPort)
{
    // The socket does not block, so connect() returns before the outcome is known; IsConnected()
    // finds it out later. The caller owns the descriptor and closes it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(nPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return fd;
}

bool IsConnected(int fd)
{
    // A failed connect makes the socket writable too, so SO_ERROR must also read 0. poll() waits
    // up to 1 s without running Qt events, which keeps the server from accepting meanwhile.
    pollfd pfd{fd, POLLOUT, 0};
    int error = -1;
    socklen_t length = sizeof error;
    return ::poll(&pfd, 1, 1000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

int ThreadCount()
{
    return CountProcEntries(u"/proc/self/task"_s);
}

int DescriptorCount()
{
    return CountProcEntries(u"/proc/self/fd"_s);
}

} // namespace

class TestEngineLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void startAndStopOnlyOnce()
    {
        EngineHarness harness;
        CFTPServer& server = harness.Server();
        // Stopping a server that was never started is refused, as is a second stop further down.
        QVERIFY(!server.Stop());
        QVERIFY(harness.Start());
        QVERIFY(server.IsActive());
        QVERIFY(harness.Port() != 0);
        // The trace names the port as configured, 0, and not the one the system chose, which
        // Port() returns.
        QVERIFY(harness.Sink().HasTrace(0, MainTrace(u"伺服器已啟動，通訊埠 0 。"_s)));

        // A refused second start must leave no trace line either.
        const qsizetype nTraces = harness.Sink().Traces().size();
        QVERIFY(!harness.Start());
        QCOMPARE(harness.Sink().Traces().size(), nTraces);

        QVERIFY(server.Stop());
        QVERIFY(!server.IsActive());
        QCOMPARE(harness.Sink().Traces().constLast().strText, MainTrace(u"伺服器已停止"_s));
        QVERIFY(!server.Stop());

        // Started again on the same port, with connections of the last run
        // closed only moments ago.
        server.SetPort(harness.Port());
        QVERIFY(harness.Start());
        FtpTestClient client;
        QCOMPARE(harness.Connect(client), strGreeting);
    }

    void portInUse()
    {
        CAsyncSocket other;
        // Port 0 lets the system pick a free port, which is read back below. The socket stays open
        // for the whole test, so the port remains taken.
        QVERIFY(other.Create(0) && other.Listen(5));
        QString strAddress;
        quint16 nPort = 0;
        QVERIFY(other.GetSockName(strAddress, nPort));

        EngineHarness harness;
        harness.Server().SetPort(nPort);
        QVERIFY(!harness.Start());
        QVERIFY(!harness.Server().IsActive());
        QVERIFY(harness.Sink().HasTrace(3, MainTrace(u"無法啟動伺服器，通訊埠 %1 已被佔用！"_s.arg(nPort))));
    }

    // With MaxIPConnections 1 the backlog is still 5: six connections
    // complete before the server accepts any.
    void listenBacklogIsAtLeastFive()
    {
        EngineHarness harness;
        harness.Server().SetMaxIPConnections(1);
        QVERIFY(harness.Start());
        std::vector<int> sockets;
        // Linux lets one connection more than the backlog complete, so a backlog of 5 gives 6.
        for (int i = 0; i < 6; ++i)
            sockets.push_back(ConnectWithoutAccept(harness.Port()));
        for (int fd : sockets)
            QVERIFY(IsConnected(fd));
        // The clients are gone before the server accepts. It still has to count all six, then end
        // their threads.
        for (int fd : sockets)
            ::close(fd);
        QTRY_COMPARE(harness.Server().GetCounter(COUNTER_TOTAL_CONNECTIONS), 6);
        QTRY_COMPARE(harness.Server().GetLiveThreadCount(), 0);
    }

    void stopWithConnectionsOpen()
    {
        constexpr int nClients = 50;
        EngineHarness harness;
        CFTPServer& server = harness.Server();
        server.SetMaxUsers(100);
        server.SetMaxIPConnections(100);
        QVERIFY(harness.Start());
        std::vector<std::unique_ptr<FtpTestClient>> clients;
        for (int i = 0; i < nClients; ++i) {
            clients.push_back(std::make_unique<FtpTestClient>());
            QCOMPARE(harness.Connect(*clients.back()), strGreeting);
        }

        QElapsedTimer timer;
        timer.start();
        QVERIFY(server.Stop());
        // The limit covers all 50 connections together, about 60 ms for each.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QTRY_COMPARE(server.GetLiveThreadCount(), 0);
        QCOMPARE(server.GetCounter(COUNTER_CURRENT_CONNECTIONS), 0);
        QCOMPARE(server.GetConnectionCount(u"127.0.0.1"_s), 0);

        const EngineSink& sink = harness.Sink();
        const QList<unsigned> ids = sink.ConnectedIds();
        QCOMPARE(ids.size(), nClients);
        const int nStopped = sink.TraceIndex(MainTrace(u"伺服器已停止"_s));
        QVERIFY(nStopped >= 0);
        for (unsigned id : ids) {
            const int nClosing = sink.TraceIndex(u"[%1] 關閉執行緒..."_s.arg(id));
            const int nEnded = sink.TraceIndex(u"[%1] 執行緒已停止"_s.arg(id));
            // Each connection must trace its closing, then its end, and both before the server's
            // own last line. The test for nClosing >= 0 keeps a missing closing line from passing
            // as an early one.
            QVERIFY(nClosing >= 0 && nClosing < nEnded && nEnded < nStopped);
            QVERIFY(sink.Calls().contains(u"OnUserDisconnect %1 <未知帳號>"_s.arg(id)));
        }
        for (const auto& client : clients)
            QVERIFY(client->waitForClosed());
    }

    // The timeout is read at every tick: lowered to 0 minutes, a silent
    // client is ended at the next tick.
    void idleTimeout()
    {
        EngineHarness harness;
        CFTPServer& server = harness.Server();
        server.SetTimeout(5);
        QVERIFY(harness.Start());
        FtpTestClient client;
        QCOMPARE(harness.Connect(client), strGreeting);
        // An empty reply means 2.5 s passed in silence: under a timeout of 5 minutes nothing may
        // be sent.
        QCOMPARE(client.readReply(2500), QString());

        server.SetTimeout(0);
        QCOMPARE(client.readReply(), u"426 Connection timed out, aborting transfer"_s);
        QVERIFY(client.waitForClosed());
        QTRY_COMPARE(server.GetCounter(COUNTER_CURRENT_CONNECTIONS), 0);
    }

    void connectionsLeaveNothingBehind()
    {
        EngineHarness harness;
        CFTPServer& server = harness.Server();
        server.SetMaxUsers(5);
        server.SetMaxIPConnections(10);
        QVERIFY(harness.Start());
        {
            // The first connection may set up things that stay for the life of the process, so the
            // baseline is taken only after it has come and gone.
            FtpTestClient warmUp;
            QCOMPARE(harness.Connect(warmUp), strGreeting);
        }
        QTRY_COMPARE(server.GetLiveThreadCount(), 0);
        const int nThreads = ThreadCount();
        const int nDescriptors = DescriptorCount();

        // Greeted, refused, quitting and kicked connections.
        std::vector<std::unique_ptr<FtpTestClient>> clients;
        // Eight clients against a limit of 5 users make some be refused. These get a line as well,
        // so only an empty answer is an error.
        for (int i = 0; i < 8; ++i) {
            clients.push_back(std::make_unique<FtpTestClient>());
            QVERIFY(!harness.Connect(*clients.back()).isEmpty());
        }
        // The first client came in while there was room, so it is one that was greeted and can
        // quit.
        QCOMPARE(clients[0]->command(u"QUIT"_s), u"221 Bye"_s);
        // The kick goes by address, which all clients share, so it ends every connection still
        // open.
        server.KickUser(u"127.0.0.1"_s);
        for (const auto& client : clients)
            QVERIFY(client->waitForClosed());
        // The clients live in the same process, so their sockets would be counted as well if they
        // were not destroyed first.
        clients.clear();
        QTRY_COMPARE(server.GetLiveThreadCount(), 0);
        // A system thread can outlast the server's count of it by a moment, so this is polled.
        QTRY_COMPARE(ThreadCount(), nThreads);
        QCOMPARE(DescriptorCount(), nDescriptors);

        QVERIFY(server.Stop());
        QCOMPARE(DescriptorCount(), nDescriptors - 2); // the listening socket and its spare descriptor
    }

    void faultEndsOnlyThatConnection()
    {
        EngineHarness harness;
        CFTPServer& server = harness.Server();
        QVERIFY(harness.Start());
        FtpTestClient victim;
        FtpTestClient bystander;
        QCOMPARE(harness.Connect(victim), strGreeting);
        QCOMPARE(harness.Connect(bystander), strGreeting);
        // The victim connected first, so the first id is its own.
        const unsigned id = harness.Sink().ConnectedIds().constFirst();

        CConnectThread* pThread = server.FindThread(id);
        QVERIFY(pThread);
        pThread->InjectFaultForTesting();
        QVERIFY(victim.waitForClosed());
        QTRY_COMPARE(server.GetCounter(COUNTER_CURRENT_CONNECTIONS), 1);
        QVERIFY(harness.Sink().Calls().contains(u"OnUserDisconnect %1 <未知帳號>"_s.arg(id)));

        // The report must name the very address the injected fault writes to, padded to eight hex
        // digits: 10 becomes 00000010.
        const QString address = QString::number(CFaultGuard::AccessViolationAddress(), 16).rightJustified(8, u'0');
        // The pattern is anchored at both ends, so nothing may precede or follow the report.
        // Addresses may run longer than eight digits, and the stack is eight rows of four words.
        // The full stop at the end is added by the trace line.
        const QRegularExpression report(
            u"^\\[%1\\] Exception caught by ThreadExceptionHandler\\(\\):\r\n"
            "Exception      : 0000000b\r\n"
            "Address        : [0-9a-f]{8,}\r\n"
            "Access Type    : write\r\n"
            "Access Address : %2\r\n\r\n"
            "Stack Trace:\r\n"
            "(([0-9a-f]{8,} ){3}[0-9a-f]{8,}\r\n){8}\\.$"_s.arg(id).arg(address));
        QTRY_VERIFY(std::any_of(harness.Sink().Traces().begin(), harness.Sink().Traces().end(),
                                [&](const EngineTrace& trace) {
                                    return trace.nLevel == 3 && report.match(trace.strText).hasMatch();
                                }));

        // Any proper answer shows that the other connection's thread survived; 530 is right
        // because it never logged in.
        QCOMPARE(bystander.command(u"NOOP"_s), u"530 Please login with USER and PASS."_s);
        FtpTestClient newcomer;
        QCOMPARE(harness.Connect(newcomer), strGreeting);
    }
};

QTEST_GUILESS_MAIN(TestEngineLifecycle)
#include "tst_enginelifecycle.moc"
