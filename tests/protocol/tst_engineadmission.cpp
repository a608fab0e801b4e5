// Greeting and admission of new connections: the three rules in their order,
// their replies, what the server counts and reports, many clients at once.
#include "EngineHarness.h"

#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Replies are compared as whole strings, so a change of wording fails these tests.
// hundredClientsAtOnce also uses this one to tell refused clients from greeted ones.
const QString strTooManyUsers = u"421 Too many users are connected, please try again later."_s;
const QString strDenied = u"421 Access denied, IP address was rejected by the server."_s;
const QString strTooManyForAddress = u"421 Too many connections for this IP address, please try again later."_s;
const QString strLocal = u"127.0.0.1"_s;

// Connects to the port and resets the connection at once, before the
// server has had a chance to look at it.
bool ConnectAndReset(quint16 nPort)
{
    // The blocking connect returns once the kernel has finished the handshake, so the connection
    // can sit in the listen queue before the server accepts it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(nPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bConnected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Linger switched on with a time of zero makes close() send a reset instead of an orderly end.
    // Without it the server would still find a readable peer address on the socket.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    return bConnected;
}

} // namespace

// Each test builds its own EngineHarness, so counters, address lists and recorded events start
// afresh for every data row.
class TestEngineAdmission : public QObject
{
    Q_OBJECT

private slots:
    void greeting_data()
    {
        QTest::addColumn<QString>("welcome");
        QTest::addColumn<QString>("greeting");
        // A null welcome tells greeting() to leave the setting alone, so this row checks the
        // built-in text.
        QTest::newRow("default") << QString() << u"220 Welcome to Quillon Tarvex Server"_s;
        // The message is split at CR LF. Lines before the last get "220- " and the last gets "220
        // ", which ends the reply for the client.
        QTest::newRow("two lines") << u"Line1\r\nLine2"_s << u"220- Line1\r\n220 Line2"_s;
        QTest::newRow("three lines") << u"A\r\nB\r\nC"_s << u"220- A\r\n220- B\r\n220 C"_s;
        // The trailing line break leaves an empty last line, so the reply closes with a bare "220
        // ".
        QTest::newRow("ends with a line break") << u"Hello\r\n"_s << u"220- Hello\r\n220 "_s;
        // A lone LF does not split the message. The expected text holds a backslash and the letter
        // n, all on one final "220 " line.
        QTest::newRow("bare LF shown escaped") << u"a\nb"_s << u"220 a\\nb"_s;
        QTest::newRow("percent sent as it is") << u"100% %s %d"_s << u"220 100% %s %d"_s;
    }

    void greeting()
    {
        QFETCH(QString, welcome);
        EngineHarness harness;
        // The test is for null, not empty, because only the null row stands for the default.
        if (!welcome.isNull())
            harness.Server().SetWelcomeMessage(welcome);
        QVERIFY(harness.Start());
        FtpTestClient client;
        QTEST(harness.Connect(client), "greeting");
        // Nothing may follow the final line, or the next command would read a leftover as its
        // answer.
        QVERIFY(client.pendingBytes().isEmpty());
    }

    // Each row gives the settings, how many connections to open and the fate of the last one;
    // admission() expects the earlier ones to be greeted.
    void admission_data()
    {
        QTest::addColumn<int>("maxUsers");
        QTest::addColumn<int>("maxPerAddress");
        QTest::addColumn<int>("filterMode");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("connections");
        QTest::addColumn<QString>("refusal"); // of the last connection; empty: greeted
        QTest::addColumn<QString>("limitEvent"); // fired for the refusal
        const QString users = u"CONNECTION_LIMIT_REACHED"_s;
        const QString perAddress = u"CONNECTIONPERIP_LIMIT_REACHED"_s;

        QTest::newRow("10th of MaxUsers 10 greeted") << 10 << 100 << 0 << false << 10 << QString() << QString();
        QTest::newRow("11th of MaxUsers 10 refused") << 10 << 100 << 0 << false << 11 << strTooManyUsers << users;
        // Zero means nobody gets in, not that the limit is off. The same holds for
        // MaxIPConnections 0 below.
        QTest::newRow("MaxUsers 0 refuses the first") << 0 << 100 << 0 << false << 1 << strTooManyUsers << users;
        QTest::newRow("3rd of MaxIPConnections 3 greeted") << 100 << 3 << 0 << false << 3 << QString() << QString();
        QTest::newRow("4th of MaxIPConnections 3 refused") << 100 << 3 << 0 << false << 4 << strTooManyForAddress << perAddress;
        QTest::newRow("MaxIPConnections 0 refuses the first") << 100 << 0 << 0 << false << 1 << strTooManyForAddress << perAddress;
        // A setting of 500 behaves as 99: the 100th connection is refused and the 99th greeted.
        // MaxUsers 200 keeps the user limit out of the way.
        QTest::newRow("100th of MaxIPConnections 500 refused") << 200 << 500 << 0 << false << 100 << strTooManyForAddress << perAddress;
        QTest::newRow("99th of MaxIPConnections 500 greeted") << 200 << 500 << 0 << false << 99 << QString() << QString();
        QTest::newRow("mode 0 admits a listed address") << 10 << 10 << 0 << true << 1 << QString() << QString();
        // A refusal by the filter has its own reply but no limit event, hence the empty last
        // column.
        QTest::newRow("mode 1 refuses a listed address") << 10 << 10 << 1 << true << 1 << strDenied << QString();
        QTest::newRow("mode 1 admits an unlisted address") << 10 << 10 << 1 << false << 1 << QString() << QString();
        QTest::newRow("mode 2 refuses with an empty list") << 10 << 10 << 2 << false << 1 << strDenied << QString();
        QTest::newRow("mode 2 admits a listed address") << 10 << 10 << 2 << true << 1 << QString() << QString();
        // The address is listed, which would admit it in mode 2, so the refusal comes from the
        // unknown mode itself.
        QTest::newRow("unknown mode refuses") << 10 << 10 << 3 << true << 1 << strDenied << QString();
        // All three rules would refuse here, so the reply shows which is asked first. The next row
        // lifts the user limit and leaves the filter and the address limit to compete.
        QTest::newRow("user limit before the filter") << 0 << 0 << 2 << false << 1 << strTooManyUsers << users;
        QTest::newRow("filter before the address limit") << 10 << 0 << 2 << false << 1 << strDenied << QString();
    }

    // The earlier connections stay open, so the last one meets the limits.
    void admission()
    {
        QFETCH(int, maxUsers);
        QFETCH(int, maxPerAddress);
        QFETCH(int, filterMode);
        QFETCH(bool, listed);
        QFETCH(int, connections);
        QFETCH(QString, refusal);
        QFETCH(QString, limitEvent);

        EngineHarness harness;
        harness.RecordEvents();
        CFTPServer& server = harness.Server();
        server.SetMaxUsers(maxUsers);
        server.SetMaxIPConnections(maxPerAddress);
        server.SetIPFilterMode(filterMode);
        if (listed)
            QVERIFY(server.GetSecurityManager().UpdateIPList({strLocal}));
        QVERIFY(harness.Start());

        // Held by pointer so that the clients stay open, and stay where they are, while the vector
        // grows.
        std::vector<std::unique_ptr<FtpTestClient>> clients;
        for (int i = 0; i < connections - 1; ++i) {
            clients.push_back(std::make_unique<FtpTestClient>());
            QCOMPARE(harness.Connect(*clients.back()), u"220 Welcome to Quillon Tarvex Server"_s);
        }
        FtpTestClient last;
        const QString reply = harness.Connect(last);
        const bool bRefused = !refusal.isEmpty();
        QCOMPARE(reply, bRefused ? refusal : u"220 Welcome to Quillon Tarvex Server"_s);
        // With MaxUsers 10 and 11 connections, nOpen is 10 while the total and the maximum are
        // both 11.
        const int nOpen = bRefused ? connections - 1 : connections;
        if (bRefused)
            QVERIFY(last.waitForClosed());

        // A refused connection still counts towards the total and maximum.
        QTRY_COMPARE(server.GetCounter(COUNTER_CURRENT_CONNECTIONS), nOpen);
        QCOMPARE(server.GetCounter(COUNTER_TOTAL_CONNECTIONS), connections);
        QCOMPARE(server.GetCounter(COUNTER_MAX_CONNECTIONS), connections);
        // The count per address drops the refused connection again, unlike the total and maximum
        // above.
        QCOMPARE(server.GetConnectionCount(strLocal), nOpen);

        const QList<unsigned> ids = harness.Sink().ConnectedIds();
        // Refused connections are announced as connected too. As they were opened one after
        // another, the last id belongs to the last client.
        QCOMPARE(ids.size(), connections);
        const unsigned lastId = ids.constLast();
        QVERIFY(harness.Sink().HasTrace(0, u"[%1] 使用者建立連線， IP 127.0.0.1."_s.arg(lastId)));
        QVERIFY(harness.Sink().Calls().contains(u"OnUserConnect %1 <未知> 127.0.0.1"_s.arg(lastId)));
        // The greeted connections are still open at this point, so a disconnect is expected for
        // the last id only if it was refused.
        QCOMPARE(harness.Sink().Calls().contains(u"OnUserDisconnect %1 <未知帳號>"_s.arg(lastId)), bRefused);
        QCOMPARE(harness.Sink().HasTrace(0, u"[%1] 127.0.0.1 使用者已離線"_s.arg(lastId)), bRefused);

        // Refused: connected, the limit's own event, disconnected.
        QStringList events(connections, u"CLIENT_CONNECTED"_s);
        if (!limitEvent.isEmpty())
            events.append(limitEvent);
        if (bRefused)
            events.append(u"CLIENT_DISCONNECTED"_s);
        QCOMPARE(harness.Events(), events);

        clients.clear();
        last.close();
        // The server notices closed clients on its own threads, so the counters are polled until
        // they settle. The total stays as it was, since it counts connections made and not those
        // open.
        QTRY_COMPARE(server.GetCounter(COUNTER_CURRENT_CONNECTIONS), 0);
        QCOMPARE(server.GetConnectionCount(strLocal), 0);
        QTRY_COMPARE(server.GetLiveThreadCount(), 0);
        QCOMPARE(server.GetCounter(COUNTER_TOTAL_CONNECTIONS), connections);
    }

    // All hundred wait in the listen queue before the server sees any, so
    // their threads start together and race through admission.
    void hundredClientsAtOnce()
    {
        constexpr int nClients = 100;
        EngineHarness harness;
        CFTPServer& server = harness.Server();
        server.SetMaxUsers(50);
        // The address limit lies well above the 50 users, so refusals are expected to carry the
        // user limit's reply; another one fails the comparison below.
        server.SetMaxIPConnections(100);
        QVERIFY(harness.Start());

        std::vector<std::unique_ptr<FtpTestClient>> clients;
        for (int i = 0; i < nClients; ++i) {
            clients.push_back(std::make_unique<FtpTestClient>());
            // This connects without reading the greeting. Waiting for each reply here would admit
            // the clients one by one and there would be no race.
            QVERIFY(clients.back()->connect(harness.Port()));
        }
        int nGreeted = 0;
        for (const auto& client : clients) {
            const QString reply = client->readReply();
            if (reply == strTooManyUsers)
                continue;
            QCOMPARE(reply, u"220 Welcome to Quillon Tarvex Server"_s);
            ++nGreeted;
        }
        // A refused connection counts until it has ended, so it can take a place from another that
        // would have fitted. The number greeted therefore varies from run to run, and just its
        // bounds can be checked.
        QVERIFY2(nGreeted >= 1 && nGreeted <= 50, qPrintable(QString::number(nGreeted)));
        QTRY_COMPARE(server.GetCounter(COUNTER_CURRENT_CONNECTIONS), nGreeted);
        QCOMPARE(server.GetCounter(COUNTER_TOTAL_CONNECTIONS), nClients);

        clients.clear();
        QTRY_COMPARE(server.GetCounter(COUNTER_CURRENT_CONNECTIONS), 0);
        QCOMPARE(server.GetConnectionCount(strLocal), 0);
        QTRY_COMPARE(server.GetLiveThreadCount(), 0);
        // Greeted and refused connections alike report their end once, which makes 100 in all.
        QCOMPARE(harness.Sink().CallsOf(u"OnUserDisconnect "_s).size(), nClients);
    }

    // A connection that is gone before its thread can read the peer address
    // ends without being counted, traced or reported.
    void unreadablePeerAddressLeavesCountersAlone()
    {
        EngineHarness harness;
        CFTPServer& server = harness.Server();
        QVERIFY(harness.Start());
        QVERIFY(ConnectAndReset(harness.Port()));
        // Accepted in order: once the next client is greeted, the reset one
        // has been taken from the queue and given its thread.
        FtpTestClient client;
        QCOMPARE(harness.Connect(client), u"220 Welcome to Quillon Tarvex Server"_s);
        // One live thread means that the reset connection's thread has ended, so the counts below
        // can no longer change because of it.
        QTRY_COMPARE(server.GetLiveThreadCount(), 1);

        QCOMPARE(server.GetCounter(COUNTER_TOTAL_CONNECTIONS), 1);
        QCOMPARE(server.GetCounter(COUNTER_CURRENT_CONNECTIONS), 1);
        QCOMPARE(server.GetConnectionCount(strLocal), 1);
        QCOMPARE(harness.Sink().CallsOf(u"OnUserConnect "_s).size(), 1);
        QVERIFY(harness.Sink().CallsOf(u"OnUserDisconnect "_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEngineAdmission)
#include "tst_engineadmission.moc"
