// Dispatch, login and the session commands, over real sockets against a
// server in this process.
#include "SessionHarness.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Drives the server through scripted conversations: a test connects one or more clients, sends
// command lines and compares the replies, in some cases also the server's user store, traces or
// online list. Conversations of several lines travel from the data functions as lists of this type
// and are played by Converse. A fresh harness with the accounts bob and admin is started before a
// test row and torn down after it, so rows share no server state. Tests that need another server
// mode or further accounts set them up before their client logs in.
struct Exchange
{
    QString strLine;
    // The whole reply, with line breaks inside a multi-line reply but none at its end.
    QString strReply;
};

} // namespace

// Lets QtTest keep the list in a QVariant, which addColumn and QFETCH need. The macro specializes
// a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Exchange>)

class TestSession : public QObject
{
    Q_OBJECT

private:
    // Null between cleanup and the next StartServer.
    std::unique_ptr<SessionHarness> m_pHarness;

    // Valid only after StartServer has run, because it dereferences the pointer unchecked.
    SessionHarness& Harness() { return *m_pHarness; }

    // The login test of the store: the password opens the account.
    bool Opens(const QString& name, const QString& password)
    {
        // Receives the account found; the callers need just the yes or no. Asking the user manager
        // directly shows the stored state without opening another connection.
        CUser user;
        return Harness().Server().GetUserManager().Authenticate(name, password, user);
    }

    // Sends each line in turn and compares each whole reply.
    void Converse(FtpTestClient& client, const QList<Exchange>& exchanges)
    {
        // A mismatch records the failure and returns from Converse, so the remaining lines are not
        // sent. The calling test function still carries on after the call.
        for (const Exchange& exchange : exchanges)
            QCOMPARE(client.command(exchange.strLine), exchange.strReply);
    }

    // Called by init with UTF-8 off, and again by the UTF-8 tests, which swap that server for one
    // with the option enabled. They have to do so before connecting, since the swap destroys the
    // harness in use.
    void StartServer(bool bEnableUtf8)
    {
        // The old harness has to go first: make_unique builds the new one before the assignment
        // would release the old, and two servers would exist side by side.
        m_pHarness.reset();
        m_pHarness = std::make_unique<SessionHarness>();
        QVERIFY(Harness().Start(bEnableUtf8));
        // Bob has no extra rights, so he stands for the ordinary user in the tests below.
        Harness().AddAccount(u"bob"_s, u"Secret7"_s);
        // The space in the password makes a login as admin also check that PASS takes the rest of
        // the line.
        Harness().AddAccount(u"admin"_s, u"root pw"_s, {.bAdministrator = true});
    }

private slots:
    void init() { StartServer(false); }

    void cleanup()
    {
        // The result is kept and checked last, because a failing QVERIFY returns at once and would
        // skip the reset. The clients local to the test function are already destroyed here, so
        // their connections are expected to end.
        const bool bEnded = Harness().AllConnectionsEnd();
        m_pHarness.reset();
        QVERIFY(bEnded);
    }

    void beforeLogin_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        const QString login = u"530 Please login with USER and PASS."_s;
        const QString syntax = u"501 Syntax error: Invalid number of parameters."_s;
        // The number of arguments is checked before the login: CWD alone gets 501 here, not 530.
        QTest::newRow("missing argument before login") << u"CWD"_s << syntax;
        QTest::newRow("USER without name") << u"USER"_s << syntax;
        QTest::newRow("SYST") << u"SYST"_s << login;
        QTest::newRow("FEAT") << u"FEAT"_s << login;
        QTest::newRow("OPTS UTF8 ON") << u"OPTS UTF8 ON"_s << login;
        QTest::newRow("HELP") << u"HELP"_s << login;
        QTest::newRow("NOOP") << u"NOOP"_s << login;
        QTest::newRow("CLNT") << u"CLNT lftp"_s << login;
        // Before login an unknown word gets the same 530 as a known one; the 502 appears only in
        // the rows of loggedIn_data.
        QTest::newRow("unknown word") << u"Xuser bob"_s << login;
        QTest::newRow("SITE alone") << u"SITE"_s << login;
        QTest::newRow("PASS without USER") << u"PASS x"_s << u"503 Login with USER first."_s;
        // USER answers 331 for a name that has no account, so the reply does not tell whether the
        // name exists.
        QTest::newRow("USER any name") << u"USER nosuch"_s << u"331 Password required for nosuch"_s;
        // The command word is accepted in lower case, and the name is everything after the first
        // space, including the trailing one.
        QTest::newRow("USER keeps spaces") << u"user a b "_s << u"331 Password required for a b "_s;
    }

    void beforeLogin()
    {
        QFETCH(QString, line);
        FtpTestClient client;
        QVERIFY(Harness().Connect(client));
        QTEST(client.command(line), "reply");
        // Shows that the line did not log the client in, and that it produced a single reply: a
        // surplus one would be read here instead.
        QCOMPARE(client.command(u"NOOP"_s), u"530 Please login with USER and PASS."_s);
    }

    void loggedIn_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        const QString unknown = u"502 Command not implemented - Try HELP."_s;
        QTest::newRow("NOOP") << u"NOOP"_s << u"200 OK"_s;
        QTest::newRow("noop lower case") << u"noop"_s << u"200 OK"_s;
        QTest::newRow("unknown word") << u"Xuser bob"_s << unknown;
        QTest::newRow("SITE alone") << u"SITE"_s << unknown;
        // A missing value is answered like an unknown word, with the HELP hint, while a complete
        // OPTS UTF8 ON on this server gets the shorter 502 below.
        QTest::newRow("OPTS without value") << u"OPTS UTF8"_s << unknown;
        QTest::newRow("missing argument") << u"CWD"_s << u"501 Syntax error: Invalid number of parameters."_s;
        QTest::newRow("SYST") << u"SYST"_s << u"215 UNIX emulated by Quillon FTP Server."_s;
        QTest::newRow("TYPE i") << u"TYPE i"_s << u"200 Type set to BINARY"_s;
        QTest::newRow("TYPE A N") << u"TYPE A N"_s << u"200 Type set to ASCII"_s;
        QTest::newRow("TYPE e") << u"TYPE e"_s << u"504 Type E not implemented."_s;
        QTest::newRow("CLNT") << u"CLNT lftp 4.9"_s << u"200 Noted!"_s;
        QTest::newRow("HELP word") << u"HELP retr"_s << u"214 Get file: RETR filename"_s;
        // For bob an administrator's command is answered exactly like a word that does not exist;
        // the SITE WHO row checks the same for running one.
        QTest::newRow("HELP admin word") << u"HELP KICK"_s << u"501 Unknown command KICK"_s;
        QTest::newRow("HELP unknown") << u"HELP FOO"_s << u"501 Unknown command FOO"_s;
        QTest::newRow("SITE HELP word") << u"SITE help type"_s << u"214 Set filetype: TYPE [A | I]"_s;
        QTest::newRow("SITE HELP")
            << u"SITE help"_s
            << u"214-The following SITE commands are recognized:\r\nMSG\r\n214 SITE HELP command successful."_s;
        QTest::newRow("admin command, ordinary user") << u"SITE WHO"_s << unknown;
        QTest::newRow("OPTS UTF8 while disabled") << u"OPTS UTF8 ON"_s << u"502 Command not implemented."_s;
        // The old password is correct, so the refusal comes from the missing right alone.
        QTest::newRow("PSWD without the right") << u"PSWD Secret7 new"_s << u"550 Permission denied."_s;
    }

    void loggedIn()
    {
        QFETCH(QString, line);
        FtpTestClient client;
        QVERIFY(Harness().ConnectAndLogin(client, u"bob"_s, u"Secret7"_s));
        QTEST(client.command(line), "reply");
        QCOMPARE(client.command(u"NOOP"_s), u"200 OK"_s);
    }

    void helpDependsOnAdministratorRight()
    {
        FtpTestClient user;
        QVERIFY(Harness().ConnectAndLogin(user, u"bob"_s, u"Secret7"_s));
        const QStringList userLines = user.command(u"HELP"_s).split(u"\r\n"_s);
        // 36 command lines, plus the opening and the closing line.
        QCOMPARE(userLines.size(), 36 + 2);
        QCOMPARE(userLines.first(), u"214-The following commands are recognized:"_s);
        QCOMPARE(userLines.last(), u"214 HELP command successful."_s);

        FtpTestClient admin;
        QVERIFY(Harness().ConnectAndLogin(admin, u"admin"_s, u"root pw"_s));
        const QStringList adminLines = admin.command(u"help"_s).split(u"\r\n"_s);
        QCOMPARE(adminLines.size(), 49 + 2);
        // The closing line is last, so the last command stands at size - 2.
        QCOMPARE(adminLines.at(adminLines.size() - 2), u"KICK"_s);
        QCOMPARE(admin.command(u"HELP kick"_s), u"214 Close connection: SITE KICK username"_s);
        // This counts line breaks, not lines. Bob's SITE HELP has 2 of them around its one
        // command, MSG; the administrator's has 13 more, the same number by which the HELP list
        // grows from 36 to 49.
        QCOMPARE(admin.command(u"SITE HELP"_s).count(u"\r\n"_s), 2 + 13);
    }

    void quitEndsConnection_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("login");
        QTest::newRow("QUIT before login") << u"QUIT"_s << false;
        QTest::newRow("BYE before login") << u"bye"_s << false;
        QTest::newRow("QUIT after login") << u"QUIT"_s << true;
    }

    void quitEndsConnection()
    {
        QFETCH(QString, line);
        QFETCH(bool, login);
        // The percent sign has to arrive unchanged. Used as a printf format, "% s" would be taken
        // for a conversion.
        Harness().Server().SetGoodbyeMessage(u"See you, 100% sure"_s);
        FtpTestClient client;
        QVERIFY(login ? Harness().ConnectAndLogin(client, u"bob"_s, u"Secret7"_s) : Harness().Connect(client));
        QCOMPARE(client.command(line), u"221 See you, 100% sure"_s);
        QVERIFY(client.waitForClosed());
        // The server may count the disconnect a little after the client sees the socket close, so
        // the value is polled. It starts from zero because the harness is new for this row.
        QTRY_COMPARE(Harness().Disconnects(), 1);
    }

    void login_data()
    {
        QTest::addColumn<QList<Exchange>>("exchanges");
        const QString ok = u"230 User successfully logged in."_s;
        const QString refused = u"530 Not logged in, user or password incorrect!"_s;
        const QString login = u"530 Please login with USER and PASS."_s;

        QTest::newRow("name in any case")
            << QList<Exchange>{{u"USER BOB"_s, u"331 Password required for BOB"_s}, {u"PASS Secret7"_s, ok},
                               {u"NOOP"_s, u"200 OK"_s}};
        QTest::newRow("password case matters")
            << QList<Exchange>{{u"USER bob"_s, u"331 Password required for bob"_s},
                               {u"PASS secret7"_s, refused}, {u"NOOP"_s, login}};
        // A refused PASS keeps the name given by USER, so a second PASS is enough.
        QTest::newRow("retry without new USER")
            << QList<Exchange>{{u"USER bob"_s, u"331 Password required for bob"_s}, {u"PASS wrong"_s, refused},
                               {u"PASS Secret7"_s, ok}};
        QTest::newRow("unknown name")
            << QList<Exchange>{{u"USER carol"_s, u"331 Password required for carol"_s}, {u"PASS x"_s, refused}};
        QTest::newRow("disabled account")
            << QList<Exchange>{{u"USER off"_s, u"331 Password required for off"_s}, {u"PASS pw"_s, refused}};
        QTest::newRow("no password: any password")
            << QList<Exchange>{{u"USER open"_s, u"331 Password required for open"_s}, {u"PASS anything"_s, ok}};
        // Unlike CWD or USER, PASS without an argument is no syntax error; it is tried as an empty
        // password.
        QTest::newRow("no password: empty PASS")
            << QList<Exchange>{{u"USER open"_s, u"331 Password required for open"_s}, {u"PASS"_s, ok}};
        // The second USER ends the login before any PASS follows, so CWD is already refused.
        QTest::newRow("USER logs out at once")
            << QList<Exchange>{{u"USER bob"_s, u"331 Password required for bob"_s}, {u"PASS Secret7"_s, ok},
                               {u"USER bob"_s, u"331 Password required for bob"_s}, {u"CWD /"_s, login}};
        // A refused PASS, in contrast, leaves the existing login in place, and NOOP still
        // succeeds.
        QTest::newRow("wrong PASS keeps the login")
            << QList<Exchange>{{u"USER bob"_s, u"331 Password required for bob"_s}, {u"PASS Secret7"_s, ok},
                               {u"PASS wrong"_s, refused}, {u"NOOP"_s, u"200 OK"_s}};
        QTest::newRow("password with spaces")
            << QList<Exchange>{{u"USER admin"_s, u"331 Password required for admin"_s}, {u"PASS root pw"_s, ok}};
    }

    void login()
    {
        QFETCH(QList<Exchange>, exchanges);
        // The rows naming off and open rely on these two accounts, which StartServer does not
        // create.
        Harness().AddAccount(u"off"_s, u"pw"_s, {.bDisabled = true});
        Harness().AddAccount(u"open"_s, QString());
        FtpTestClient client;
        QVERIFY(Harness().Connect(client));
        Converse(client, exchanges);
    }

    // The refused PASS has to leave one entry with a count of 1. NOOP is answered 530 as well, but
    // must not be counted as a login attempt.
    void failedLoginIsReportedOnce()
    {
        Harness().Server().SetMaxLoginAttempts(3);
        FtpTestClient client;
        QVERIFY(Harness().Connect(client));
        QVERIFY(client.expectAfter(u"USER carol"_s, 331));
        QVERIFY(client.expectAfter(u"PASS x"_s, 530));
        QVERIFY(client.expectAfter(u"NOOP"_s, 530)); // the report follows the reply
        const QList<CFTPServer::CLoginAttempt> attempts = Harness().Server().GetLoginAttempts();
        QCOMPARE(attempts.size(), 1);
        QCOMPARE(attempts.first().m_strIPAddress, u"127.0.0.1"_s);
        QCOMPARE(attempts.first().m_nAttempts, 1);
    }

    void loginShowsUserAndIdleStatus()
    {
        // Fetches the list anew at each call, so a failure message shows the list as it is then,
        // not the text that was tested.
        const auto online = [this] {
            QString text;
            Harness().Server().GetOnlineUsersList(text);
            return text;
        };
        FtpTestClient client;
        QVERIFY(Harness().Connect(client));
        QVERIFY(client.expectAfter(u"USER bob"_s, 331));
        // The name is listed as soon as USER has been sent, before the password. With one client
        // connected, the start and the end of the text belong to the same row.
        QVERIFY2(online().startsWith(u"bob\t127.0.0.1\t"_s), qPrintable(online()));
        QVERIFY(client.expectAfter(u"PASS Secret7"_s, 230));
        QVERIFY(client.expectAfter(u"NOOP"_s, 200)); // the status follows the reply
        QVERIFY2(online().endsWith(u"\tIdle\r\n"_s), qPrintable(online()));
    }

    void passwordIsMaskedInTrace_data()
    {
        QTest::addColumn<bool>("mask");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("traced");
        QTest::newRow("masked") << true << u"PASS Secret7"_s << u"PASS *******"_s;
        QTest::newRow("masked, lower case") << true << u"pass Secret7"_s << u"PASS *******"_s;
        // The trace holds the word in upper case, a space and the mask, so an empty password
        // leaves "PASS " with its space even though none was sent.
        QTest::newRow("masked, empty") << true << u"PASS"_s << u"PASS "_s;
        QTest::newRow("not masked") << false << u"PASS Secret7"_s << u"PASS Secret7"_s;
    }

    void passwordIsMaskedInTrace()
    {
        QFETCH(bool, mask);
        QFETCH(QString, line);
        QFETCH(QString, traced);
        Harness().Server().SetMaskPassword(mask);
        FtpTestClient client;
        QVERIFY(Harness().Connect(client));
        QVERIFY(client.expectAfter(u"USER bob"_s, 331));
        // Bob has a password, so the row with the empty PASS is refused, while the rows with
        // Secret7 log in.
        QVERIFY(client.expectAfter(line, line.contains(u"Secret7"_s) ? 230 : 530));
        // Polled, because the trace may arrive after the reply. Kind 1 holds the lines received
        // from the client, kind 2 the replies sent.
        QTRY_VERIFY(Harness().ConnectionTraces(1).contains(traced));
        // Searches the traces of any kind, so a masked password must not turn up elsewhere either;
        // unmasked, it must be found.
        QCOMPARE(Harness().AnyTraceContains(u"Secret7"_s), !mask);
        QVERIFY(Harness().ConnectionTraces(1).contains(u"USER bob"_s));
        QVERIFY(Harness().ConnectionTraces(2).contains(u"331 Password required for bob"_s));
    }

    void utf8Option_data()
    {
        QTest::addColumn<QList<Exchange>>("exchanges");
        const QString refused = u"502 Command not implemented."_s;
        QTest::newRow("on and off")
            << QList<Exchange>{{u"OPTS UTF8 ON"_s, u"200 UTF8 ON"_s}, {u"opts utf8 off"_s, u"200 UTF8 OFF"_s}};
        QTest::newRow("direct word") << QList<Exchange>{{u"UTF8 on"_s, u"200 UTF8 ON"_s}};
        // A value other than ON or OFF gets the same reply as the option on a server where it is
        // disabled.
        QTest::newRow("other value") << QList<Exchange>{{u"OPTS UTF8 YES"_s, refused}};
        QTest::newRow("no value")
            << QList<Exchange>{{u"OPTS UTF8"_s, u"502 Command not implemented - Try HELP."_s}};
    }

    void utf8Option()
    {
        QFETCH(QList<Exchange>, exchanges);
        // Replaces the server from init, which runs with the option off.
        StartServer(true);
        FtpTestClient client;
        QVERIFY(Harness().ConnectAndLogin(client, u"bob"_s, u"Secret7"_s));
        Converse(client, exchanges);
    }

    // Path-carrying lines of a UTF-8 session are read as UTF-8, other lines
    // in the ANSI code page; every reply of the session is sent in UTF-8.
    void utf8SessionDecodesPathCommandsOnly()
    {
        StartServer(true);
        // In Latin-1 each byte is one character, so a line read in the wrong encoding gives
        // different text instead of an error.
        QVERIFY(SetAnsiCodePage(u"ISO-8859-1"_s));

        FtpTestClient client;
        QVERIFY(Harness().ConnectAndLogin(client, u"bob"_s, u"Secret7"_s));
        // Sent as raw bytes, so the client does not encode them itself.
        const QByteArray eAcute = "\xc3\xa9";
        QVERIFY(client.sendLine("HELP " + eAcute));
        QCOMPARE(client.readReplyBytes(), "501 Unknown command " + eAcute); // Latin-1 both ways
        QVERIFY(client.expectAfter(u"OPTS UTF8 ON"_s, 200));
        // SITE lines count among the path-carrying ones, even when the word after SITE is HELP.
        QVERIFY(client.sendLine("SITE HELP " + eAcute));
        QCOMPARE(client.readReplyBytes(), "501 Unknown command " + eAcute); // UTF-8 both ways
        QVERIFY(client.sendLine("HELP " + eAcute));
        // C3 and A9 are read as two Latin-1 characters, U+00C3 and U+00A9, and each is then sent
        // as two UTF-8 bytes: C3 83 and C2 A9.
        QCOMPARE(client.readReplyBytes(), QByteArray("501 Unknown command \xc3\x83\xc2\xa9")); // "Ã©" in UTF-8
    }

    void changePassword_data()
    {
        QTest::addColumn<QList<Exchange>>("exchanges");
        // The password that must open the account afterwards; for a refused change that is still
        // the old one.
        QTest::addColumn<QString>("newPassword");
        const QString done = u"200 SITE command successful."_s;
        const QString wrong = u"501 Syntax error: Invalid parameter."_s;
        // The first space ends the old password and the rest is the new one, so "n3w pass" keeps
        // its space.
        QTest::newRow("change") << QList<Exchange>{{u"PSWD Secret7 n3w pass"_s, done}} << u"n3w pass"_s;
        QTest::newRow("through SITE") << QList<Exchange>{{u"SITE PSWD Secret7 other"_s, done}} << u"other"_s;
        QTest::newRow("wrong old password")
            << QList<Exchange>{{u"PSWD secret7 other"_s, wrong}} << u"Secret7"_s;
        QTest::newRow("no space") << QList<Exchange>{{u"PSWD Secret7"_s, wrong}} << u"Secret7"_s;
        // The session goes on comparing with the password used at login. After the change to
        // first, "PSWD first second" is refused, while "PSWD Secret7 third" is accepted and sets
        // third.
        QTest::newRow("old password stays the login one")
            << QList<Exchange>{{u"PSWD Secret7 first"_s, done}, {u"PSWD first second"_s, wrong},
                               {u"PSWD Secret7 third"_s, done}}
            << u"third"_s;
        // An empty password would open the account to anyone.
        QTest::newRow("empty new password")
            << QList<Exchange>{{u"PSWD Secret7 "_s, u"501 A password must not be empty."_s}} << u"Secret7"_s;
    }

    void changePassword()
    {
        QFETCH(QList<Exchange>, exchanges);
        QFETCH(QString, newPassword);
        Harness().AddAccount(u"carol"_s, u"Secret7"_s, {.bAllowChangePassword = true});
        FtpTestClient client;
        QVERIFY(Harness().ConnectAndLogin(client, u"carol"_s, u"Secret7"_s));
        Converse(client, exchanges);

        QVERIFY(Opens(u"carol"_s, newPassword));
        // An arbitrary password may open the account only if the stored one is empty. The rows
        // here expect non-empty passwords, so this has to be false.
        QCOMPARE(Opens(u"carol"_s, u"any"_s), newPassword.isEmpty());
        FtpTestClient later;
        // Repeats the check over a new connection while the first client is still connected.
        QVERIFY(Harness().ConnectAndLogin(later, u"carol"_s, newPassword));
    }

    void changePasswordOfDeletedAccountWritesNothing()
    {
        Harness().AddAccount(u"carol"_s, u"Secret7"_s, {.bAllowChangePassword = true});
        FtpTestClient client;
        QVERIFY(Harness().ConnectAndLogin(client, u"carol"_s, u"Secret7"_s));
        CUserManager& users = Harness().Server().GetUserManager();
        QVERIFY(users.DeleteUser(u"carol"_s));
        // The session outlives its account and still reports success, so only the lookup below
        // shows that the change did not bring the account back.
        QCOMPARE(client.command(u"PSWD Secret7 new"_s), u"200 SITE command successful."_s);
        CUser user;
        QVERIFY(!users.GetUser(u"carol"_s, user));
    }

    // An account without a password is changed by naming the empty one.
    void changePasswordOfOpenAccount()
    {
        Harness().AddAccount(u"open"_s, QString(), {.bAllowChangePassword = true});
        FtpTestClient client;
        QVERIFY(Harness().ConnectAndLogin(client, u"open"_s, u"whatever"_s));
        // The old password has to match the account's empty one, not the text that was accepted at
        // login.
        QCOMPARE(client.command(u"PSWD whatever new"_s), u"501 Syntax error: Invalid parameter."_s);
        // The first space ends the command word and the second ends an empty old password, which
        // leaves "new" as the new one.
        QCOMPARE(client.command(u"PSWD  new"_s), u"200 SITE command successful."_s);
        QVERIFY(Opens(u"open"_s, u"new"_s));
        QVERIFY(!Opens(u"open"_s, u"whatever"_s));
    }

    // A password too long to hash would lock the account; it is refused and
    // the old one stays.
    void changePasswordTooLongKeepsOldOne()
    {
        Harness().AddAccount(u"carol"_s, u"Secret7"_s, {.bAllowChangePassword = true});
        FtpTestClient client;
        QVERIFY(Harness().ConnectAndLogin(client, u"carol"_s, u"Secret7"_s));
        // The reply is the same as for a wrong old password, so the store is asked afterwards
        // which password holds.
        QCOMPARE(client.command(u"PSWD Secret7 "_s + QString(600, u'x')),
                 u"501 Syntax error: Invalid parameter."_s);
        QVERIFY(Opens(u"carol"_s, u"Secret7"_s));
    }
};

// Supplies a main with a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
