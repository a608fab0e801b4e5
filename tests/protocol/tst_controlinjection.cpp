// What a client can smuggle into the replies and the trace over real
// sockets: line breaks and control characters in echoed text, lines that
// look like the end of a reply of several lines, and passwords that a
// rewritten command would have shown in the clear.
#include "SessionHarness.h"

#include "accounts/SecurityManager.h"

using namespace Qt::StringLiterals;

namespace {

const QString strDone = u"200 SITE command successful."_s;

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

class TestControlInjection : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SessionHarness> m_pHarness;

    SessionHarness& Harness() { return *m_pHarness; }
    bool LoginAdmin(FtpTestClient& client)
    {
        return Harness().ConnectAndLogin(client, u"admin"_s, u"root pw"_s);
    }

    QStringList AllConnectionTraces()
    {
        QStringList traces;
        for (int nLevel = 0; nLevel <= 3; ++nLevel)
            traces += Harness().ConnectionTraces(nLevel);
        return traces;
    }

    // The reply is read whole and nothing else is waiting after it.
    void ExpectWholeReply(FtpTestClient& client, const QString& strLine, const QString& strReply)
    {
        QCOMPARE(client.command(strLine), strReply);
        QCOMPARE(client.pendingBytes(), QByteArray());
    }

private slots:
    void init()
    {
        m_pHarness = std::make_unique<SessionHarness>();
        QVERIFY(Harness().Start());
        Harness().AddAccount(u"admin"_s, u"root pw"_s, {.bAdministrator = true});
        Harness().AddAccount(u"carol"_s, u"s3cret"_s);
    }

    void cleanup()
    {
        const bool bEnded = Harness().AllConnectionsEnd();
        m_pHarness.reset();
        QVERIFY(bEnded);
    }

    void echoedControlCharactersAreEscaped_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        QTest::newRow("USER with a forged line")
            << u"USER x\nL0 [999] admin logged in"_s
            << u"331 Password required for x\\nL0 [999] admin logged in"_s;
        QTest::newRow("carriage return") << u"HELP a\rb"_s << u"501 Unknown command a\\rb"_s;
        QTest::newRow("other controls, tab kept")
            << u"TYPE x\x01\x1B\x7F\ty"_s << u"504 Type X\\x01\\x1B\\x7F\tY not implemented."_s;
        QTest::newRow("line separator") << u"HELP a\u2028b"_s << u"501 Unknown command a\\u2028b"_s;
        QTest::newRow("SITE reply")
            << u"SITE DESCUSER a\nb"_s << u"533 User \"a\\nb\" does not exist."_s;
    }

    // Neither the client nor the trace sees a line the client made up.
    void echoedControlCharactersAreEscaped()
    {
        QFETCH(QString, line);
        QFETCH(QString, reply);
        FtpTestClient client;
        QVERIFY(LoginAdmin(client));
        ExpectWholeReply(client, line, reply);
        // Trace lines reach the server after the reply has gone.
        QTRY_VERIFY(Harness().ConnectionTraces(2).contains(reply));
        for (const QString& trace : AllConnectionTraces())
            QVERIFY2(!HasLineBreak(trace), qPrintable(trace));
    }

    // A reply of several lines is traced as one line too.
    void multiLineReplyIsTracedAsOneLine()
    {
        FtpTestClient client;
        QVERIFY(LoginAdmin(client));
        QVERIFY(client.expectAfter(u"FEAT"_s, 211));
        QTRY_VERIFY(Harness().ConnectionTraces(2).contains(
            u"211-Extensions supported\\r\\n CLNT\\r\\n MDTM\\r\\n SITE\\r\\n SIZE\\r\\n XCRC\\r\\n211 END"_s));
    }

    // A client that has not even logged in names itself like a reply's last
    // line; an administrator's SITE WHO must still read to its real end.
    void userNameCannotEndTheWhoList()
    {
        FtpTestClient intruder;
        QVERIFY(Harness().Connect(intruder));
        QVERIFY(intruder.expectAfter(u"USER 200 injected"_s, 331));
        FtpTestClient admin;
        QVERIFY(LoginAdmin(admin));
        const QString who = admin.command(u"SITE WHO"_s);
        QVERIFY2(who.endsWith(u"\r\n"_s + strDone), qPrintable(who));
        QVERIFY2(who.contains(u"\r\n 200 injected\t127.0.0.1\t"_s), qPrintable(who));
        QCOMPARE(admin.pendingBytes(), QByteArray());
    }

    void storedTextCannotEndAList_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        QTest::newRow("LISTUSER") << u"SITE LISTUSER"_s
                                  << u"200- Users in database:\r\nadmin\r\ncarol\r\n 200 x\r\n"_s +
                                         strDone;
        QTest::newRow("LISTIP") << u"SITE LISTIP"_s
                                << u"200- IP Addresses in IP filter:\r\n 200 y\r\n 421-z\r\n"_s +
                                       strDone;
    }

    void storedTextCannotEndAList()
    {
        QVERIFY(Harness().Server().GetUserManager().AddUser(u"200 x"_s, u"pw"_s));
        QVERIFY(Harness().Server().GetSecurityManager().UpdateIPList({u"200 y"_s, u"421-z"_s}));
        QFETCH(QString, line);
        QFETCH(QString, reply);
        FtpTestClient admin;
        QVERIFY(LoginAdmin(admin));
        ExpectWholeReply(admin, line, reply);
    }

    // A goodbye message of several lines is framed like the greeting.
    void goodbyeOfSeveralLines()
    {
        Harness().Server().SetGoodbyeMessage(u"See you\r\n200 later"_s);
        FtpTestClient client;
        QVERIFY(Harness().Connect(client));
        QCOMPARE(client.command(u"QUIT"_s), u"221- See you\r\n221 200 later"_s);
        QVERIFY(client.waitForClosed());
        QCOMPARE(client.pendingBytes(), QByteArray());
    }

    void passwordsAreMaskedByTheCommandThatRuns_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("traced");
        QTest::newRow("SITE PASS") << u"SITE PASS s3cret"_s << u"SITE PASS ******"_s;
        QTest::newRow("OPTS PASS") << u"opts pass s3cret"_s << u"opts pass ******"_s;
        QTest::newRow("ADDUSER without SITE")
            << u"ADDUSER dave s3cret"_s << u"ADDUSER dave ******"_s;
        QTest::newRow("OPTS ADDUSER")
            << u"OPTS ADDUSER dave s3cret"_s << u"OPTS ADDUSER dave ******"_s;
        QTest::newRow("SETATTR without SITE")
            << u"setattr carol password s3cret"_s << u"setattr carol password ******"_s;
        QTest::newRow("SETATTR, two spaces") << u"SITE SETATTR carol  PASSWORD  s3cret"_s
                                             << u"SITE SETATTR carol  PASSWORD  ******"_s;
    }

    // Whichever way a password reaches the command that uses it, the trace
    // shows stars.
    void passwordsAreMaskedByTheCommandThatRuns()
    {
        QFETCH(QString, line);
        FtpTestClient client;
        QVERIFY(Harness().Connect(client));
        QVERIFY(client.expectAfter(u"USER carol"_s, 331));
        QVERIFY(!client.command(line).isEmpty());
        QVERIFY(client.expectAfter(u"QUIT"_s, 221));
        QFETCH(QString, traced);
        QTRY_VERIFY2(Harness().ConnectionTraces(1).contains(traced),
                     qPrintable(Harness().ConnectionTraces(1).join(u'|')));
        QTRY_VERIFY(Harness().ConnectionTraces(2).contains(u"221 Bye"_s));
        for (const QString& trace : AllConnectionTraces())
            QVERIFY2(!trace.contains(u"s3cret"_s, Qt::CaseInsensitive), qPrintable(trace));
    }

    // A password longer than the receive buffer ends the connection; the
    // trace of the refused bytes masks them like the line they continue,
    // and masks a line of its own that comes after them.
    void passwordBeyondTheBufferIsMasked_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("refused");
        QTest::addColumn<QString>("traced");
        QTest::newRow("one long PASS") << "PASS " + QByteArray(4091, 'k') << QByteArray("s3cret")
                                       << u"緩衝區溢位，無效指令:******..."_s;
        QTest::newRow("PASS after a long line") << "NOOP " + QByteArray(4091, 'n') << QByteArray("x\r\nPASS s3cret")
                                                << u"緩衝區溢位，無效指令:x\\r\\nPASS ******..."_s;
    }

    void passwordBeyondTheBufferIsMasked()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, refused);
        FtpTestClient client;
        QVERIFY(Harness().Connect(client));
        QVERIFY(client.expectAfter(u"USER carol"_s, 331));
        QVERIFY(client.sendRaw(start));
        QVERIFY(client.sendRaw(refused));
        QVERIFY(client.waitForClosed());
        QFETCH(QString, traced);
        QTRY_VERIFY2(Harness().ConnectionTraces(3).contains(traced),
                     qPrintable(Harness().ConnectionTraces(3).join(u'|')));
        for (const QString& trace : AllConnectionTraces())
            QVERIFY2(!trace.contains(u"s3cret"_s) && !trace.contains(u"kkkk"_s), qPrintable(trace.left(200)));
    }
};

QTEST_GUILESS_MAIN(TestControlInjection)
#include "tst_controlinjection.moc"
