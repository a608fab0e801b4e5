// The texts that name a data connection: PORT's argument and PASV's reply.
#include "ftp/DataAddress.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestDataAddress : public QObject
{
    Q_OBJECT

private slots:
    void portArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        // The port is the fifth number times 256 plus the sixth: 4 * 256 + 1 = 1025.
        QTest::newRow("plain") << u"127,0,0,1,4,1"_s << true << u"127.0.0.1"_s << 1025;
        QTest::newRow("white space around numbers") << u" 10 , 1,2 ,3,\t19,137 "_s << true << u"10.1.2.3"_s << 5001;
        // Numbers are read the way atoi reads them and are not range-checked.
        QTest::newRow("leading zeros") << u"010,001,0,7,0,21"_s << true << u"10.1.0.7"_s << 21;
        // Reading stops at the first character that is not a digit: 5 * 256 + 6 = 1286.
        QTest::newRow("junk after digits") << u"1x,2,3,4,5,6y"_s << true << u"1.2.3.4"_s << 1286;
        QTest::newRow("no digits") << u"a,b,c,d,e,f"_s << true << u"0.0.0.0"_s << 0;
        // Parts above 255 pass into the address and the port unchanged: 256 * 256 + 256 = 65792,
        // beyond any real port.
        QTest::newRow("out of range") << u"300,-1,0,0,256,256"_s << true << u"300.-1.0.0"_s << 65792;
        // A valid argument can also give -1, so callers must go by the return value and not by the
        // port.
        QTest::newRow("negative port") << u"1,2,3,4,0,-1"_s << true << u"1.2.3.4"_s << -1;
        // The result stops at the largest int instead of wrapping round.
        QTest::newRow("huge numbers") << u"1,2,3,4,99999999999,0"_s << true << u"1.2.3.4"_s << 2147483647;
        // Only the number of parts makes an argument invalid. The parsed address is then empty and
        // the port -1.
        QTest::newRow("five parts") << u"1,2,3,4,5"_s << false << QString() << -1;
        QTest::newRow("seven parts") << u"1,2,3,4,5,6,7"_s << false << QString() << -1;
        QTest::newRow("empty") << QString() << false << QString() << -1;
    }

    void portArgument()
    {
        QFETCH(QString, argument);
        QFETCH(bool, valid);
        QFETCH(QString, address);
        QFETCH(int, port);
        CPortArgument parsed;
        QCOMPARE(ParsePortArgument(argument, parsed), valid);
        QCOMPARE(parsed.strAddress, address);
        QCOMPARE(parsed.nPort, port);
    }

    void passiveReply_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("reply");
        QTest::newRow("port 5001") << u"192.168.1.2"_s << 5001 << u"227 Entering Passive Mode (192,168,1,2,19,137)"_s;
        // The high byte is written even when it is 0, so the reply always has six numbers.
        QTest::newRow("port below 256") << u"10.0.0.1"_s << 255 << u"227 Entering Passive Mode (10,0,0,1,0,255)"_s;
        // 255 * 256 + 255 = 65535.
        QTest::newRow("highest port") << u"1.2.3.4"_s << 65535 << u"227 Entering Passive Mode (1,2,3,4,255,255)"_s;
    }

    void passiveReply()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(QString, reply);
        QCOMPARE(PassiveModeReply(address, port), reply);
    }
};

QTEST_GUILESS_MAIN(TestDataAddress)
#include "tst_dataaddress.moc"
