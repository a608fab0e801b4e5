// The external address as clients meet it: a page that never answers holds
// up neither the start, nor new clients, nor PASV, nor the stop; and only a
// public address written as four numbers is ever announced.
#include "SessionHarness.h"
#include "TinyHttpServer.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks what a client's PASV reply announces when the server has to learn its external address
// from a web page. The page is a local TinyHttpServer, and UseExternalAddressFrom() points the
// server at it before Start(). After that each test waits for a trace or an address and then reads
// the 227 reply through a real login. init() gives every test a fresh harness with the account
// bob, and cleanup() takes it down.
const QString strExternal = u"由外部伺服器取得"_s;
// Far below the fetch's own limit of 10 s, far above a loaded machine's
// ordinary answer.
constexpr int kPromptMs = 2000;

} // namespace

class TestEngineExternalAddress : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SessionHarness> m_pHarness;
    SessionHarness& Harness() { return *m_pHarness; }
    CFTPServer& Server() { return Harness().Server(); }

    void UseExternalAddressFrom(const TinyHttpServer& http, int nInterval = 0)
    {
        // The configured URL carries no port, so the local page's port has to be handed to the
        // fetcher separately.
        Server().GetExternalAddressFetcher().SetHttpPortForTesting(http.port());
        CRemoteIPConfig config;
        config.strWebSite = u"http://127.0.0.1/ip"_s;
        config.nInterval = nInterval;
        Server().SetRemoteIPConfig(config);
        Server().SetAddress(strExternal);
    }

    QString PassiveReply()
    {
        FtpTestClient client;
        if (!Harness().ConnectAndLogin(client, u"bob"_s, u"pw"_s))
            return QString();
        // A failed login returns an empty string, which fails the startsWith() check of either
        // caller.
        return client.command(u"PASV"_s);
    }

private slots:
    void initTestCase()
    {
        // A proxy named in the environment could draw the fetch away from the page on 127.0.0.1.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
    }

    void init()
    {
        m_pHarness = std::make_unique<SessionHarness>();
        Harness().AddAccount(u"bob"_s, u"pw"_s);
    }

    void cleanup()
    {
        // QVERIFY returns from the function when it fails, so the result is kept and checked only
        // after the harness is gone.
        const bool bEnded = Harness().AllConnectionsEnd();
        m_pHarness.reset();
        QVERIFY(bEnded);
    }

    // The fetch runs for its whole 10 s; everything else goes on meanwhile.
    void silentPageHoldsNothingUp()
    {
        TinyHttpServer http(TinyHttpServer::Behaviour::Silent);
        UseExternalAddressFrom(http);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(Harness().Start());
        QVERIFY2(elapsed.elapsed() < kPromptMs, qPrintable(QString::number(elapsed.elapsed())));
        // Once the request has arrived the fetch is pending, so the login, PASV and stop below all
        // run during it.
        QTRY_COMPARE(http.requestCount(), 1);

        elapsed.restart();
        FtpTestClient client;
        QVERIFY(Harness().ConnectAndLogin(client, u"bob"_s, u"pw"_s));
        const QString reply = client.command(u"PASV"_s);
        QVERIFY2(elapsed.elapsed() < kPromptMs, qPrintable(QString::number(elapsed.elapsed())));
        // With no address fetched yet, the reply falls back to the loopback address. The prefix
        // stops before the two port numbers, which vary.
        QVERIFY2(reply.startsWith(u"227 Entering Passive Mode (127,0,0,1,"_s), qPrintable(reply));
        QCOMPARE(http.requestCount(), 1);
        client.close();

        elapsed.restart();
        QVERIFY(Server().Stop());
        QVERIFY2(elapsed.elapsed() < kPromptMs, qPrintable(QString::number(elapsed.elapsed())));
    }

    void announcedAddress_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("reply");
        QTest::newRow("a year before the address") << QByteArray("Checked at 2024 from 203.0.113.7")
                                                   << u"227 Entering Passive Mode (203,0,113,7,"_s;
        QTest::newRow("a private address before") << QByteArray("router 192.168.1.1 public 198.51.100.4")
                                                  << u"227 Entering Passive Mode (198,51,100,4,"_s;
        // An unspecified, a private and a multicast address: none may be announced, so the reply
        // falls back to 127,0,0,1.
        QTest::newRow("only reserved addresses") << QByteArray("0.0.0.0 10.1.2.3 224.0.0.1")
                                                 << u"227 Entering Passive Mode (127,0,0,1,"_s;
    }

    void announcedAddress()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, reply);
        TinyHttpServer http;
        http.setPage(page);
        UseExternalAddressFrom(http);
        QVERIFY(Harness().Start());
        QTRY_VERIFY(Harness().AnyTraceContains(u"資料解析中..."_s));
        // Either outcome ends the wait, because the row with only reserved addresses never yields
        // an address.
        QTRY_VERIFY(!Server().GetExternalAddress().isEmpty() || Harness().AnyTraceContains(u"無法取得有效 IP 位址"_s));
        const QString strReply = PassiveReply();
        QVERIFY2(strReply.startsWith(reply), qPrintable(strReply));
    }

    // A refresh that finds no address, or only a private one, keeps the last
    // good address.
    void refreshKeepsTheLastGoodAddress()
    {
        TinyHttpServer http;
        http.setPage("203.0.113.7");
        UseExternalAddressFrom(http, 1);
        Server().GetRefreshCountdown().SetMinuteLengthForTesting(20);
        QVERIFY(Harness().Start());
        QTRY_COMPARE(Server().GetExternalAddress(), u"203.0.113.7"_s);
        http.setPage("gateway 192.168.0.1");
        // A second request alone may still have received the old page; the trace awaited next
        // shows that a page without a usable address was parsed.
        QTRY_VERIFY(http.requestCount() >= 2);
        QTRY_VERIFY(Harness().AnyTraceContains(u"無法取得有效 IP 位址"_s));
        const QString reply = PassiveReply();
        QVERIFY2(reply.startsWith(u"227 Entering Passive Mode (203,0,113,7,"_s), qPrintable(reply));
    }
};

QTEST_GUILESS_MAIN(TestEngineExternalAddress)
#include "tst_engineexternaladdress.moc"
