/*
 * Checks the address helpers one by one with tables of texts and expected answers: wildcard
 * matching by dotted parts, reading and writing IPv6 addresses, and telling private IPv4 addresses
 * from public ones. The last tests build on these, choosing the first public address from a list
 * and asking the machine for its own. Those that depend on the machine accept whatever a valid
 * setup may give.
 */
#include "foundation/NetAddress.h"

#include <QTest>

#include <arpa/inet.h>

using namespace Qt::StringLiterals;

class TestNetAddress : public QObject
{
    Q_OBJECT

private slots:
    void matchDottedPattern_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");

        QTest::newRow("two stars") << u"192.168.7.9"_s << u"192.168.*.*"_s << true;
        QTest::newRow("other network") << u"192.169.7.9"_s << u"192.168.*.*"_s << false;
        // Every address part needs a pattern part. Here the fourth part, 9, has none, so the star
        // does not stand for the rest.
        QTest::newRow("missing pattern parts") << u"192.168.7.9"_s << u"192.168.*"_s << false;
        QTest::newRow("star alone") << u"10.0.0.5"_s << u"*"_s << false;
        QTest::newRow("four stars") << u"8.8.4.4"_s << u"*.*.*.*"_s << true;
        QTest::newRow("star in the middle") << u"10.1.2.3"_s << u"10.*.2.3"_s << true;
        // The parts are not read as numbers, so 01 and 1 differ.
        QTest::newRow("parts compare as text") << u"10.0.0.01"_s << u"10.0.0.1"_s << false;
        QTest::newRow("star must be the whole part") << u"10.0.0.15"_s << u"10.0.0.1*"_s << false;
        // The reverse of a short pattern: the address has two parts, both match, and the two stars
        // left over do not count against it.
        QTest::newRow("extra pattern parts are not looked at") << u"10.0"_s << u"10.*.*.*"_s << true;
        // The final dot makes an empty fourth part, which the three-part pattern cannot match.
        QTest::newRow("empty address part needs a pattern part") << u"10.0.0."_s << u"10.0.0"_s << false;
    }

    void matchDottedPattern()
    {
        QFETCH(QString, address);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(MatchDottedPattern(address, pattern), matches);
    }

    // Every spelling gives the same bytes, and writing them back gives the
    // compressed lower-case form of the socket layer; other texts are not
    // IPv6 addresses.
    void ipv6Address_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written"); // empty: not an address

        QTest::newRow("loopback") << u"::1"_s << u"::1"_s;
        QTest::newRow("upper case, zero group") << u"2001:DB8:0::1"_s << u"2001:db8::1"_s;
        QTest::newRow("full form") << u"2001:0db8:0000:0000:0000:ff00:0042:8329"_s << u"2001:db8::ff00:42:8329"_s;
        // There are two runs of zero groups, two and three long, and only the longer one becomes a
        // double colon.
        QTest::newRow("longest zero run compressed") << u"2001:0:0:1:0:0:0:1"_s << u"2001:0:0:1::1"_s;
        QTest::newRow("mapped IPv4") << u"::FFFF:10.0.0.1"_s << u"::ffff:10.0.0.1"_s;
        QTest::newRow("all zeros") << u"0:0:0:0:0:0:0:0"_s << u"::"_s;
        QTest::newRow("dotted IPv4") << u"10.0.0.1"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("two double colons") << u"1::2::3"_s << QString();
        QTest::newRow("group too long") << u"12345::1"_s << QString();
        QTest::newRow("zone") << u"fe80::1%lo"_s << QString();
        QTest::newRow("brackets") << u"[::1]"_s << QString();
        // Code that hands the text on as a C string would stop at the NUL and see a valid loopback
        // address, so the whole text must count.
        QTest::newRow("text after a NUL") << u"::1"_s + QChar(0) + u"x"_s << QString();
        QTest::newRow("wide character") << u"::\u4E3B"_s << QString();
    }

    void ipv6Address()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        const std::optional<IPv6Bytes> address = ParseIPv6Address(text);
        // The expected text serves twice: when empty, the parser and the yes-or-no check must both
        // refuse the input.
        QCOMPARE(address.has_value(), !written.isEmpty());
        QCOMPARE(IsIPv6AddressText(text), !written.isEmpty());
        if (address)
            QCOMPARE(IPv6AddressText(*address), written);
    }

    void isPrivateAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPrivate");

        // An empty address counts as private, so it can never be picked as a public one.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("loopback") << u"127.0.0.1"_s << true;
        // Of the loopback network only the address ending in 0.0.1 counts as private.
        QTest::newRow("other loopback address") << u"127.0.0.2"_s << false;
        QTest::newRow("10") << u"10.20.30.40"_s << true;
        QTest::newRow("172.16") << u"172.16.0.1"_s << true;
        // The whole 172 network counts, not just its 16 to 31 part, so 200 as the second number is
        // still private.
        QTest::newRow("172.200, whole 172 network") << u"172.200.1.1"_s << true;
        QTest::newRow("192.168") << u"192.168.1.1"_s << true;
        QTest::newRow("192.169") << u"192.169.1.1"_s << false;
        QTest::newRow("link-local") << u"169.254.3.4"_s << true;
        QTest::newRow("public") << u"8.8.8.8"_s << false;
        // An incomplete address is judged by how it begins, without a check that it has four
        // parts.
        QTest::newRow("prefix only") << u"10.1"_s << true;
    }

    void isPrivateAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPrivate);
        QCOMPARE(IsPrivateAddress(address), isPrivate);
    }

    void firstPublicAddressKeepsResolverOrder()
    {
        // Two of the four are public, and the earlier one wins. A list with no public address
        // gives an empty text.
        QCOMPARE(FirstPublicAddress({u"127.0.0.1"_s, u"192.168.0.2"_s, u"203.0.113.5"_s, u"198.51.100.7"_s}),
                 u"203.0.113.5"_s);
        QCOMPARE(FirstPublicAddress({u"127.0.0.1"_s, u"10.0.0.1"_s}), QString());
        QCOMPARE(FirstPublicAddress({}), QString());
    }

    void resolvesLocalhost()
    {
        // The resolver may return more than one address, so the test asks only that this one is
        // among them.
        QVERIFY(ResolveIPv4Addresses(u"localhost"_s).contains(u"127.0.0.1"_s));
    }

    void localAddressIsPublicOrAbsent()
    {
        // Starts with a text that is no address, so a failing call must be seen to empty it.
        // Either result is accepted, because it depends on the machine's network.
        QString address = u"stale"_s;
        if (GetLocalIPAddress(address)) {
            QVERIFY(!IsPrivateAddress(address));
            in_addr parsed{};
            QCOMPARE(inet_pton(AF_INET, address.toLatin1().constData(), &parsed), 1);
        } else {
            QCOMPARE(address, QString());
        }
    }
};

QTEST_GUILESS_MAIN(TestNetAddress)
#include "tst_netaddress.moc"
