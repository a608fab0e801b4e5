// A server listening on both families (ListenIPv6) over real sockets on ::1
// and 127.0.0.1: IPv6 clients pass through the IP filter, IPv4 clients that
// reach the dual-stack socket keep their IPv4 address everywhere, and IPv6
// sessions move data with EPSV and EPRT only, with the checks PASV and PORT
// have. Every test skips where the machine has no ::1.
#include "TransferSession.h"

#include "accounts/SecurityManager.h"
#include "support/IPv6Loopback.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Exchange
{
    QString strLine;
    QString strReply;
};

const QString strOpening = u"150 Opening BINARY mode data connection for file transfer."_s;
const QString strComplete = u"226 Transfer complete"_s;
const QString strDenied = u"421 Access denied, IP address was rejected by the server."_s;
const QString strUnknown = u"502 Command not implemented - Try HELP."_s;
const QString strUseIPv6 = u"522 Network protocol not supported, use (2)"_s;
const QString strInvalid = u"501 Syntax error: Invalid parameter."_s;
const QString strEprtDone = u"200 EPRT command successful."_s;
const QString strSiteDone = u"200 SITE command successful."_s;

} // namespace

Q_DECLARE_METATYPE(QList<Exchange>)

class TestIPv6 : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TransferSession> m_pSession;

    TransferSession& Session() { return *m_pSession; }
    SessionHarness& Harness() { return Session().Files().Session(); }
    quint16 Port() { return Harness().Port(); }

    // The first reply to a client of either family.
    QString FirstReply(FtpTestClient& client, bool bIPv6)
    {
        const bool bConnected = bIPv6 ? client.connectIPv6(Port()) : client.connect(Port());
        return bConnected ? client.readReply() : u"<no connection>"_s;
    }

    bool Login(FtpTestClient& client, bool bIPv6, const QString& strUser = u"bob"_s)
    {
        return FirstReply(client, bIPv6).startsWith(u"220 "_s) && client.expectAfter(u"USER "_s + strUser, 331)
            && client.expectAfter(u"PASS pw"_s, 230);
    }

    bool LoginAdmin(FtpTestClient& client, bool bIPv6)
    {
        Harness().AddAccount(u"admin"_s, u"pw"_s, {true});
        return Login(client, bIPv6, u"admin"_s);
    }

    // EPSV, the command, and what the data connection from ::1 carried.
    QByteArray DownloadOverEpsv(FtpTestClient& client, const QString& strCommand)
    {
        DataChannel data;
        const quint16 nPort = DataChannel::extendedPassivePort(client.command(u"EPSV"_s));
        if (nPort == 0 || !data.connectTo(nPort, "::1") || !client.command(strCommand).startsWith(u"150 "_s))
            return "<no transfer>";
        const QByteArray received = data.readAll();
        return client.readReply() == strComplete ? received : "<no 226>";
    }

private slots:
    void init()
    {
        if (!HasIPv6Loopback())
            QSKIP("no IPv6 loopback address");
        m_pSession = std::make_unique<TransferSession>();
        Session().Server().SetListenIPv6(true);
        QVERIFY(Session().Start());
    }

    void cleanup()
    {
        if (!m_pSession)
            return;
        const bool bEnded = Harness().AllConnectionsEnd();
        m_pSession.reset();
        QVERIFY(bEnded);
    }

    // An IPv6 entry holds IPv6 clients in any spelling, an IPv4 entry IPv4
    // clients (mapped ones included), never the other family.
    void admissionThroughTheFilter_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("listed v6 client admitted") << 2 << QStringList{u"::1"_s} << true << true;
        QTest::newRow("listed in another spelling")
            << 2 << QStringList{u"0:0::1 0:0:0:0:0:0:0:1"_s} << true << true;
        QTest::newRow("unlisted v6 client refused") << 2 << QStringList{u"2001:db8::/32"_s} << true << false;
        QTest::newRow("v6 client in a refused prefix") << 1 << QStringList{u"::/64"_s} << true << false;
        QTest::newRow("v6 client in a refused range") << 1 << QStringList{u"::-::ff"_s} << true << false;
        QTest::newRow("v6 client outside a refused prefix") << 1 << QStringList{u"2001:db8::/32"_s} << true << true;
        QTest::newRow("v4 wildcard leaves v6 clients") << 1 << QStringList{u"*.*.*.*"_s} << true << true;
        QTest::newRow("v6 prefix leaves v4 clients") << 1 << QStringList{u"::/0"_s} << false << true;
        QTest::newRow("mapped client refused as IPv4") << 1 << QStringList{u"127.0.0.1"_s} << false << false;
        QTest::newRow("mapped client listed as IPv4") << 2 << QStringList{u"127.0.0.1 127.0.0.1"_s} << false << true;
        QTest::newRow("mapped text is an IPv6 entry") << 2 << QStringList{u"::ffff:127.0.0.1"_s} << false << false;
    }

    void admissionThroughTheFilter()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, entries);
        QFETCH(bool, ipv6);
        QFETCH(bool, admitted);
        Session().Server().SetIPFilterMode(mode);
        QVERIFY(Session().Server().GetSecurityManager().UpdateIPList(entries));
        FtpTestClient client;
        const QString strReply = FirstReply(client, ipv6);
        if (admitted)
            QVERIFY2(strReply.startsWith(u"220 "_s), qPrintable(strReply));
        else
            QCOMPARE(strReply, strDenied);
    }

    // The trace, SITE WHO and the failed-login records name an IPv4 client
    // of the dual-stack socket by its IPv4 address.
    void mappedClientKeepsItsIPv4Address()
    {
        Session().Server().SetMaxLoginAttempts(5);
        FtpTestClient bob;
        QVERIFY(Login(bob, true));
        FtpTestClient admin;
        QVERIFY(LoginAdmin(admin, false));
        const QStringList connected = Harness().ConnectionTraces(0).filter(u"使用者建立連線"_s);
        QCOMPARE(connected, (QStringList{u"使用者建立連線， IP ::1."_s, u"使用者建立連線， IP 127.0.0.1."_s}));
        const QStringList who = admin.command(u"SITE WHO"_s).split(u"\r\n"_s);
        QCOMPARE(who.size(), 4);
        QVERIFY2(who[1].startsWith(u"bob\t::1\t"_s), qPrintable(who[1]));
        QVERIFY2(who[2].startsWith(u"admin\t127.0.0.1\t"_s), qPrintable(who[2]));

        for (const bool bIPv6 : {false, true}) {
            FtpTestClient guesser;
            QVERIFY(FirstReply(guesser, bIPv6).startsWith(u"220 "_s));
            QVERIFY(guesser.expectAfter(u"USER bob"_s, 331));
            QVERIFY(guesser.expectAfter(u"PASS wrong"_s, 530));
        }
        // A failure is counted on the main thread, by the time its client
        // could send another line.
        const auto failed = [this] {
            QStringList addresses;
            for (const CLoginAttempts::CLoginAttempt& attempt : Session().Server().GetLoginAttempts())
                addresses << attempt.m_strIPAddress;
            return addresses;
        };
        QTRY_COMPARE(failed(), (QStringList{u"127.0.0.1"_s, u"::1"_s}));
    }

    // IPv4 clients of the dual-stack socket share one count, as on the IPv4
    // socket; ::1 is an address of its own.
    void perAddressLimit()
    {
        Session().Server().SetMaxIPConnections(1);
        FtpTestClient first;
        QVERIFY(FirstReply(first, false).startsWith(u"220 "_s));
        FtpTestClient second;
        QCOMPARE(FirstReply(second, false), u"421 Too many connections for this IP address, please try again later."_s);
        FtpTestClient ipv6;
        QVERIFY(FirstReply(ipv6, true).startsWith(u"220 "_s));
    }

    // With the extensions off or on, an IPv6 session lists, downloads and
    // uploads over EPSV and EPRT.
    void transfersOverEpsvAndEprt_data()
    {
        QTest::addColumn<bool>("extensions");
        QTest::newRow("extensions off") << false;
        QTest::newRow("extensions on") << true;
    }

    void transfersOverEpsvAndEprt()
    {
        QFETCH(bool, extensions);
        Harness().SetEnableExtensions(extensions);
        FtpTestClient client;
        QVERIFY(Login(client, true));
        QCOMPARE(DownloadOverEpsv(client, u"RETR pub/readme.txt"_s), QByteArray("0123456789"));
        QVERIFY(DownloadOverEpsv(client, u"NLST"_s).contains("a.txt"));

        DataChannel active;
        const quint16 nPort = active.listen("::1");
        QVERIFY(nPort != 0);
        QCOMPARE(client.command(u"EPRT |2|::1|%1|"_s.arg(nPort)), strEprtDone);
        QCOMPARE(client.command(u"RETR a.txt"_s), strOpening);
        QVERIFY(active.accept());
        QCOMPARE(active.readAll(), QByteArray(1000, 'a'));
        QCOMPARE(client.readReply(), strComplete);

        DataChannel upload;
        const quint16 nPassivePort = DataChannel::extendedPassivePort(client.command(u"EPSV 2"_s));
        QVERIFY(nPassivePort != 0 && upload.connectTo(nPassivePort, "::1"));
        QCOMPARE(client.command(u"STOR up.txt"_s), strOpening);
        QVERIFY(upload.sendAll("over IPv6"));
        upload.close();
        QCOMPARE(client.readReply(), strComplete);
        QFile stored(Session().Files().Path(u"home/up.txt"_s));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray("over IPv6"));
    }

    // An IPv6 session has no use for IPv4 data addresses; EPRT keeps PORT's
    // checks: the client's own address (in any spelling) and no system port,
    // unless FXP is allowed.
    void ipv6SessionReplies_data()
    {
        QTest::addColumn<bool>("allowForeign");
        QTest::addColumn<QList<Exchange>>("exchanges");
        QTest::newRow("IPv4 data commands") << false << QList<Exchange>{
            {u"PASV"_s, strUseIPv6},
            {u"P@SW"_s, strUseIPv6},
            {u"PORT 127,0,0,1,19,136"_s, strUseIPv6},
            {u"EPSV 1"_s, strUseIPv6},
            {u"EPRT |1|127.0.0.1|5000|"_s, strUseIPv6}};
        QTest::newRow("EPSV arguments") << false << QList<Exchange>{
            {u"EPSV 3"_s, strInvalid},
            {u"EPSV ALL"_s, u"200 EPSV ALL command successful."_s},
            {u"PASV"_s, u"503 Only EPSV may be used after EPSV ALL."_s},
            {u"EPRT |2|::1|5000|"_s, u"503 Only EPSV may be used after EPSV ALL."_s}};
        QTest::newRow("EPRT checks") << false << QList<Exchange>{
            {u"EPRT |2|::1|5000|"_s, strEprtDone},
            {u"EPRT |2|0:0:0:0:0:0:0:1|5000|"_s, strEprtDone},
            {u"EPRT |2|::2|5000|"_s, strInvalid},
            {u"EPRT |2|2001:db8::1|5000|"_s, strInvalid},
            {u"EPRT |2|::1|21|"_s, strInvalid},
            {u"EPRT |2|127.0.0.1|5000|"_s, strInvalid},
            {u"EPRT |2|::ffff:127.0.0.1|5000|"_s, strInvalid},
            {u"EPRT |2|::1|5000"_s, strInvalid},
            {u"EPRT |2|::1%lo|5000|"_s, strInvalid}};
        QTest::newRow("EPRT with FXP allowed") << true << QList<Exchange>{
            {u"EPRT |2|2001:db8::1|5000|"_s, strEprtDone},
            {u"EPRT |2|::1|21|"_s, strEprtDone},
            {u"EPRT |2|not-an-address|5000|"_s, strInvalid}};
    }

    void ipv6SessionReplies()
    {
        QFETCH(bool, allowForeign);
        QFETCH(QList<Exchange>, exchanges);
        Session().Server().SetAllowForeignAddress(allowForeign);
        FtpTestClient client;
        QVERIFY(Login(client, true));
        for (const Exchange& exchange : exchanges)
            QCOMPARE(client.command(exchange.strLine), exchange.strReply);
    }

    // A refused EPRT leaves no data address behind, as a refused PORT does.
    void refusedEprtLeavesNoDataAddress()
    {
        FtpTestClient client;
        QVERIFY(Login(client, true));
        DataChannel data;
        const quint16 nPort = data.listen("::1");
        QCOMPARE(client.command(u"EPRT |2|::1|%1|"_s.arg(nPort)), strEprtDone);
        QCOMPARE(client.command(u"EPRT |2|::2|%1|"_s.arg(nPort)), strInvalid);
        QCOMPARE(client.command(u"RETR a.txt"_s), strOpening);
        QCOMPARE(client.readReply(), u"425 Can't open data connection."_s);
    }

    // An IPv4 client of the dual-stack socket sees today's replies: without
    // the extensions EPSV and EPRT stay unknown, PASV names its IPv4
    // address; with them, family 2 is refused as before.
    void ipv4SessionThroughDualStack()
    {
        FtpTestClient client;
        QVERIFY(Login(client, false));
        QCOMPARE(client.command(u"EPSV"_s), strUnknown);
        QCOMPARE(client.command(u"EPRT |2|::1|5000|"_s), strUnknown);
        DataChannel data;
        QVERIFY(Session().OpenPassive(client, data));
        QCOMPARE(client.command(u"RETR pub/readme.txt"_s), strOpening);
        QCOMPARE(data.readAll(), QByteArray("0123456789"));
        QCOMPARE(client.readReply(), strComplete);
        QVERIFY(Session().PrepareActive(client, data));

        Harness().SetEnableExtensions(true);
        FtpTestClient extended;
        QVERIFY(Login(extended, false));
        QCOMPARE(extended.command(u"EPSV 2"_s), u"522 Network protocol not supported, use (1)"_s);
        QCOMPARE(extended.command(u"EPRT |2|::1|5000|"_s), u"522 Network protocol not supported, use (1)"_s);
        QCOMPARE(extended.command(u"PASV"_s).left(32), u"227 Entering Passive Mode (127,0"_s);
    }

    // EPSV's socket for an IPv4 client of the dual-stack socket takes the
    // transfer only from the client's address, not from another 127.x one.
    // (Loopback has no second IPv6 address to try; an IPv6 session's socket
    // is IPv6 only, which the socket tests show.)
    void epsvRefusesAnotherPeer()
    {
        Harness().SetEnableExtensions(true);
        FtpTestClient control;
        QVERIFY(Login(control, false));
        const quint16 nPort = DataChannel::extendedPassivePort(control.command(u"EPSV"_s));
        QVERIFY(nPort != 0);
        DataChannel stranger;
        QVERIFY(stranger.connectTo(nPort, "127.0.0.2"));
        QCOMPARE(control.command(u"RETR pub/readme.txt"_s), strOpening);
        QCOMPARE(stranger.readAll(), QByteArray());
        QVERIFY(stranger.closed());
        DataChannel data;
        QVERIFY(data.connectTo(nPort));
        QCOMPARE(data.readAll(), QByteArray("0123456789"));
        QCOMPARE(control.readReply(), strComplete);
    }

    // ADDIP and DELIP find an IPv6 entry in any spelling; KICK takes an
    // IPv6 address in any spelling.
    void siteCommands()
    {
        const QString strHeading = u"200- IP Addresses in IP filter:\r\n"_s;
        FtpTestClient admin;
        QVERIFY(LoginAdmin(admin, false));
        QCOMPARE(admin.command(u"SITE ADDIP 2001:DB8::/32"_s), strSiteDone);
        QCOMPARE(admin.command(u"SITE ADDIP ::5-::9"_s), strSiteDone);
        QCOMPARE(admin.command(u"SITE ADDIP 2001:db8:0::/32"_s), strSiteDone);
        // A line that begins with three digits is set off by a space, so
        // that no client takes it for the end of the reply.
        QCOMPARE(admin.command(u"SITE LISTIP"_s), strHeading + u"::5-::9\r\n 2001:db8:0::/32\r\n"_s + strSiteDone);
        QCOMPARE(admin.command(u"SITE DELIP 2001:0db8::/32"_s), strSiteDone);
        QCOMPARE(admin.command(u"SITE DELIP ::5"_s), strSiteDone); // the low end alone is another entry
        QCOMPARE(admin.command(u"SITE LISTIP"_s), strHeading + u"::5-::9\r\n"_s + strSiteDone);

        Session().Server().SetIPFilterMode(1);
        QCOMPARE(admin.command(u"SITE ADDIP 0::1"_s), strSiteDone);
        FtpTestClient refused;
        QCOMPARE(FirstReply(refused, true), strDenied);
        QCOMPARE(admin.command(u"SITE DELIP ::1"_s), strSiteDone);

        FtpTestClient bob;
        QVERIFY(Login(bob, true));
        QCOMPARE(admin.command(u"SITE KICK 0:0:0:0:0:0:0:1"_s), strSiteDone);
        QVERIFY(bob.waitForClosed());
        QCOMPARE(admin.command(u"NOOP"_s).left(3), u"200"_s); // the IPv4 admin stays
    }
};

QTEST_GUILESS_MAIN(TestIPv6)
#include "tst_ipv6.moc"
