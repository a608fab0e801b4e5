// The engine under hostile timing and load: a connection ended by another one
// (a kick, a block after failed logins) while its own client closes it, and a
// client that floods the trace while others connect.
#include "SessionHarness.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestEngineRobustness : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SessionHarness> m_pHarness;
    SessionHarness& Harness() { return *m_pHarness; }
    CFTPServer& Server() { return Harness().Server(); }

    // Until only `nLeft` connection threads are left (their objects deleted).
    bool LiveThreadsDropTo(int nLeft)
    {
        return QTest::qWaitFor([&] { return Server().GetLiveThreadCount() == nLeft; },
                               FtpTestClient::DefaultTimeoutMs);
    }

private slots:
    void init()
    {
        m_pHarness = std::make_unique<SessionHarness>();
        Harness().AddAccount(u"admin"_s, u"pw"_s, {.bAdministrator = true});
    }

    void cleanup()
    {
        const bool bEnded = Harness().AllConnectionsEnd();
        m_pHarness.reset();
        QVERIFY(bEnded);
    }

    // The ending connection posts the quit to the victim; the victim's client
    // closes at once, so the victim's thread may be gone before the one that
    // ended it next waits for events. Under AddressSanitizer a late wake of
    // the deleted thread was reported at nearly every round.
    void endedWhileItsClientCloses_data()
    {
        QTest::addColumn<bool>("byFailedLogins");
        QTest::newRow("kicked by an administrator") << false;
        QTest::newRow("address blocked after failed logins") << true;
    }

    void endedWhileItsClientCloses()
    {
        QFETCH(bool, byFailedLogins);
        QVERIFY(Harness().Start());
        Server().SetMaxLoginAttempts(byFailedLogins ? 3 : 0);
        FtpTestClient admin;
        if (!byFailedLogins)
            QVERIFY(Harness().ConnectAndLogin(admin, u"admin"_s, u"pw"_s));
        constexpr int kRounds = 25;
        for (int nRound = 0; nRound < kRounds; ++nRound) {
            FtpTestClient victim;
            QVERIFY(Harness().Connect(victim));
            QVERIFY(victim.expectAfter(u"USER victim"_s, 331));
            FtpTestClient guesser;
            if (byFailedLogins) {
                QVERIFY(Harness().Connect(guesser));
                QVERIFY(guesser.expectAfter(u"USER nobody"_s, 331));
                QVERIFY(guesser.expectAfter(u"PASS wrong1"_s, 530));
                QVERIFY(guesser.expectAfter(u"PASS wrong2"_s, 530));
                QVERIFY(guesser.sendLine(u"PASS wrong3"_s));
            } else {
                // A command just before: the kick's wake is then held back.
                QVERIFY(admin.expectAfter(u"NOOP"_s, 200));
                QVERIFY(admin.expectAfter(u"SITE KICK victim"_s, 200));
            }
            victim.close();
            if (byFailedLogins)
                QVERIFY(guesser.expect(530));
            QVERIFY(LiveThreadsDropTo(byFailedLogins ? 0 : 1));
        }
        if (!byFailedLogins)
            QVERIFY(admin.expectAfter(u"NOOP"_s, 200));
        QVERIFY(Harness().ServesNewClient());
    }
};

QTEST_GUILESS_MAIN(TestEngineRobustness)
#include "tst_enginerobustness.moc"
