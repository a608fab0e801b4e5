// Attacks on the accounts and the IP filter over real sockets: accounts left
// open to any password, names and entries that change when the files are
// read back, files that a standard XML parser refuses, and login times that
// tell which accounts exist.
#include "SessionHarness.h"

#include "accounts/SecurityManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A standard parser's verdict on a data file (UTF-16 with byte-order mark):
// empty when well-formed, else its error.
QString XmlError(const QString& strPath)
{
    QXmlStreamReader reader(QStringDecoder(QStringDecoder::Utf16)(TestData::readAll(strPath)));
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

QList<CUser> AccountsOf(const CUserManager& store)
{
    QList<CUser> users;
    store.GetUserList(users);
    return users;
}

qint64 Median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

class TestAccountAttacks : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SessionHarness> m_pHarness;

    SessionHarness& Harness() { return *m_pHarness; }
    CUserManager& Users() { return Harness().Server().GetUserManager(); }
    bool LoginAdmin(FtpTestClient& client)
    {
        return Harness().ConnectAndLogin(client, u"admin"_s, u"root pw"_s);
    }

    // Nanoseconds from sending "PASS wrong" after USER until the reply.
    qint64 WrongPasswordTime(const QString& strName)
    {
        FtpTestClient client;
        if (!Harness().Connect(client) || !client.expectAfter(u"USER "_s + strName, 331))
            return -1;
        QElapsedTimer timer;
        timer.start();
        const bool bRefused = client.expectAfter(u"PASS wrong"_s, 530);
        const qint64 nElapsed = timer.nsecsElapsed();
        client.close();
        return bRefused ? nElapsed : -1;
    }

private slots:
    void init()
    {
        m_pHarness = std::make_unique<SessionHarness>();
        QVERIFY(Harness().Start());
        Harness().AddAccount(u"admin"_s, u"root pw"_s, {.bAdministrator = true});
        Harness().AddAccount(u"carol"_s, u"Secret7"_s);
    }

    void cleanup()
    {
        const bool bEnded = Harness().AllConnectionsEnd();
        m_pHarness.reset();
        QVERIFY(bEnded);
    }

    void emptyPasswordsAreRefused_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        const QString empty = u"501 A password must not be empty."_s;
        const QString done = u"200 SITE command successful."_s;
        QTest::newRow("ADDUSER, two spaces")
            << u"SITE ADDUSER dave  pw"_s << u"200 User \"dave\" sucessfully added."_s;
        QTest::newRow("ADDUSER, spaces after the name") << u"SITE ADDUSER dave   "_s << empty;
        QTest::newRow("SETATTR without a value") << u"SITE SETATTR carol PASSWORD"_s << empty;
        QTest::newRow("SETATTR, space without a value")
            << u"SITE SETATTR carol password "_s << empty;
        QTest::newRow("SETATTR, two spaces") << u"SITE SETATTR carol  PASSWORD  pw"_s << done;
    }

    // Whatever the administrator typed, no account opens to any password.
    void emptyPasswordsAreRefused()
    {
        QFETCH(QString, line);
        FtpTestClient admin;
        QVERIFY(LoginAdmin(admin));
        QTEST(admin.command(line), "reply");
        for (const CUser& user : AccountsOf(Users()))
            QVERIFY2(!user.CheckPassword(u"any password"_s), qPrintable(user.m_strName));
        FtpTestClient guesser;
        QVERIFY(Harness().Connect(guesser));
        QVERIFY(guesser.expectAfter(u"USER dave"_s, 331));
        QVERIFY(guesser.expectAfter(u"PASS any password"_s, 530));
    }

    void namesThatWouldChangeAreRefused_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("tab inside") << u"SITE ADDUSER da\tve pw"_s;
        QTest::newRow("trailing tab") << u"SITE ADDUSER dave\t pw"_s;
        QTest::newRow("line feed") << u"SITE ADDUSER da\nve pw"_s;
        QTest::newRow("carriage return") << u"SITE ADDUSER da\rve pw"_s;
        QTest::newRow("control character") << u"SITE ADDUSER da\x01ve pw"_s;
        QTest::newRow("no-break space at the end") << u"SITE ADDUSER dave\u00A0 pw"_s;
        QTest::newRow("only a tab") << u"ADDUSER \t pw"_s;
    }

    // The account would read back from users.xml under another name, the
    // name of another account perhaps, and DELUSER would remove that one.
    void namesThatWouldChangeAreRefused()
    {
        QFETCH(QString, line);
        const QList<CUser> before = AccountsOf(Users());
        FtpTestClient admin;
        QVERIFY(LoginAdmin(admin));
        const QString reply = admin.command(line);
        QVERIFY2(reply.startsWith(u"501 Invalid user name \""_s), qPrintable(reply));
        QCOMPARE(AccountsOf(Users()), before);
        QVERIFY(Users().LoadFromFile());
        QCOMPARE(AccountsOf(Users()), before);
    }

    void ipEntriesThatWouldChangeAreRefused_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("control character") << u"1.2.3.4\x01"_s;
        QTest::newRow("line feed") << u"1.2.3.4\n5.6.7.8"_s;
        QTest::newRow("trailing space") << u"1.2.3.4 "_s;
        QTest::newRow("leading tab") << u"\t1.2.3.4"_s;
    }

    void ipEntriesThatWouldChangeAreRefused()
    {
        QFETCH(QString, entry);
        FtpTestClient admin;
        QVERIFY(LoginAdmin(admin));
        const QString reply = admin.command(u"SITE ADDIP "_s + entry);
        QVERIFY2(reply.startsWith(u"501 Invalid IP filter entry \""_s), qPrintable(reply));
        QCOMPARE(Harness().Server().GetSecurityManager().GetIPList(), QStringList());
    }

    // A standard XML parser reads both files whatever the commands carried:
    // a character XML forbids is never written.
    void dataFilesStayWellFormed()
    {
        const QString strFolder = QDir(GetAppDirectory()).filePath(u"pub"_s);
        QVERIFY(QDir().mkpath(strFolder));
        FtpTestClient admin;
        QVERIFY(LoginAdmin(admin));
        admin.command(u"SITE ADDUSER x\x01y pw"_s);
        QCOMPARE(admin.command(u"SITE ADDIP 10.0.0.1"_s), u"200 SITE command successful."_s);
        admin.command(u"SITE ADDIP 1.2.3.4\x01"_s);
        admin.command(u"SITE ADDIP \x02"_s);
        QCOMPARE(admin.command(u"SITE ADDPATH carol %1 al\x01i\x1Bs"_s.arg(strFolder)),
                 u"200 SITE command successful."_s);
        QCOMPARE(admin.command(u"SITE ADDPATH carol %1 😀"_s.arg(strFolder)),
                 u"200 SITE command successful."_s);
        QCOMPARE(XmlError(CUserManager::FilePath()), QString());
        QCOMPARE(XmlError(CSecurityManager::FilePath()), QString());
    }

    void loginTakesAsLongForEveryRefusal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown account") << u"nobody"_s;
        QTest::newRow("disabled account") << u"dora"_s;
    }

    // A wrong password for an existing account costs a hash check; a refusal
    // that costs nothing would tell an attacker which accounts exist. The
    // median of several tries, taken in turns, against a generous ratio.
    void loginTakesAsLongForEveryRefusal()
    {
        QFETCH(QString, name);
        Harness().AddAccount(u"dora"_s, u"Secret7"_s, {.bDisabled = true});
        QList<qint64> known;
        QList<qint64> refused;
        for (int i = 0; i < 15; ++i) {
            known.append(WrongPasswordTime(u"carol"_s));
            refused.append(WrongPasswordTime(name));
        }
        QVERIFY(!known.contains(-1) && !refused.contains(-1));
        QVERIFY2(
            Median(refused) * 3 >= Median(known),
            qPrintable(u"refused %1 ns, known %2 ns"_s.arg(Median(refused)).arg(Median(known))));
    }
};

QTEST_GUILESS_MAIN(TestAccountAttacks)
#include "tst_accountattacks.moc"
