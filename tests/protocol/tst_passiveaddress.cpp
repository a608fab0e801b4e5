// The external address: fetching the page over HTTP (directly or through a
// proxy with credentials, bounded in time), the traces of each outcome, the
// refresh countdown, what PASV announces (only a public address written as
// four numbers), and a page that never answers holding nothing up, against a
// small HTTP server on loopback and a server in this process.
#include "DataChannel.h"
#include "SessionHarness.h"
#include "TinyHttpServer.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString strExternal = u"由外部伺服器取得"_s;
const QString strFetchFailed = u"由外部伺服器下載資料發生錯誤！"_s;
// Far below the fetch's own limit of 10 s, far above a loaded machine's
// ordinary answer.
constexpr int kPromptMs = 2000;

} // namespace

class TestPassiveAddress : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SessionHarness> m_pHarness;
    SessionHarness& Harness() { return *m_pHarness; }
    CFTPServer& Server() { return Harness().Server(); }

    // The page address names port 1; the fetch ignores that and uses the
    // test server's port.
    void UsePage(const TinyHttpServer& http, int nInterval = 0)
    {
        Server().GetExternalAddressFetcher().SetHttpPortForTesting(http.port());
        CRemoteIPConfig config;
        config.strWebSite = u"http://127.0.0.1:1/ip"_s;
        config.nInterval = nInterval;
        Server().SetRemoteIPConfig(config);
    }

    QString PassiveReply()
    {
        FtpTestClient client;
        if (!Harness().ConnectAndLogin(client, u"bob"_s, u"pw"_s))
            return QString();
        return client.command(u"PASV"_s);
    }

private slots:
    // A proxy of the environment would take the fetches without one.
    void initTestCase()
    {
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
        const bool bEnded = Harness().AllConnectionsEnd();
        m_pHarness.reset();
        QVERIFY(bEnded);
    }

    void fetch_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("address");
        QTest::newRow("address in the page") << QByteArray("200 OK")
                                             << QByteArray("<html><body>\r\nCurrent IP Address: 203.0.113.7</body>"
                                                           "</html>\r\n")
                                             << u"203.0.113.7"_s;
        QTest::newRow("address after a line break") << QByteArray("200 OK") << QByteArray("IP:\n198.51.100.4\n")
                                                    << u"198.51.100.4"_s;
        QTest::newRow("error page is read too") << QByteArray("404 Not Found") << QByteArray("seen from 192.0.2.1")
                                                << u"192.0.2.1"_s;
        QTest::newRow("no address") << QByteArray("200 OK") << QByteArray("<html>nothing</html>") << QString();
    }

    void fetch()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, address);
        TinyHttpServer http;
        http.setPage(body, status);
        UsePage(http);
        QString strAddress = u"old"_s;
        QVERIFY(Server().FetchExternalAddress(strAddress));
        QCOMPARE(strAddress, address);
        QVERIFY(http.lastRequest().startsWith("GET /ip HTTP/1.1\r\n"));
        QVERIFY(http.lastRequest().contains(QByteArray("\r\nHost: 127.0.0.1:" + QByteArray::number(http.port()) + "\r\n")));
        QTRY_VERIFY(Harness().AnyTraceContains(u"] 由外部伺服器取得 IP 位址..."_s));
        QVERIFY(Harness().AnyTraceContains(u"正在下載資料..."_s));
        QVERIFY(Harness().AnyTraceContains(u"資料解析中..."_s));
        QCOMPARE(Harness().AnyTraceContains(u"取得 IP 位址： "_s + address), !address.isEmpty());
        QCOMPARE(Harness().AnyTraceContains(u"無法取得有效 IP 位址，請確認外部伺服器正常運作，或更換其他伺服器。"_s),
                 address.isEmpty());
    }

    // The proxy gets the whole page address and the credentials.
    void fetchThroughProxy()
    {
        TinyHttpServer proxy;
        proxy.setPage("via proxy 203.0.113.9");
        CRemoteIPConfig config;
        config.strWebSite = u"http://page.invalid/ip"_s;
        config.strProxy = u"127.0.0.1:%1"_s.arg(proxy.port());
        config.strUserName = u"proxyuser"_s;
        config.strPassword = u"proxy pw"_s;
        Server().SetRemoteIPConfig(config);
        QString strAddress;
        QVERIFY(Server().FetchExternalAddress(strAddress));
        QCOMPARE(strAddress, u"203.0.113.9"_s);
        const QByteArray request = proxy.lastRequest();
        QVERIFY2(request.startsWith("GET http://page.invalid"), request.constData());
        QVERIFY(request.contains("/ip HTTP/1.1\r\n"));
        QVERIFY(request.contains(QByteArray("\r\nProxy-Authorization: Basic " + QByteArray("proxyuser:proxy pw").toBase64() + "\r\n")));
    }

    void fetchFails_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("trace");
        QTest::newRow("not a web address") << u"checkip"_s << u"無法取得 IP 位址：無效的外部伺服器位址！"_s;
        QTest::newRow("nobody listens") << u"http://127.0.0.1/ip"_s << strFetchFailed;
    }

    // A failed fetch leaves the address it was given as it was.
    void fetchFails()
    {
        QFETCH(QString, page);
        QFETCH(QString, trace);
        DataChannel closed; // a port where nobody listens any more
        Server().GetExternalAddressFetcher().SetHttpPortForTesting(closed.listen());
        closed.close();
        CRemoteIPConfig config;
        config.strWebSite = page;
        Server().SetRemoteIPConfig(config);
        QString strAddress = u"old"_s;
        QVERIFY(!Server().FetchExternalAddress(strAddress));
        QCOMPARE(strAddress, u"old"_s);
        QTRY_VERIFY(Harness().AnyTraceContains(trace));
    }

    void silentServer_data()
    {
        QTest::addColumn<int>("limitMs");
        QTest::newRow("shortened limit") << 1000;
        QTest::newRow("the real 10 s") << CExternalAddressFetcher::DefaultTimeLimitMs;
    }

    // A page that never answers ends the fetch at the time limit.
    void silentServer()
    {
        QFETCH(int, limitMs);
        TinyHttpServer http(TinyHttpServer::Behaviour::Silent);
        UsePage(http);
        if (limitMs != CExternalAddressFetcher::DefaultTimeLimitMs)
            Server().GetExternalAddressFetcher().SetTimeLimitForTesting(limitMs);
        QElapsedTimer elapsed;
        elapsed.start();
        QString strAddress;
        QVERIFY(!Server().FetchExternalAddress(strAddress));
        QVERIFY2(elapsed.elapsed() >= limitMs - 100 && elapsed.elapsed() < limitMs + 2000,
                 qPrintable(QString::number(elapsed.elapsed())));
        QTRY_VERIFY(Harness().AnyTraceContains(strFetchFailed));
    }

    // The address is fetched at start, in the background, and announced by
    // PASV.
    void passiveAnnouncesExternalAddress()
    {
        TinyHttpServer http;
        http.setPage("Current IP Address: 203.0.113.7");
        UsePage(http);
        Server().SetAddress(strExternal);
        QVERIFY(Harness().Start());
        QTRY_COMPARE(Server().GetExternalAddress(), u"203.0.113.7"_s);
        QCOMPARE(http.requestCount(), 1);
        QVERIFY(PassiveReply().startsWith(u"227 Entering Passive Mode (203,0,113,7,"_s));
        QCOMPARE(http.requestCount(), 1);
    }

    // The fetch at start failed; PASV does not fetch again, even when the
    // page is reachable by then, and announces the control connection's own
    // address.
    void noAddressKnownAtPassive()
    {
        auto pHttp = std::make_unique<TinyHttpServer>();
        pHttp->setPage("198.51.100.23");
        UsePage(*pHttp);
        pHttp.reset(); // down at start
        Server().SetAddress(strExternal);
        QVERIFY(Harness().Start());
        QTRY_VERIFY(Harness().AnyTraceContains(strFetchFailed));
        pHttp = std::make_unique<TinyHttpServer>();
        pHttp->setPage("198.51.100.23");
        Server().GetExternalAddressFetcher().SetHttpPortForTesting(pHttp->port());
        const QString reply = PassiveReply();
        QVERIFY2(reply.startsWith(u"227 Entering Passive Mode (127,0,0,1,"_s), qPrintable(reply));
        QCOMPARE(pHttp->requestCount(), 0);
    }

    // Interval 1 refreshes every 15 minutes (here 15 short "minutes"), and
    // the countdown starts again after each refresh; Stop ends it.
    void refreshCountdown()
    {
        TinyHttpServer http;
        http.setPage("203.0.113.1");
        UsePage(http);
        CRemoteIPConfig config = Server().GetRemoteIPConfig();
        config.nInterval = 1;
        Server().SetRemoteIPConfig(config);
        Server().GetRefreshCountdown().SetMinuteLengthForTesting(20);
        Server().SetAddress(strExternal);
        QVERIFY(Harness().Start());
        QCOMPARE(Server().GetRefreshCountdown().MinutesLeft(), 15);
        QTRY_COMPARE(Server().GetExternalAddress(), u"203.0.113.1"_s);
        QVERIFY(PassiveReply().startsWith(u"227 Entering Passive Mode (203,0,113,1,"_s));
        http.setPage("203.0.113.2");
        QTRY_COMPARE(http.requestCount(), 2);
        QVERIFY(Server().GetRefreshCountdown().IsActive());
        QTRY_VERIFY(PassiveReply().startsWith(u"227 Entering Passive Mode (203,0,113,2,"_s));
        QTRY_COMPARE(http.requestCount(), 3);
        QVERIFY(Server().Stop());
        QVERIFY(!Server().GetRefreshCountdown().IsActive());
    }

    // Without the external choice the Address setting is announced and no
    // page is fetched.
    void configuredAddressNeedsNoFetch()
    {
        TinyHttpServer http;
        http.setPage("203.0.113.1");
        UsePage(http);
        Server().SetAddress(u"192.0.2.55"_s);
        QVERIFY(Harness().Start());
        QVERIFY(PassiveReply().startsWith(u"227 Entering Passive Mode (192,0,2,55,"_s));
        QCOMPARE(http.requestCount(), 0);
        QVERIFY(!Server().GetRefreshCountdown().IsActive());
    }

    // "default" in any case, or nothing, announces the control connection's
    // own address.
    void defaultAnnouncesControlAddress_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("as written") << u"default"_s;
        QTest::newRow("upper case") << u"DEFAULT"_s;
        QTest::newRow("mixed case") << u"Default"_s;
        QTest::newRow("empty") << QString();
    }

    void defaultAnnouncesControlAddress()
    {
        QFETCH(QString, setting);
        Server().SetAddress(setting);
        QVERIFY(Harness().Start());
        QVERIFY(PassiveReply().startsWith(u"227 Entering Passive Mode (127,0,0,1,"_s));
    }

    // The fetch runs for its whole 10 s; everything else goes on meanwhile.
    void silentPageHoldsNothingUp()
    {
        TinyHttpServer http(TinyHttpServer::Behaviour::Silent);
        UsePage(http);
        Server().SetAddress(strExternal);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(Harness().Start());
        QVERIFY2(elapsed.elapsed() < kPromptMs, qPrintable(QString::number(elapsed.elapsed())));
        QTRY_COMPARE(http.requestCount(), 1);

        elapsed.restart();
        FtpTestClient client;
        QVERIFY(Harness().ConnectAndLogin(client, u"bob"_s, u"pw"_s));
        const QString reply = client.command(u"PASV"_s);
        QVERIFY2(elapsed.elapsed() < kPromptMs, qPrintable(QString::number(elapsed.elapsed())));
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
        QTest::newRow("only reserved addresses") << QByteArray("0.0.0.0 10.1.2.3 224.0.0.1")
                                                 << u"227 Entering Passive Mode (127,0,0,1,"_s;
    }

    void announcedAddress()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, reply);
        TinyHttpServer http;
        http.setPage(page);
        UsePage(http);
        Server().SetAddress(strExternal);
        QVERIFY(Harness().Start());
        QTRY_VERIFY(Harness().AnyTraceContains(u"資料解析中..."_s));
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
        UsePage(http, 1);
        Server().SetAddress(strExternal);
        Server().GetRefreshCountdown().SetMinuteLengthForTesting(20);
        QVERIFY(Harness().Start());
        QTRY_COMPARE(Server().GetExternalAddress(), u"203.0.113.7"_s);
        http.setPage("gateway 192.168.0.1");
        QTRY_VERIFY(http.requestCount() >= 2);
        QTRY_VERIFY(Harness().AnyTraceContains(u"無法取得有效 IP 位址"_s));
        const QString reply = PassiveReply();
        QVERIFY2(reply.startsWith(u"227 Entering Passive Mode (203,0,113,7,"_s), qPrintable(reply));
    }
};

QTEST_GUILESS_MAIN(TestPassiveAddress)
#include "tst_passiveaddress.moc"
