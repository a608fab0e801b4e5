// Finding the external address in a page, the page address the fetch uses,
// and the refresh countdown. The fetch itself is tested against a small
// HTTP server in tests/protocol.
#include "server/ExternalAddress.h"

#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

class TestExternalAddress : public QObject
{
    Q_OBJECT

private slots:
    void firstAddress_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain text") << u"Current IP Address: 203.0.113.7"_s << u"203.0.113.7"_s;
        QTest::newRow("closing tag behind") << u"<body>Current IP Address: 203.0.113.7</body></html>"_s
                                            << u"203.0.113.7"_s;
        QTest::newRow("glued to a word") << u"Address:203.0.113.7"_s << QString();
        QTest::newRow("tag in front") << u"<b>203.0.113.7</b>"_s << QString();
        QTest::newRow("a year first") << u"(c) 2024 - your address is 203.0.113.7"_s << u"203.0.113.7"_s;
        QTest::newRow("date and time first") << u"Checked at 2024-05-01 12:00 from 203.0.113.7"_s
                                             << u"203.0.113.7"_s;
        QTest::newRow("brackets fail") << u"[203.0.113.7] 198.51.100.1"_s << u"198.51.100.1"_s;
        QTest::newRow("all ones is no address") << u"255.255.255.255 198.51.100.1"_s << u"198.51.100.1"_s;
        QTest::newRow("all ones as one number") << u"4294967295 198.51.100.1"_s << u"198.51.100.1"_s;
        QTest::newRow("five parts") << u"1.2.3.4.5 198.51.100.1"_s << u"198.51.100.1"_s;
        QTest::newRow("part out of range") << u"256.1.1.1"_s << QString();
        QTest::newRow("empty part") << u"1..2.3 3.4 4.4.4.4"_s << u"4.4.4.4"_s;
        QTest::newRow("leading zero") << u"010.0.0.1 08.1.1.1 8.8.8.8"_s << u"8.8.8.8"_s;
        QTest::newRow("private and reserved skipped")
            << u"0.1.2.3 10.0.0.1 100.64.0.1 127.0.0.1 169.254.1.1 172.16.0.1 192.0.0.9 192.168.1.1 198.18.0.1"
               u" 224.0.0.1 240.0.0.1 198.51.100.1"_s
            << u"198.51.100.1"_s;
        QTest::newRow("edges of the reserved networks") << u"172.32.0.1 100.128.0.1"_s << u"172.32.0.1"_s;
        QTest::newRow("runs of spaces") << u"   a   7.7.7.7  "_s << u"7.7.7.7"_s;
        QTest::newRow("tab ends the address") << u"ip\t: 7.7.7.7\t8"_s << u"7.7.7.7"_s;
        QTest::newRow("nothing") << u"no address here"_s << QString();
        QTest::newRow("empty page") << QString() << QString();
    }

    void firstAddress()
    {
        QFETCH(QString, page);
        QFETCH(QString, address);
        QCOMPARE(FindFirstIPv4Address(page), address);
    }

    void refreshMinutes_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("minutes");
        QTest::newRow("at start only") << 0 << 0;
        QTest::newRow("15 minutes") << 1 << 15;
        QTest::newRow("30 minutes") << 2 << 30;
        QTest::newRow("an hour") << 3 << 60;
        QTest::newRow("a day") << 4 << 1440;
        QTest::newRow("other values are minutes") << 5 << 5;
        QTest::newRow("ninety") << 90 << 90;
    }

    void refreshMinutes()
    {
        QFETCH(int, choice);
        QFETCH(int, minutes);
        QCOMPARE(RefreshMinutes(choice), minutes);
    }

    void pageUrl_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << u"http://checkip.example.org/"_s << u"http://checkip.example.org:8123/"_s;
        QTest::newRow("scheme, port and fragment dropped") << u"https://example.com:8080/ip?fmt=text#top"_s
                                                           << u"http://example.com:8123/ip?fmt=text"_s;
        QTest::newRow("no path") << u"http://user:secret@example.com"_s << u"http://example.com:8123/"_s;
        QTest::newRow("no scheme") << u"checkip.example.org/"_s << QString();
        QTest::newRow("no host") << u"http:///ip"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void pageUrl()
    {
        QFETCH(QString, page);
        QFETCH(QString, url);
        CExternalAddressFetcher fetcher;
        fetcher.SetHttpPortForTesting(8123);
        QCOMPARE(QString::fromLatin1(fetcher.PageUrl(page)), url);
    }

    // Whatever port the page address names, the page comes from port 80.
    void standardPortByDefault()
    {
        const QUrl url(QString::fromLatin1(CExternalAddressFetcher().PageUrl(u"http://example.com:8080/ip"_s)));
        QCOMPARE(url.port(80), 80);
        QCOMPARE(url.host(), u"example.com"_s);
    }

    void countdown()
    {
        int nExpired = 0;
        CRefreshCountdown countdown([&] { ++nExpired; });
        countdown.SetMinuteLengthForTesting(10);
        countdown.Arm(0);
        QVERIFY(!countdown.IsActive());
        countdown.Arm(3);
        QVERIFY(countdown.IsActive());
        QCOMPARE(countdown.MinutesLeft(), 3);
        QTRY_COMPARE(nExpired, 1);
        QVERIFY(!countdown.IsActive()); // stopped until armed again
        QTest::qWait(50);
        QCOMPARE(nExpired, 1);
        countdown.Arm(2);
        countdown.Stop();
        QTest::qWait(50);
        QCOMPARE(nExpired, 1);
    }
};

QTEST_GUILESS_MAIN(TestExternalAddress)
#include "tst_externaladdress.moc"
