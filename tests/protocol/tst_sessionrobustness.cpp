// What a control connection makes of hostile or unusual input: commands split
// across segments, pipelined lines, garbage and binary bytes, Telnet control
// bytes, ABOR sent as urgent data, endless lines, and clients that vanish
// while a reply is on its way. Each case gets its answer and the server goes
// on serving.
#include "RawConnection.h"
#include "SessionHarness.h"

#include <QTest>

#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace {

const QString cannotReply = u"無法回應, 已中斷連線"_s;

} // namespace

class TestSessionRobustness : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SessionHarness> m_pHarness;

    SessionHarness& Harness() { return *m_pHarness; }

    bool Login(FtpTestClient& client) { return Harness().ConnectAndLogin(client, u"bob"_s, u"Secret7"_s); }

private slots:
    void init()
    {
        m_pHarness.reset();
        m_pHarness = std::make_unique<SessionHarness>();
        QVERIFY(Harness().Start());
        Harness().AddAccount(u"bob"_s, u"Secret7"_s);
    }

    // Whatever a client did, the server goes on serving others.
    void cleanup()
    {
        const bool bServes = Harness().ServesNewClient();
        const bool bEnded = Harness().AllConnectionsEnd();
        m_pHarness.reset();
        QVERIFY(bServes);
        QVERIFY(bEnded);
    }

    // The first part alone must not be run as a command of its own.
    void commandSplitAcrossSegmentsRunsOnceWhole()
    {
        FtpTestClient client;
        QVERIFY(Login(client));
        QVERIFY(client.sendRaw("NO"));
        QCOMPARE(client.readReply(1000), QString()); // nothing answered yet
        QVERIFY(client.sendRaw("OP\r"));
        QCOMPARE(client.readReply(1000), QString());
        QVERIFY(client.sendRaw("\nSY"));
        QCOMPARE(client.readReply(), u"200 OK"_s);
        QVERIFY(client.sendRaw("ST\r\n"));
        QCOMPARE(client.readReply(), u"215 UNIX emulated by Quillon FTP Server."_s);
        QTRY_VERIFY(Harness().ConnectionTraces(1).contains(u"SYST"_s));
        const QStringList received = Harness().ConnectionTraces(1);
        QCOMPARE(received.count(u"NOOP"_s), 1);
        QVERIFY(!received.contains(u"NO"_s));
    }

    void pipelinedLinesAreAnsweredInOrder()
    {
        FtpTestClient client;
        QVERIFY(Login(client));
        QVERIFY(client.sendRaw("NOOP\r\nNOOP\r\nTYPE I\r\nSYST\r\n"));
        QCOMPARE(client.readReply(), u"200 OK"_s);
        QCOMPARE(client.readReply(), u"200 OK"_s);
        QCOMPARE(client.readReply(), u"200 Type set to BINARY"_s);
        QCOMPARE(client.readReply(), u"215 UNIX emulated by Quillon FTP Server."_s);
    }

    // Many lines at once, more than one read takes: none may be refused for
    // the tail that waits between reads.
    void floodOfCommandsIsServedWhole()
    {
        FtpTestClient client;
        QVERIFY(Login(client));
        QByteArray burst;
        for (int i = 0; i < 3000; ++i)
            burst += "NOOP\r\n";
        QVERIFY(client.sendRaw(burst));
        for (int i = 0; i < 3000; ++i)
            QCOMPARE(client.readReply(), u"200 OK"_s);
        QCOMPARE(client.command(u"SYST"_s), u"215 UNIX emulated by Quillon FTP Server."_s);
    }

    void oddLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("reply"); // empty: no reply at all
        QTest::addColumn<QString>("traced");
        const QString unknown = u"502 Command not implemented - Try HELP."_s;
        QTest::newRow("garbage") << QByteArray("\x01\x02 x y") << unknown << u"\\x01\\x02 x y"_s;
        QTest::newRow("high bytes") << QByteArray("\x80\xfe\xff") << unknown << u"\uFFFD\uFFFD\uFFFD"_s;
        QTest::newRow("Telnet bytes before a word")
            << QByteArray("\xff\xf4\xff\xf2NOOP") << unknown << u"\uFFFD\uFFFD\uFFFD\uFFFDNOOP"_s;
        QTest::newRow("bare LF inside") << QByteArray("NOOP\nNOOP") << unknown << u"NOOP\\nNOOP"_s;
        QTest::newRow("leading space") << QByteArray(" NOOP") << QString() << u" NOOP"_s;
        QTest::newRow("empty line") << QByteArray() << QString() << QString();
        QTest::newRow("NUL first") << QByteArray("\0NOOP", 5) << QString() << QString();
        QTest::newRow("NUL ends the text") << QByteArray("NOOP\0junk", 9) << u"200 OK"_s << u"NOOP"_s;
        QTest::newRow("longest line") << QByteArray(4094, 'a') << unknown << QString(4094, u'a');
    }

    void oddLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, reply);
        QFETCH(QString, traced);
        FtpTestClient client;
        QVERIFY(Login(client));
        QVERIFY(client.sendLine(line));
        if (!reply.isEmpty())
            QCOMPARE(client.readReply(), reply);
        QCOMPARE(client.command(u"NOOP"_s), u"200 OK"_s);
        if (!traced.isEmpty())
            QTRY_VERIFY(Harness().ConnectionTraces(1).contains(traced));
    }

    void endlessLineEndsConnection()
    {
        FtpTestClient client;
        QVERIFY(Login(client));
        QVERIFY(client.sendRaw(QByteArray(4096, 'a')));
        QVERIFY(client.sendRaw("b")); // 4097 bytes without a line end
        QVERIFY(client.waitForClosed());
        QTRY_COMPARE(Harness().Disconnects(), 1);
        const QStringList errors = Harness().ConnectionTraces(3);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(u"緩衝區溢位，無效指令:"_s), qPrintable(errors.first()));
        QVERIFY2(errors.first().endsWith(u":b..."_s), qPrintable(errors.first()));
        QVERIFY(!Harness().ConnectionTraces(1).contains(QString(4096, u'a')));
    }

    // lftp: Telnet IP, then Telnet DM as the urgent byte, then the line.
    // ftplib: the whole line sent as urgent data. Either way the line is
    // read with every byte, and what follows is not lost.
    void aborAsUrgentData_data()
    {
        QTest::addColumn<QByteArray>("normal");
        QTest::addColumn<QByteArray>("urgent");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("traced");
        QTest::newRow("Telnet IP and DM") << QByteArray("\xff\xf4") << QByteArray("\xff\xf2") << QByteArray("ABOR\r\n")
                                          << u"\uFFFD\uFFFD\uFFFD\uFFFDABOR"_s;
        QTest::newRow("whole line urgent") << QByteArray() << QByteArray("ABOR\r\n") << QByteArray() << u"ABOR"_s;
    }

    void aborAsUrgentData()
    {
        QFETCH(QByteArray, normal);
        QFETCH(QByteArray, urgent);
        QFETCH(QByteArray, after);
        QFETCH(QString, traced);
        RawConnection client;
        QVERIFY(client.Connect(Harness().Port()));
        QVERIFY(client.WaitFor("220 "));
        QCOMPARE(client.Send("USER bob\r\nPASS Secret7\r\n"), 24);
        QVERIFY(client.WaitFor("230 "));
        if (!normal.isEmpty())
            QCOMPARE(client.Send(normal), normal.size());
        QCOMPARE(client.Send(urgent, MSG_OOB), urgent.size());
        QCOMPARE(client.Send(after + "NOOP\r\n"), after.size() + 6);
        QVERIFY(client.WaitFor("226 ABOR command successful.\r\n200 OK\r\n"));
        QTRY_VERIFY(Harness().ConnectionTraces(1).contains(traced));
    }

    // The lines after QUIT find the connection closed: they are not
    // answered, and the trace says so.
    void linesAfterQuitAreNotAnswered()
    {
        FtpTestClient client;
        QVERIFY(Login(client));
        QVERIFY(client.sendRaw("QUIT\r\nNOOP\r\n"));
        QCOMPARE(client.readReply(), u"221 Bye"_s);
        QVERIFY(client.waitForClosed());
        QCOMPARE(client.pendingBytes(), QByteArray());
        QTRY_VERIFY(Harness().ConnectionTraces(2).contains(cannotReply));
        QTRY_COMPARE(Harness().Disconnects(), 1);
    }

    // A line that arrives together with the end of the client's stream finds
    // the connection dead: no reply is sent, and the trace says so.
    void lineWithEndOfStreamIsNotAnswered()
    {
        RawConnection client;
        QVERIFY(client.Connect(Harness().Port()));
        QVERIFY(client.WaitFor("220 "));
        client.Cork();
        QCOMPARE(client.Send("NOOP\r\n"), 6);
        client.ShutdownWrite();
        QVERIFY(client.WaitForEnd());
        QVERIFY2(client.Received().startsWith("220 ") && !client.Received().contains("530 "),
                 client.Received().constData());
        QTRY_VERIFY(Harness().ConnectionTraces(2).contains(cannotReply));
        QVERIFY(Harness().ConnectionTraces(1).contains(u"NOOP"_s));
    }

    // A client that asks for long replies without reading them, and then
    // vanishes while the server is stuck sending.
    void clientVanishingDuringReplyEndsOnlyItsConnection()
    {
        FtpTestClient bystander;
        QVERIFY(Login(bystander));

        RawConnection client;
        QVERIFY(client.Connect(Harness().Port(), 4096));
        client.SendUntilStuck("USER " + QByteArray(4000, 'n') + "\r\n");
        client.Close(); // unread replies: the close resets the connection
        QTRY_VERIFY(Harness().ConnectionTraces(2).contains(cannotReply));
        QTRY_COMPARE(Harness().Disconnects(), 1);
        QCOMPARE(bystander.command(u"NOOP"_s), u"200 OK"_s);
    }
};

QTEST_GUILESS_MAIN(TestSessionRobustness)
#include "tst_sessionrobustness.moc"
