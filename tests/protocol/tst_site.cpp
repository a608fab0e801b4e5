// The SITE administration commands, SITE MSG, FEAT and XCRC, over real
// sockets against a server in this process.
#include "SessionHarness.h"

#include "accounts/SecurityManager.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Also closes the multi-line listings: the tests append it to the heading and rows, since
// command() hands back a whole reply joined by CR LF.
const QString strDone = u"200 SITE command successful."_s;
const QString strRefused = u"502 Command not implemented - Try HELP."_s;

// The text of a data file (UTF-16 with byte-order mark).
QString ReadDataFile(const QString& strPath)
{
    // The decoder takes the byte order from the mark at the start and drops the mark, so searches
    // in the result see plain text.
    return QStringDecoder(QStringDecoder::Utf16)(TestData::readAll(strPath));
}

// Bytes that differ from block to block of the checksum's reads.
QByteArray PatternBytes(qsizetype nSize)
{
    QByteArray bytes(nSize, Qt::Uninitialized);
    // 251 does not divide the 51200-byte block that xcrc() sizes its file by: the blocks start
    // with the values 0, 247 and 243. A block read twice, or in the wrong order, therefore changes
    // the checksum.
    for (qsizetype i = 0; i < nSize; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// A bare control connection from another loopback address, so that kicking
// that address leaves the test's other clients alone. Its waits keep the
// test thread's events flowing for the server living there.
class OtherAddressConnection
{
public:
    // The descriptor is still -1 when Connect() never ran or socket() failed, and then there is
    // nothing to close.
    ~OtherAddressConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // True once a whole greeting line has come and starts with 220. Another greeting, such as a
    // 421, also ends the wait but gives false.
    bool Connect(quint16 nPort)
    {
        // Non-blocking, because a connect or recv that blocked here would stop the events the
        // server needs to answer.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // The port stays 0 from the empty initializer, so the system picks a free one; only the
        // source address matters to the test.
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1); // 127.0.0.2
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(nPort);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0)
            return false;
        // EINPROGRESS is the normal result of a non-blocking connect. If the connection fails
        // later, Read() returns false and the wait below runs into its timeout.
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 && errno != EINPROGRESS)
            return false;
        return QTest::qWaitFor([this] { return Read() && m_Received.contains("\r\n"); },
                               FtpTestClient::DefaultTimeoutMs)
            && m_Received.startsWith("220");
    }

    // Keeps taking whatever is still on its way until Read() reports the end, so replies sent
    // before the close do not hide it.
    bool WaitForClosed()
    {
        return QTest::qWaitFor([this] { return !Read(); }, FtpTestClient::DefaultTimeoutMs);
    }

private:
    // Takes what has arrived; false once the server has closed.
    bool Read()
    {
        // recv gives 0 for an orderly end and -1 with EAGAIN when nothing has arrived yet. The
        // second means the connection is still open; any other error, such as a reset, counts as
        // closed.
        char buffer[512];
        const ssize_t nRead = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (nRead > 0)
            m_Received.append(buffer, nRead);
        return nRead > 0 || (nRead < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }

    int m_fd = -1;
    QByteArray m_Received;
};

} // namespace

// QTest runs init() and cleanup() around each test function and each of its data rows, so every
// case starts with a new folder and a new server holding bob, an ordinary user, and admin. A test
// sends command lines, compares the complete replies and then looks for the effect in the account
// list, the data file or another connection.
class TestSite : public QObject
{
    Q_OBJECT

private:
    EngineSink m_Sink; // outlives the harness, whose server may call it
    // Deleted from disk together with this object. It is declared before the harness, so the
    // server goes first and never outlives the home folders it serves.
    std::unique_ptr<QTemporaryDir> m_pFiles;
    std::unique_ptr<SessionHarness> m_pHarness;

    SessionHarness& Harness() { return *m_pHarness; }
    // The live manager of the running server: what a test changes here takes effect without an FTP
    // command.
    CUserManager& Users() { return Harness().Server().GetUserManager(); }
    QString Files(const QString& strName = QString()) const
    {
        // The name must be relative. The path is only put together, not looked up, so a test can
        // ask for "new+home" while the folder on disk is "new home".
        return strName.isEmpty() ? m_pFiles->path() : m_pFiles->filePath(strName);
    }

    // Called by init() and once more by feat(). A QVERIFY that fails in here leaves only this
    // function, and the caller goes on with the test already marked as failed.
    void StartServer(bool bEnableUtf8)
    {
        // Ends the old server before the new one is built. The assignment alone would construct
        // the second while the first still ran.
        m_pHarness.reset();
        m_pHarness = std::make_unique<SessionHarness>();
        QVERIFY(Harness().Start(bEnableUtf8));
        Harness().AddAccount(u"bob"_s, u"Secret7"_s);
        Harness().AddAccount(u"admin"_s, u"root pw"_s, {.bAdministrator = true});
        SetHome(u"bob"_s);
        SetHome(u"admin"_s);
    }

    // The account's home folder becomes the test's folder, with the download
    // and list rights.
    void SetHome(const QString& strName)
    {
        // Works on a copy, which counts only once UpdateUser() has stored it. The account must
        // already have a directory entry, as first() needs a list that is not empty. The other
        // rights stay as AddAccount() left them.
        CUser user;
        QVERIFY(Users().GetUser(strName, user));
        CDirectory& home = user.m_DirectoryArray.first();
        home.m_strDir = Files();
        home.m_bAllowDownload = true;
        home.m_bAllowList = true;
        QVERIFY(Users().UpdateUser(strName, user));
    }

    bool LoginAdmin(FtpTestClient& client) { return Harness().ConnectAndLogin(client, u"admin"_s, u"root pw"_s); }
    bool LoginBob(FtpTestClient& client) { return Harness().ConnectAndLogin(client, u"bob"_s, u"Secret7"_s); }

    void WriteFile(const QString& strName, const QByteArray& bytes)
    {
        QVERIFY(TestData::writeAll(Files(strName), bytes));
    }

private slots:
    // UTF-8 is off by default here; feat() is the test that starts a server with it on.
    void init()
    {
        m_pFiles = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pFiles->isValid());
        StartServer(false);
    }

    void cleanup()
    {
        // The result is kept and checked last. A QVERIFY at this point would return on failure and
        // leave the server running into the next test. The clients are locals of the test function
        // and are already gone.
        const bool bEnded = Harness().AllConnectionsEnd();
        m_pHarness.reset();
        QVERIFY(bEnded);
    }

    void ordinaryUserIsRefused_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("LISTUSER") << u"SITE LISTUSER"_s;
        QTest::newRow("ADDUSER") << u"SITE ADDUSER carol pw"_s;
        QTest::newRow("DELUSER") << u"SITE DELUSER admin"_s;
        QTest::newRow("DESCUSER") << u"SITE DESCUSER admin"_s;
        QTest::newRow("SETATTR") << u"SITE SETATTR bob ENABLE_PSWD T"_s;
        QTest::newRow("LISTPATH") << u"SITE LISTPATH bob"_s;
        QTest::newRow("ADDPATH") << u"SITE ADDPATH bob /tmp tmp xxxxxx"_s;
        QTest::newRow("DELPATH") << u"SITE DELPATH bob tmp"_s;
        QTest::newRow("LISTIP") << u"SITE LISTIP"_s;
        QTest::newRow("ADDIP") << u"SITE ADDIP 10.0.0.1"_s;
        QTest::newRow("DELIP") << u"SITE DELIP 10.0.0.1"_s;
        QTest::newRow("WHO") << u"SITE WHO"_s;
        QTest::newRow("KICK") << u"SITE KICK bob"_s;
        QTest::newRow("without SITE") << u"kick bob"_s;
    }

    // The refusal leaves accounts, filter and connections as they were.
    void ordinaryUserIsRefused()
    {
        QFETCH(QString, line);
        // Gives DELIP an entry to lose; with an empty filter a wrongly executed deletion would not
        // show.
        QVERIFY(Harness().Server().GetSecurityManager().UpdateIPList({u"10.0.0.1"_s}));
        QList<CUser> before;
        Users().GetUserList(before);

        FtpTestClient client;
        QVERIFY(LoginBob(client));
        QCOMPARE(client.command(line), strRefused);
        // Sent on the same connection, so it also shows that KICK bob did not end the session that
        // asked for it.
        QCOMPARE(client.command(u"NOOP"_s), u"200 OK"_s);

        QList<CUser> after;
        Users().GetUserList(after);
        QCOMPARE(after, before);
        QCOMPARE(Harness().Server().GetSecurityManager().GetIPList(), QStringList{u"10.0.0.1"_s});
    }

    void listAndDescribeUsers()
    {
        // An account with no directory entry at all: its description must stop after the password
        // setting, without a home line or rights.
        CUser homeless;
        homeless.m_strName = u"nohome"_s;
        homeless.m_bAccountDisabled = true;
        homeless.m_bAllowChangePassword = true;
        QList<CUser> users;
        Users().GetUserList(users);
        users.append(homeless);
        // UpdateUserList() takes the complete list, so the new account is appended to the current
        // one. LISTUSER then has to show the three in this order.
        Users().UpdateUserList(users);

        FtpTestClient client;
        QVERIFY(LoginAdmin(client));
        QCOMPARE(client.command(u"SITE LISTUSER"_s),
                 u"200- Users in database:\r\nbob\r\nadmin\r\nnohome\r\n"_s + strDone);
        // The name is found whatever its case, and the reply shows it as stored: BOB is asked for,
        // bob is described.
        QCOMPARE(client.command(u"SITE DESCUSER BOB"_s),
                 u"200-\r\nuser: bob\r\npassword: ******\r\nenable: true\r\nenable_change_password: false\r\n"
                 "home: %1\r\nallow_download: true\r\nallow_upload: false\r\nallow_delete: false\r\n"
                 "allow_createdir: false\r\nallow_rename: false\r\nallow_list: true\r\n"_s.arg(Files())
                     + strDone);
        // "enable" is the reverse of the stored flag: m_bAccountDisabled is true, so the reply
        // says false.
        QCOMPARE(client.command(u"SITE DESCUSER nohome"_s),
                 u"200-\r\nuser: nohome\r\npassword: ******\r\nenable: false\r\nenable_change_password: true\r\n"_s
                     + strDone);
        QCOMPARE(client.command(u"SITE DESCUSER nobody"_s), u"533 User \"nobody\" does not exist."_s);
    }

    // users.xml holds the new account with a hash, never the password.
    void addAndDeleteUser()
    {
        FtpTestClient client;
        QVERIFY(LoginAdmin(client));
        // The password is one word. The login further down uses pa55word alone, which shows that
        // the third word was dropped and not joined to it.
        QCOMPARE(client.command(u"SITE ADDUSER carol pa55word ignored"_s), u"200 User \"carol\" sucessfully added."_s);
        QString users = ReadDataFile(CUserManager::FilePath());
        // Only white space may stand between the name and the password element, which ties the
        // hash to carol and not to another account. $y$ is the crypt prefix of yescrypt.
        static const QRegularExpression carolHash(u"<NAME>carol</NAME>\\s*<PASSWORD[^>]*>\\$y\\$[^<]+</PASSWORD>"_s);
        QVERIFY2(carolHash.match(users).hasMatch(), qPrintable(users));
        QVERIFY(!users.contains(u"pa55word"_s));
        // Names that differ only in case are the same account, so CAROL collides with carol. The
        // command also works without SITE.
        QCOMPARE(client.command(u"ADDUSER CAROL other"_s), u"531 Failed to add user \"CAROL\"."_s);

        FtpTestClient carol;
        QVERIFY(Harness().ConnectAndLogin(carol, u"carol"_s, u"pa55word"_s));

        QCOMPARE(client.command(u"SITE DELUSER Carol"_s), u"200 User \"Carol\" sucessfully deleted."_s);
        // Read again, because the earlier string is a snapshot from before the deletion. Looking
        // for bob as well makes sure the file was rewritten and not emptied.
        users = ReadDataFile(CUserManager::FilePath());
        QVERIFY(!users.contains(u"carol"_s, Qt::CaseInsensitive));
        QVERIFY(users.contains(u"<NAME>bob</NAME>"_s));
        QCOMPARE(client.command(u"SITE DELUSER carol"_s), u"532 Failed to delete user \"carol\"."_s);
    }

    // Over FTP no account is made that any password opens.
    void userWithoutPasswordIsRefused()
    {
        FtpTestClient client;
        QVERIFY(LoginAdmin(client));
        QCOMPARE(client.command(u"SITE ADDUSER dave"_s), u"501 A password must not be empty."_s);
        CUser dave;
        // GetUser() returning false is the proof that the refused command left no account behind.
        QVERIFY(!Users().GetUser(u"dave"_s, dave));
    }

    void setAttributeReplies_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        QTest::newRow("unknown attribute")
            << u"SITE SETATTR bob COLOR red"_s << u"534 Attribute \"COLOR\" does not exist."_s;
        // No value follows the attribute, yet the reply is about the attribute: its name is
        // checked before the value is missed.
        QTest::newRow("attribute upper-cased") << u"SITE SETATTR bob color"_s
                                               << u"534 Attribute \"COLOR\" does not exist."_s;
        // Both the account and the attribute are unknown here, and the account is reported, so it
        // is looked up first.
        QTest::newRow("unknown account, whatever follows")
            << u"SITE SETATTR nobody COLOR red"_s << u"533 User \"nobody\" does not exist."_s;
        // A plus sign in a path argument stands for a space, since spaces separate the arguments;
        // the reply shows the decoded path.
        QTest::newRow("home that does not exist")
            << u"SITE SETATTR bob HOME /no/such+dir"_s << u"550 \"/no/such dir\": Directory not found."_s;
        // Accepted with a 200 but without effect: the comparison of the account before and after
        // holds for this row too.
        QTest::newRow("USER") << u"SITE SETATTR bob USER x"_s << strDone;
    }

    // A refused change leaves the account as it was.
    void setAttributeReplies()
    {
        QFETCH(QString, line);
        CUser before;
        QVERIFY(Users().GetUser(u"bob"_s, before));
        FtpTestClient client;
        QVERIFY(LoginAdmin(client));
        QTEST(client.command(line), "reply");
        CUser after;
        QVERIFY(Users().GetUser(u"bob"_s, after));
        QCOMPARE(after, before);
    }

    void setAttributeChangesLogin()
    {
        FtpTestClient client;
        QVERIFY(LoginAdmin(client));
        QCOMPARE(client.command(u"SITE SETATTR bob ENABLE false"_s), strDone);
        FtpTestClient refused;
        QVERIFY(Harness().Connect(refused));
        // A disabled account is still asked for its password. The refusal comes after PASS, so
        // USER alone does not reveal the state.
        QVERIFY(refused.expectAfter(u"USER bob"_s, 331));
        QVERIFY(refused.expectAfter(u"PASS Secret7"_s, 530));

        // Attribute names are taken in any case, and T works as well as the word true.
        QCOMPARE(client.command(u"SITE SETATTR bob enable T"_s), strDone);
        // '#' is outside the hash alphabet: the stored hash cannot hold the
        // password by chance, as a short alphanumeric one now and then did.
        QCOMPARE(client.command(u"SITE SETATTR bob PASSWORD n3w#pw"_s), strDone);
        QVERIFY(!ReadDataFile(CUserManager::FilePath()).contains(u"n3w#pw"_s));
        FtpTestClient bob;
        QVERIFY(Harness().ConnectAndLogin(bob, u"bob"_s, u"n3w#pw"_s));
    }

    void setAttributeMovesHome()
    {
        QVERIFY(QDir(Files()).mkdir(u"new home"_s));
        WriteFile(u"new home/check.txt"_s, "123456789");
        FtpTestClient client;
        QVERIFY(LoginAdmin(client));
        // Files() leaves the plus sign in the path and the server turns it into the space of the
        // folder made above.
        QCOMPARE(client.command(u"SITE SETATTR bob HOME %1"_s.arg(Files(u"new+home"_s))), strDone);
        FtpTestClient bob;
        QVERIFY(LoginBob(bob));
        // CBF43926 is the standard CRC-32 check value for the text 123456789. Getting it for a
        // path at the root shows that the session's root is now the new folder.
        QCOMPARE(bob.command(u"XCRC /check.txt"_s), u"250 CBF43926"_s);
    }

    // A session keeps the account as it was at login.
    void changedRightsApplyFromNextLogin()
    {
        WriteFile(u"check.txt"_s, "123456789");
        // This login must come before the change: the test compares a session that already had the
        // right with one opened afterwards.
        FtpTestClient bob;
        QVERIFY(LoginBob(bob));
        FtpTestClient admin;
        QVERIFY(LoginAdmin(admin));
        QCOMPARE(admin.command(u"SITE SETATTR bob ALLOW_DOWNLOAD false"_s), strDone);
        QCOMPARE(bob.command(u"XCRC check.txt"_s), u"250 CBF43926"_s);

        FtpTestClient later;
        QVERIFY(LoginBob(later));
        QCOMPARE(later.command(u"XCRC check.txt"_s), u"550 Permission denied."_s);
    }

    void virtualDirectories()
    {
        QVERIFY(QDir(Files()).mkpath(u"Program Files/Data"_s));
        QVERIFY(QDir(Files()).mkdir(u"other"_s));
        const QString data = Files(u"Program Files/Data"_s);
        const QString other = Files(u"other"_s);
        const QString heading = u"200- Virtual directories for user:\r\n"_s;

        FtpTestClient client;
        QVERIFY(LoginAdmin(client));
        // The home folder is not a virtual directory, so a new account lists nothing between
        // heading and closing line.
        QCOMPARE(client.command(u"SITE LISTPATH bob"_s), heading + strDone);
        QCOMPARE(client.command(u"SITE ADDPATH bob %1 data x-x-x-"_s.arg(Files(u"Program+Files/Data"_s))), strDone);
        QCOMPARE(client.command(u"SITE LISTPATH BOB"_s), heading + data + u"\tdata\tx-x-x-\r\n"_s + strDone);

        // The same alias again: the entry moves, without rights it gets
        // download and list only.
        QCOMPARE(client.command(u"SITE ADDPATH bob %1 DATA"_s.arg(other)), strDone);
        QCOMPARE(client.command(u"SITE LISTPATH bob"_s), heading + other + u"\tdata\tx----x\r\n"_s + strDone);
        // Capital X counts as a granted right, and what follows the sixth character is ignored.
        // The same folder may stand under two aliases.
        QCOMPARE(client.command(u"SITE ADDPATH bob %1 up XXXXXXyz"_s.arg(other)), strDone);
        // Two characters are too few for the six rights, so the argument is treated as if it were
        // absent and gives x----x.
        QCOMPARE(client.command(u"SITE ADDPATH bob %1 short xx"_s.arg(Files(u"Program+Files/Data"_s))), strDone);
        QCOMPARE(client.command(u"SITE LISTPATH bob"_s),
                 heading + other + u"\tdata\tx----x\r\n"_s + other + u"\tup\txxxxxx\r\n"_s + data
                     + u"\tshort\tx----x\r\n"_s + strDone);

        QCOMPARE(client.command(u"SITE DELPATH bob Up"_s), strDone);
        QCOMPARE(client.command(u"SITE DELPATH bob up"_s), u"550 \"up\": Directory not found."_s);
        QCOMPARE(client.command(u"SITE DELPATH bob"_s), u"550 \"\": Directory not found."_s); // not the home
        QCOMPARE(client.command(u"SITE LISTPATH bob"_s),
                 heading + other + u"\tdata\tx----x\r\n"_s + data + u"\tshort\tx----x\r\n"_s + strDone);

        const QString unknown = u"533 User \"nobody\" does not exist."_s;
        QCOMPARE(client.command(u"SITE LISTPATH nobody"_s), unknown);
        QCOMPARE(client.command(u"SITE ADDPATH nobody %1 x"_s.arg(other)), unknown);
        QCOMPARE(client.command(u"SITE DELPATH nobody data"_s), unknown);
        // Here the folder is checked before the account: both are wrong and the folder is
        // reported. SETATTR does it the other way round.
        QCOMPARE(client.command(u"SITE ADDPATH nobody /no/such+dir x"_s), u"550 \"/no/such dir\": Directory not found."_s);
    }

    // A new session sees the folder under its alias with the rights given.
    void addedPathServesNewSessions()
    {
        QVERIFY(QDir(Files()).mkdir(u"shared"_s));
        QVERIFY(QDir(Files()).mkdir(u"listed"_s));
        WriteFile(u"shared/a.txt"_s, "123456789");
        WriteFile(u"listed/a.txt"_s, "123456789");
        FtpTestClient admin;
        QVERIFY(LoginAdmin(admin));
        // The first of the six places is download and the last is list. One folder gets just the
        // first, the other just the last, so XCRC, which needs download, tells them apart.
        QCOMPARE(admin.command(u"SITE ADDPATH bob %1 pub x-----"_s.arg(Files(u"shared"_s))), strDone);
        QCOMPARE(admin.command(u"SITE ADDPATH bob %1 priv -----x"_s.arg(Files(u"listed"_s))), strDone);
        FtpTestClient bob;
        QVERIFY(LoginBob(bob));
        QCOMPARE(bob.command(u"XCRC /pub/a.txt"_s), u"250 CBF43926"_s);
        QCOMPARE(bob.command(u"XCRC /priv/a.txt"_s), u"550 Permission denied."_s);
    }

    // iplist.xml follows every change.
    void ipFilter()
    {
        const QString heading = u"200- IP Addresses in IP filter:\r\n"_s;
        // Reads the file anew on each call, so every check sees what the latest command wrote.
        const auto fileHolds = [](const QString& strElement) {
            return ReadDataFile(CSecurityManager::FilePath()).contains(strElement);
        };
        FtpTestClient client;
        QVERIFY(LoginAdmin(client));
        QCOMPARE(client.command(u"SITE LISTIP"_s), heading + strDone);
        QCOMPARE(client.command(u"SITE ADDIP 10.0.0.1"_s), strDone);
        QCOMPARE(client.command(u"SITE ADDIP 10.0.0.*"_s), strDone);
        // Entries are not checked for being addresses, and the rest of the line is taken whole,
        // with its spaces.
        QCOMPARE(client.command(u"SITE ADDIP not an address"_s), strDone);
        QCOMPARE(client.command(u"SITE ADDIP 10.0.0.1"_s), strDone); // moves to the end
        QCOMPARE(client.command(u"SITE LISTIP"_s),
                 heading + u"10.0.0.*\r\nnot an address\r\n10.0.0.1\r\n"_s + strDone);
        QVERIFY(fileHolds(u"<IPADDRESS>10.0.0.1</IPADDRESS>"_s));
        QVERIFY(fileHolds(u">not an address</"_s));

        QCOMPARE(client.command(u"SITE DELIP 10.0.0.1"_s), strDone);
        // Removing an entry that is no longer there is answered like a successful removal.
        QCOMPARE(client.command(u"SITE DELIP 10.0.0.1"_s), strDone);
        QCOMPARE(client.command(u"SITE DELIP 10.0.0.*"_s), strDone);
        QCOMPARE(client.command(u"SITE LISTIP"_s), heading + u"not an address\r\n"_s + strDone);
        // The shared beginning covers both the single address and the pattern with the asterisk.
        QVERIFY(!fileHolds(u"10.0.0."_s));
    }

    void whoListsConnections()
    {
        FtpTestClient bob;
        QVERIFY(LoginBob(bob));
        FtpTestClient admin;
        QVERIFY(LoginAdmin(admin));
        QVERIFY(admin.expectAfter(u"NOOP"_s, 200)); // the status follows the login reply
        // Four parts: the heading, one row for each of the two connections, and the closing line.
        // Bob logged in first and is expected first.
        const QStringList lines = admin.command(u"SITE WHO"_s).split(u"\r\n"_s);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.first(), u"200- Users currently online:"_s);
        QCOMPARE(lines.last(), strDone);
        static const QRegularExpression row(u"^(bob|admin)\t127\\.0\\.0\\.1\t\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\tIdle$"_s);
        // captured(1) is empty when the pattern does not match, so this one comparison checks both
        // the layout of the row and the name in it.
        QVERIFY2(row.match(lines[1]).captured(1) == u"bob"_s, qPrintable(lines[1]));
        QVERIFY2(row.match(lines[2]).captured(1) == u"admin"_s, qPrintable(lines[2]));
    }

    void kickUser_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("kicked");
        QTest::newRow("name") << u"bob"_s << true;
        QTest::newRow("name in other case") << u"BOB"_s << true;
        // The reply is the same 200 whether or not anyone was found, so the test has to look at
        // bob's connection to tell the cases apart.
        QTest::newRow("nobody matches") << u"nobody"_s << false;
    }

    void kickUser()
    {
        QFETCH(QString, target);
        QFETCH(bool, kicked);
        FtpTestClient bob;
        QVERIFY(LoginBob(bob));
        FtpTestClient admin;
        QVERIFY(LoginAdmin(admin));
        QCOMPARE(admin.command(u"SITE KICK "_s + target), strDone);
        if (kicked)
            QVERIFY(bob.waitForClosed());
        else
            QCOMPARE(bob.command(u"NOOP"_s), u"200 OK"_s);
        QCOMPARE(admin.command(u"NOOP"_s), u"200 OK"_s);
    }

    void kickAddress()
    {
        // This connection never logs in, so no account name could match it; it can be reached by
        // its address alone.
        OtherAddressConnection other;
        QVERIFY(other.Connect(Harness().Port()));
        FtpTestClient bob;
        QVERIFY(LoginBob(bob));
        FtpTestClient admin;
        QVERIFY(LoginAdmin(admin));
        QCOMPARE(admin.command(u"KICK 127.0.0.2"_s), strDone);
        QVERIFY(other.WaitForClosed());
        QCOMPARE(bob.command(u"NOOP"_s), u"200 OK"_s);
        // The caller still gets its reply before its own connection is closed, which is why
        // command() can compare it here.
        QCOMPARE(admin.command(u"SITE KICK 127.0.0.1"_s), strDone); // the caller's own address too
        QVERIFY(bob.waitForClosed());
        QVERIFY(admin.waitForClosed());
    }

    // Any logged-in user; the text reaches the window as it was written.
    void messageForOperator()
    {
        Harness().Server().SetEventSink(&m_Sink);
        FtpTestClient bob;
        QVERIFY(LoginBob(bob));
        // The double space and the percent sign are there on purpose: the text must be neither
        // split and joined again nor used as a format string.
        QCOMPARE(bob.command(u"SITE MSG hello  100% there"_s), strDone);
        QCOMPARE(bob.command(u"SITE MSG"_s), u"501 Syntax error: Invalid number of parameters."_s);
        // Polled, since the reply to the client does not promise that the sink has been called by
        // then.
        QTRY_COMPARE(m_Sink.CallsOf(u"OnGuestMessage "_s),
                     QStringList{u"OnGuestMessage bob 127.0.0.1 hello  100% there"_s});
    }

    // The complete replies are compared, so an extension too many fails as well. The rows differ
    // in the UTF8 line alone.
    void feat_data()
    {
        QTest::addColumn<bool>("enableUtf8");
        QTest::addColumn<QString>("reply");
        QTest::newRow("UTF-8 off") << false
                                   << u"211-Extensions supported\r\n CLNT\r\n MDTM\r\n SITE\r\n SIZE\r\n XCRC\r\n211 END"_s;
        QTest::newRow("UTF-8 on")
            << true << u"211-Extensions supported\r\n CLNT\r\n MDTM\r\n SITE\r\n SIZE\r\n UTF8\r\n XCRC\r\n211 END"_s;
    }

    void feat()
    {
        QFETCH(bool, enableUtf8);
        // Replaces the server that init() has already started with UTF-8 off.
        StartServer(enableUtf8);
        FtpTestClient client;
        QVERIFY(LoginBob(client));
        QTEST(client.command(u"FEAT"_s), "reply");
    }

    // Expected checksums from zlib's crc32.
    void xcrc_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        const QString notFound = u"550 File not found."_s;
        QTest::newRow("check value") << u"XCRC check.txt"_s << u"250 CBF43926"_s;
        QTest::newRow("trailing white space") << u"XCRC check.txt  "_s << u"250 CBF43926"_s;
        QTest::newRow("absolute path") << u"xcrc /sub/check.txt"_s << u"250 CBF43926"_s;
        // The quotes let the name contain a space. The numbers after it do not narrow the range:
        // the checksum is that of the whole file.
        QTest::newRow("quoted name, positions ignored")
            << u"XCRC \"a b.txt\" 0 100"_s << u"250 55B2CEB3"_s;
        // The CRC-32 of no bytes is 0, and it is printed without leading zeros, not as eight
        // digits.
        QTest::newRow("empty file") << u"XCRC empty.txt"_s << u"250 0"_s;
        QTest::newRow("missing file") << u"XCRC none.txt"_s << notFound;
        QTest::newRow("a folder") << u"XCRC sub"_s << notFound;
        QTest::newRow("no argument") << u"XCRC"_s << u"501 Syntax error: Invalid number of parameters."_s;
    }

    void xcrc()
    {
        QFETCH(QString, line);
        QVERIFY(QDir(Files()).mkdir(u"sub"_s));
        WriteFile(u"check.txt"_s, "123456789");
        WriteFile(u"sub/check.txt"_s, "123456789");
        // 102417 bytes: two full blocks of 51200 and a tail of 17, so the checksum has to be
        // carried across reads and the short last one counted.
        WriteFile(u"a b.txt"_s, PatternBytes(2 * 51200 + 17));
        WriteFile(u"empty.txt"_s, QByteArray());
        FtpTestClient client;
        QVERIFY(LoginBob(client));
        QTEST(client.command(line), "reply");
    }
};

// Supplies main() with a QCoreApplication, enough for the event handling the sockets need, so the
// tests run without a display.
QTEST_GUILESS_MAIN(TestSite)
#include "tst_site.moc"
