// Ending connections from the server's side (kick, disconnect, repeated
// failed logins) and the list of online users.
#include "EngineHarness.h"

#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString strGreeting = u"220 Welcome to Quillon Tarvex Server"_s;
// The answer to commands sent before a login, also after USER alone.
const QString strNotLoggedIn = u"530 Please login with USER and PASS."_s;

// Still served: any command gets its answer.
bool IsServed(FtpTestClient& client)
{
    // This works for connections that have not logged in, as the clients in these tests are; after
    // a login NOOP would get another reply.
    return client.command(u"NOOP"_s) == strNotLoggedIn;
}

} // namespace

class TestEngineControl : public QObject
{
    Q_OBJECT

private slots:
    void kick_data()
    {
        QTest::addColumn<QStringList>("users"); // one connection each; empty: no USER
        QTest::addColumn<QString>("target");
        QTest::addColumn<QList<bool>>("ended");

        // The null name stands for a connection that sends no USER, so it can be reached by
        // address but not by name.
        const QStringList users = {u"guest"_s, u"GUEST"_s, u"bob"_s, QString()};
        QTest::newRow("address ends every connection from it")
            << users << u"127.0.0.1"_s << QList<bool>{true, true, true, true};
        // "Guest" ends both "guest" and "GUEST". None of these clients has sent PASS, so a name
        // given with USER is enough to be kicked by.
        QTest::newRow("user name, whatever the case")
            << users << u"Guest"_s << QList<bool>{true, true, false, false};
        QTest::newRow("unknown user") << users << u"nobody"_s << QList<bool>{false, false, false, false};
        QTest::newRow("other address") << users << u"10.0.0.5"_s << QList<bool>{false, false, false, false};
    }

    void kick()
    {
        QFETCH(QStringList, users);
        QFETCH(QString, target);
        QFETCH(QList<bool>, ended);

        EngineHarness harness;
        // Leaves room for the four connections each row opens from the same address.
        harness.Server().SetMaxIPConnections(10);
        QVERIFY(harness.Start());
        std::vector<std::unique_ptr<FtpTestClient>> clients;
        for (const QString& user : std::as_const(users)) {
            clients.push_back(std::make_unique<FtpTestClient>());
            QCOMPARE(harness.Connect(*clients.back()), strGreeting);
            if (!user.isEmpty())
                QVERIFY(clients.back()->expectAfter(u"USER "_s + user, 331));
        }
        // Remembered so that the check at the end looks at traces added from the kick onwards.
        const qsizetype nTraces = harness.Sink().Traces().size();
        harness.Server().KickUser(target);
        // The entries of ended follow the order of users, and so the order in which the clients
        // connected.
        for (size_t i = 0; i < clients.size(); ++i) {
            if (ended[qsizetype(i)])
                QVERIFY(clients[i]->waitForClosed());
            else
                QVERIFY(IsServed(*clients[i]));
        }
        // Kicking traces nothing of its own.
        for (const EngineTrace& trace : harness.Sink().Traces().mid(nTraces))
            QVERIFY2(!trace.strText.contains(u"結束執行緒"_s), qPrintable(trace.strText));
    }

    void disconnectThread()
    {
        EngineHarness harness;
        CFTPServer& server = harness.Server();
        QVERIFY(harness.Start());
        FtpTestClient first;
        FtpTestClient second;
        QCOMPARE(harness.Connect(first), strGreeting);
        QCOMPARE(harness.Connect(second), strGreeting);
        // The first client was greeted before the second connected, so the first id is its own.
        const unsigned id = harness.Sink().ConnectedIds().constFirst();

        server.DisconnectThread(id);
        // Checked without waiting: the trace must be there by the time DisconnectThread returns.
        QVERIFY(harness.Sink().HasTrace(0, u"[%1] 結束執行緒..."_s.arg(id)));
        QVERIFY(first.waitForClosed());
        QVERIFY(IsServed(second));
        // Waits until the connection is really gone, as the second call with the same id is meant
        // to meet an ended one.
        QTRY_COMPARE(server.GetCounter(COUNTER_CURRENT_CONNECTIONS), 1);

        // An id that has ended, or never was, changes nothing.
        const qsizetype nTraces = harness.Sink().Traces().size();
        server.DisconnectThread(id);
        server.DisconnectThread(1);
        QCOMPARE(harness.Sink().Traces().size(), nTraces);
        QVERIFY(IsServed(second));
    }

    void onlineUsersList()
    {
        EngineHarness harness;
        QVERIFY(harness.Start());
        FtpTestClient named;
        FtpTestClient anonymous;
        QCOMPARE(harness.Connect(named), strGreeting);
        QVERIFY(named.expectAfter(u"USER guest"_s, 331));
        QCOMPARE(harness.Connect(anonymous), strGreeting);

        // Text already in the string must survive, which shows that the list is appended to it.
        QString text = u"before\r\n"_s;
        harness.Server().GetOnlineUsersList(text);
        // One line per connection in the order they came: name, address, time and state, separated
        // by tabs. The anchors at both ends rule out further lines. A name sent with USER is shown
        // even though no login followed.
        const QRegularExpression expected(
            u"^before\r\n"
            "guest\t127\\.0\\.0\\.1\t\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\t尚未登入\r\n"
            "<未知帳號>\t127\\.0\\.0\\.1\t\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\t尚未登入\r\n$"_s);
        QVERIFY2(expected.match(text).hasMatch(), qPrintable(text));
    }

    void failedLoginsBlockTheAddress_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("failures"); // the one that blocks
        QTest::newRow("limit 3") << 3 << 3;
        QTest::newRow("limit 2") << 2 << 2;
        // A limit of 1 acts like 2, because the first failure only records the address and does
        // not block it.
        QTest::newRow("limit 1 blocks at the second failure too") << 1 << 2;
    }

    // Every connection from the address ends, the failing one included; in
    // filter mode 0 the address may come back at once.
    void failedLoginsBlockTheAddress()
    {
        QFETCH(int, limit);
        QFETCH(int, failures);

        EngineHarness harness;
        CFTPServer& server = harness.Server();
        server.SetMaxLoginAttempts(limit);
        QVERIFY(harness.Start());
        // The account exists, so the failures below come from the wrong password.
        QVERIFY(server.GetUserManager().AddUser(u"bob"_s, u"Secret7"_s));
        FtpTestClient bystander;
        FtpTestClient guesser;
        QCOMPARE(harness.Connect(bystander), strGreeting);
        QCOMPARE(harness.Connect(guesser), strGreeting);
        QVERIFY(guesser.expectAfter(u"USER bob"_s, 331));

        // Runs through the failures that must not block yet. With limit 3 the count goes to 1 and
        // then 2, and the third failure follows after the loop.
        for (int i = 1; i < failures; ++i) {
            QVERIFY(guesser.expectAfter(u"PASS wrong"_s, 530));
            // Counted after the reply went out.
            QTRY_COMPARE(server.GetLoginAttempts().value(0).m_nAttempts, i);
            QCOMPARE(server.GetLoginAttempts().size(), 1);
            QCOMPARE(server.GetLoginAttempts().constFirst().m_strIPAddress, u"127.0.0.1"_s);
        }
        QVERIFY(harness.Sink().CallsOf(u"OnAddressBlocked"_s).isEmpty());
        QVERIFY(IsServed(bystander));

        // The blocking failure still gets its 530 reply before the connection is closed.
        QVERIFY(guesser.expectAfter(u"PASS wrong"_s, 530));
        QVERIFY(guesser.waitForClosed());
        QVERIFY(bystander.waitForClosed());
        QTRY_COMPARE(harness.Sink().CallsOf(u"OnAddressBlocked"_s), QStringList{u"OnAddressBlocked 127.0.0.1"_s});
        // Blocking drops the address from the list, so its next failure would be counted from the
        // start.
        QVERIFY(server.GetLoginAttempts().isEmpty());

        FtpTestClient newcomer;
        QCOMPARE(harness.Connect(newcomer), strGreeting);
    }

    void failedLoginsUncountedWithLimitZero()
    {
        EngineHarness harness;
        CFTPServer& server = harness.Server();
        // Zero turns the counting off. Five failures, more than any limit tried above, leave the
        // list empty and the client connected.
        server.SetMaxLoginAttempts(0);
        QVERIFY(harness.Start());
        FtpTestClient client;
        QCOMPARE(harness.Connect(client), strGreeting);
        // No account is added in this test, yet USER is answered with 331 as for a known name.
        QVERIFY(client.expectAfter(u"USER bob"_s, 331));
        for (int i = 0; i < 5; ++i)
            QVERIFY(client.expectAfter(u"PASS wrong"_s, 530));
        QVERIFY(server.GetLoginAttempts().isEmpty());
        QVERIFY(IsServed(client));
    }

    void failedLoginsForgottenAtStart()
    {
        EngineHarness harness;
        CFTPServer& server = harness.Server();
        QVERIFY(harness.Start());
        // Reported directly, so no client has to fail a login from that address.
        server.ReportFailedLogin(u"10.0.0.5"_s);
        QCOMPARE(server.GetLoginAttempts().size(), 1);
        QVERIFY(server.Stop());
        // Stopping keeps the recorded failures; it is the next start that clears them.
        QCOMPARE(server.GetLoginAttempts().size(), 1);
        QVERIFY(harness.Start());
        QVERIFY(server.GetLoginAttempts().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEngineControl)
#include "tst_enginecontrol.moc"
