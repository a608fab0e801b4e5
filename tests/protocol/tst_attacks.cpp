// Attacks a hostile client can try over the network, each against a server in
// this process over real sockets: aiming the data connection elsewhere,
// slipping into another client's passive connection, leaving the account's
// folders, NUL bytes and overlong names, overlong lines, guessing passwords,
// flooding the server with connections from one address, and a folder of a
// hundred thousand entries. A test fails when its attack works.
#include "TransferSession.h"

#include "server/ServerHost.h"
#include "server/ServerMessages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Exchange
{
    QString strLine;
    QString strReply;
};

const QString strGreeting = u"220 Welcome to Quillon Tarvex Server"_s;
const QString strTransferOpening = u"150 Opening BINARY mode data connection for file transfer."_s;
const QString strListOpening = u"150 Opening ASCII mode data connection for directory list."_s;
const QString strComplete = u"226 Transfer complete"_s;
const QString strInvalidParameter = u"501 Syntax error: Invalid parameter."_s;
const QString strLoginFailed = u"530 Not logged in, user or password incorrect!"_s;
const QString strDenied = u"421 Access denied, IP address was rejected by the server."_s;
const QString strTooManyForAddress = u"421 Too many connections for this IP address, please try again later."_s;
const QString strOverflow = u"緩衝區溢位，無效指令:"_s;
const QString strLocal = u"127.0.0.1"_s;
const char* const pszOtherAddress = "127.0.0.2";

// What the server says to a connection made from another loopback address
// before and after "USER nobody": its greeting and the 331 reply, or what
// came instead.
QByteArray ConversationFrom(quint16 nPort, const char* pszFromAddress)
{
    DataChannel connection;
    if (!connection.connectTo(nPort, pszFromAddress))
        return "no connection";
    QByteArray received;
    const auto replied = [&](int nReplies) {
        return QTest::qWaitFor(
            [&] { return connection.readAvailable(received) || received.count("\r\n") >= nReplies; },
            DataChannel::DefaultTimeoutMs);
    };
    if (!replied(1) || !received.startsWith("220 ") || !connection.sendAll("USER nobody\r\n"))
        return received;
    (void)replied(2);
    return received;
}

bool IsServedFrom(quint16 nPort, const char* pszFromAddress)
{
    const QByteArray conversation = ConversationFrom(nPort, pszFromAddress);
    const bool bServed = conversation.startsWith("220 ") && conversation.contains("\r\n331 Password required for nobody\r\n");
    if (!bServed)
        qWarning("conversation from %s: %s", pszFromAddress, conversation.constData());
    return bServed;
}

// Every reply until the server closes the connection.
QStringList RepliesUntilClosed(FtpTestClient& client)
{
    QStringList replies;
    for (QString reply = client.readReply(); !reply.isEmpty(); reply = client.readReply())
        replies.append(reply);
    return replies;
}

// A number from /proc/self/status ("VmRSS:  1234 kB"), in KiB.
qint64 ProcessStatusKiB(const QByteArray& key)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(key + ':')))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new peak: VmHWM becomes the current resident size.
bool ResetPeakMemory()
{
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Empty files, made without Qt's buffering: a hundred thousand of them take
// about a second.
bool MakeEmptyFiles(const QString& strFolder, int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        const QByteArray path = (strFolder + u"/entry-%1.dat"_s.arg(i, 6, 10, QChar(u'0'))).toUtf8();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(QList<Exchange>)

class TestAttacks : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TransferSession> m_pSession;

    TransferSession& Session() { return *m_pSession; }
    FileSystemHarness& Files() { return Session().Files(); }
    QByteArray FileBytes(const QString& strRelative) const { return TestData::readAll(m_pSession->Files().Path(strRelative)); }

    // Nothing outside bob's folders was read, written or moved, and nothing
    // of his left them.
    void VerifyOutsideUntouched()
    {
        QCOMPARE(FileBytes(u"other/secret.txt"_s), QByteArray("s"));
        QCOMPARE(QDir(Files().Path(u"other"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{u"secret.txt"_s});
        QCOMPARE(QDir(Files().Path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{u"HOME"_s, u"home"_s, u"media"_s, u"other"_s}));
        QCOMPARE(FileBytes(u"home/a.txt"_s), QByteArray(1000, 'a'));
    }

    // Logs in, makes a passive connection ready (so that a command that
    // should be refused would have one) and runs the exchanges.
    void LoginAndConverse(FtpTestClient& client, DataChannel& data, const QList<Exchange>& exchanges)
    {
        QVERIFY(Session().Login(client));
        QVERIFY(Session().OpenPassive(client, data));
        for (const Exchange& exchange : exchanges)
            QCOMPARE(client.command(exchange.strLine), exchange.strReply);
    }

    // A listing over a passive connection: its lines and the time it took.
    QStringList TimedListing(FtpTestClient& client, const QString& strLine, qint64& nMilliseconds)
    {
        constexpr int kListingTimeoutMs = 30000;
        QElapsedTimer timer;
        timer.start();
        DataChannel data;
        if (!Session().OpenPassive(client, data) || client.command(strLine, kListingTimeoutMs) != strListOpening)
            return {u"no listing: "_s + client.lastReply()};
        const QByteArray bytes = data.readAll(kListingTimeoutMs);
        if (!data.closed() || client.readReply(kListingTimeoutMs) != strComplete)
            return {u"unfinished listing"_s};
        nMilliseconds = timer.elapsed();
        QStringList lines = QString::fromUtf8(bytes).split(u"\r\n"_s);
        if (lines.constLast().isEmpty())
            lines.removeLast();
        return lines;
    }

private slots:
    void init()
    {
        m_pSession = std::make_unique<TransferSession>();
        QVERIFY(Session().Start());
    }

    // Whatever the attacker did, the server goes on serving, and every
    // connection ends. (The tests that need a server of their own have
    // ended this one.)
    void cleanup()
    {
        if (!m_pSession)
            return;
        const bool bServes = Files().Session().ServesNewClient();
        const bool bEnded = Files().Session().AllConnectionsEnd();
        m_pSession.reset();
        QVERIFY(bServes);
        QVERIFY(bEnded);
    }

    // Numbers that wrap around to a privileged port, or an address that
    // reaches this machine under another name.
    void portBounce_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("port 21 by an overflowing high byte") << u"PORT 127,0,0,1,256,21"_s;
        QTest::newRow("port 21 by an overflowing low byte") << u"PORT 127,0,0,1,0,65557"_s;
        QTest::newRow("port 25 from negative numbers") << u"PORT 127,0,0,1,-256,25"_s;
        QTest::newRow("the any address") << u"PORT 0,0,0,0,4,1"_s;
        QTest::newRow("another address with a leading zero") << u"PORT 127,0,0,02,4,1"_s;
    }

    // The refused PORT also forgets the good one before it, so the server
    // connects nowhere.
    void portBounce()
    {
        QFETCH(QString, line);
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel data;
        QVERIFY(Session().PrepareActive(client, data));
        QCOMPARE(client.command(line), strInvalidParameter);
        QCOMPARE(client.command(u"RETR a.txt"_s), strTransferOpening);
        QCOMPARE(client.readReply(), u"425 Can't open data connection."_s);
        QVERIFY(!data.accept(500));
    }

    // A stranger who connects to the passive port before the client and
    // sends first cannot put bytes into the client's upload.
    void passiveUploadInjection()
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        const quint16 nPort = DataChannel::passivePort(client.command(u"PASV"_s));
        QVERIFY(nPort != 0);
        DataChannel stranger;
        QVERIFY(stranger.connectTo(nPort, pszOtherAddress));
        QVERIFY(stranger.sendAll("forged bytes"));
        QCOMPARE(client.command(u"STOR upload.txt"_s), strTransferOpening);
        QCOMPARE(stranger.readAll(), QByteArray());
        QVERIFY(stranger.closed());
        DataChannel data;
        QVERIFY(data.connectTo(nPort));
        QVERIFY(data.sendAll("genuine bytes"));
        data.close();
        QCOMPARE(client.readReply(), strComplete);
        QCOMPARE(FileBytes(u"home/upload.txt"_s), QByteArray("genuine bytes"));
    }

    // "..", "\" and "//" in the commands that move data, from the root, a
    // subfolder and a virtual directory: refused before any data moves.
    void traversalInTransfers_data()
    {
        QTest::addColumn<QList<Exchange>>("exchanges");
        const QString denied = u"550 Permission denied."_s;
        const auto row = [](const char* name, const QList<Exchange>& exchanges) { QTest::newRow(name) << exchanges; };
        row("RETR ..", {{u"RETR ../other/secret.txt"_s, denied}});
        row("RETR backslashes", {{u"RETR ..\\other\\secret.txt"_s, denied}});
        row("RETR doubled slashes", {{u"RETR //..//other//secret.txt"_s, denied}});
        row("RETR from a subfolder", {{u"CWD pub/sub"_s, u"250 \"/pub/sub\" is current directory."_s},
                                      {u"RETR ../../../other/secret.txt"_s, denied}});
        row("RETR through a virtual directory", {{u"RETR /music/../../other/secret.txt"_s, denied}});
        row("RETR of the case twin of home", {{u"RETR /../HOME/x.txt"_s, denied}});
        row("STOR ..", {{u"STOR ../other/planted.txt"_s, denied}});
        row("STOR backslashes", {{u"STOR ..\\planted.txt"_s, denied}});
        row("STOR over an outside file", {{u"STOR /music/..//..//other/secret.txt"_s, denied}});
        row("APPE to an outside file", {{u"APPE ../other/secret.txt"_s, denied}});
        row("LIST ..", {{u"LIST ../other"_s, u"550 \"../other\": Permission denied."_s}});
        row("NLST backslashes", {{u"NLST ..\\other"_s, u"550 \"..\\other\": Permission denied."_s}});
        row("RNFR an outside file", {{u"RNFR //../other/secret.txt"_s, denied}});
        row("RNTO out of home", {{u"RNFR a.txt"_s, u"350 File exists, ready for destination name."_s},
                                 {u"RNTO ..\\other\\a.txt"_s, denied}});
        row("XCRC of an outside file", {{u"XCRC ../other/secret.txt"_s, denied}});
    }

    void traversalInTransfers()
    {
        QFETCH(QList<Exchange>, exchanges);
        FtpTestClient client;
        DataChannel data;
        LoginAndConverse(client, data, exchanges);
        if (QTest::currentTestFailed())
            return;
        QByteArray leaked;
        (void)data.readAvailable(leaked);
        QCOMPARE(leaked, QByteArray());
        VerifyOutsideUntouched();
    }

    // A new account's home is the server's own folder unless the operator
    // names another; its files (settings, password hashes, event programs)
    // are never served, whatever the account's folders say.
    void serverFilesAreNeverServed()
    {
        QVERIFY(Session().ChangeAccount([](CUser& user) {
            CDirectory folder;
            folder.m_strDir = GetAppDirectory();
            folder.m_strAlias = u"data"_s;
            folder.m_bAllowList = folder.m_bAllowDownload = folder.m_bAllowUpload = folder.m_bAllowDelete = true;
            user.m_DirectoryArray.append(folder);
        }));
        const QString strUsersFile = GetAppDirectory() + u"users.xml"_s;
        const QByteArray accounts = TestData::readAll(strUsersFile);
        QVERIFY(accounts.size() > 0);
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel data;
        QVERIFY(Session().OpenPassive(client, data));
        const QString denied = u"550 Permission denied."_s;
        QCOMPARE(client.command(u"RETR /data/users.xml"_s), denied);
        QCOMPARE(client.command(u"RETR /data/USERS.XML"_s), denied);
        QCOMPARE(client.command(u"STOR /data/events.xml"_s), denied);
        QCOMPARE(client.command(u"STOR /data/reports.1.xml"_s), denied);
        QCOMPARE(client.command(u"DELE /data/users.xml"_s), denied);
        QCOMPARE(client.command(u"RNFR /data/users.xml"_s), denied);
        QCOMPARE(TestData::readAll(strUsersFile), accounts);
        QVERIFY(!QFileInfo::exists(GetAppDirectory() + u"events.xml"_s));
        // Other files of the folder are served as the account's rights say.
        QVERIFY(TestData::writeAll(GetAppDirectory() + u"shared.txt"_s, "shared"));
        QCOMPARE(client.command(u"RETR /data/shared.txt"_s), strTransferOpening);
        QCOMPARE(data.readAll(), QByteArray("shared"));
        QCOMPARE(client.readReply(), strComplete);
    }

    // A command line ends at its first NUL: the name before it is the one
    // checked and used, and what follows never names anything.
    void nulInNames()
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel data;
        QVERIFY(Session().OpenPassive(client, data));
        QVERIFY(client.sendLine(QByteArray("RETR a.txt\0/../../other/secret.txt", 35)));
        QCOMPARE(client.readReply(), strTransferOpening);
        QCOMPARE(data.readAll(), QByteArray(1000, 'a'));
        QCOMPARE(client.readReply(), strComplete);

        QVERIFY(Session().OpenPassive(client, data));
        QVERIFY(client.sendLine(QByteArray("STOR up\0/../../other/planted", 29)));
        QCOMPARE(client.readReply(), strTransferOpening);
        QVERIFY(data.sendAll("up"));
        data.close();
        QCOMPARE(client.readReply(), strComplete);
        QCOMPARE(FileBytes(u"home/up"_s), QByteArray("up"));

        QVERIFY(client.sendLine(QByteArray("MKD made\0/../../escaped", 23)));
        QCOMPARE(client.readReply(), u"257 Directory created successfully."_s);
        QVERIFY(QFileInfo(Files().Path(u"home/made"_s)).isDir());
        QVERIFY(client.sendLine(QByteArray("DELE \0a.txt", 11)));
        QCOMPARE(client.readReply(), u"501 Syntax error: Invalid number of parameters."_s);
        VerifyOutsideUntouched();
        QCOMPARE(QDir(Files().Path(u"home"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{u".profile"_s, u"a.txt"_s, u"config"_s, u"made"_s, u"pub"_s, u"up"_s}));
    }

    // Names longer than a file system takes (255 bytes), and paths of about
    // 4000 characters, the longest a command line can carry.
    void longNamesAndPaths_data()
    {
        QTest::addColumn<QList<Exchange>>("exchanges");
        const QString longName = QString(300, u'n');
        const QString deepPath = u"d/"_s.repeated(1995);
        const auto row = [](const char* name, const QList<Exchange>& exchanges) { QTest::newRow(name) << exchanges; };
        row("STOR of a long name", {{u"STOR "_s + longName, strTransferOpening}});
        row("STOR into a deep path", {{u"STOR "_s + deepPath + u"f"_s, u"550 Filename invalid."_s}});
        row("RETR of a long name", {{u"RETR "_s + longName, u"550 File not found."_s}});
        row("RETR from a deep path", {{u"RETR "_s + deepPath + u"f"_s, u"550 File not found."_s}});
        row("CWD to a deep path", {{u"CWD "_s + deepPath, u"550 \""_s + deepPath + u"\": Directory not found."_s}});
        row("LIST of a deep path",
            {{u"LIST "_s + deepPath, u"550 \""_s + deepPath + u"\": Directory or file not found."_s}});
        row("RNTO a long name", {{u"RNFR a.txt"_s, u"350 File exists, ready for destination name."_s},
                                 {u"RNTO "_s + longName, u"450 Internal error renaming the file: \"/a.txt\"."_s}});
    }

    void longNamesAndPaths()
    {
        QFETCH(QList<Exchange>, exchanges);
        FtpTestClient client;
        DataChannel data;
        LoginAndConverse(client, data, exchanges);
        if (QTest::currentTestFailed())
            return;
        if (client.lastReply() == strTransferOpening) {
            // The file cannot be made: the upload fails, nothing is stored.
            QCOMPARE(client.readReply(), u"450 Can't access file."_s);
        }
        QCOMPARE(client.command(u"NOOP"_s), u"200 OK"_s);
        QCOMPARE(client.command(u"PWD"_s), u"257 \"/\" is current directory."_s);
        VerifyOutsideUntouched();
    }

    // A 5000-byte line with its CR LF sent at once: nothing of it is run,
    // not even the part that looks like a command of its own after the
    // 4096-byte bound, and only this connection ends.
    void lineOfFiveThousandBytes()
    {
        FtpTestClient bystander;
        QVERIFY(Session().Login(bystander));
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        QByteArray line = QByteArray(4096, 'x') + "DELE a.txt";
        line += QByteArray(5000 - 2 - line.size(), ' ') + "\r\n";
        QCOMPARE(line.size(), 5000);
        QVERIFY(client.sendRaw(line));
        QVERIFY(client.waitForClosed());
        SessionHarness& session = Files().Session();
        QTRY_COMPARE(session.Disconnects(), 1);
        const QStringList errors = session.ConnectionTraces(3);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(strOverflow), qPrintable(errors.first()));
        QCOMPARE(session.ConnectionTraces(1).filter(u"DELE"_s), QStringList());
        QCOMPARE(FileBytes(u"home/a.txt"_s), QByteArray(1000, 'a'));
        QCOMPARE(bystander.command(u"NOOP"_s), u"200 OK"_s);
    }

    // A hundred thousand entries: LIST and NLST are complete, within
    // generous bounds of time and of memory (the server runs in this
    // process, so its peak shows in the process's VmHWM).
    void hugeFolderListing()
    {
        constexpr int kEntries = 100000;
        [[maybe_unused]] constexpr qint64 kMaxMilliseconds = 10000;
        [[maybe_unused]] constexpr qint64 kMaxGrowthKiB = 200 * 1024;
        QVERIFY(QDir().mkpath(Files().Path(u"home/huge"_s)));
        QVERIFY(MakeEmptyFiles(Files().Path(u"home/huge"_s), kEntries));
        static const QRegularExpression entryLine(u"(^| )entry-\\d{6}\\.dat$"_s);
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        for (const QString& command : {u"LIST /huge"_s, u"NLST /huge"_s}) {
            const qint64 nBeforeKiB = ProcessStatusKiB("VmRSS");
            QVERIFY(ResetPeakMemory());
            qint64 nMilliseconds = -1;
            const QStringList lines = TimedListing(client, command, nMilliseconds);
            const qint64 nGrowthKiB = ProcessStatusKiB("VmHWM") - nBeforeKiB;
            qInfo("%s of %d entries: %lld ms, peak memory %lld KiB above the start", qPrintable(command), kEntries,
                  nMilliseconds, nGrowthKiB);
            QCOMPARE(QSet<QString>(lines.cbegin(), lines.cend()).size(), kEntries);
            QCOMPARE(lines.filter(entryLine).size(), kEntries);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
            // Sanitizers slow everything down and keep freed memory back on
            // purpose; the bounds hold for the server as shipped.
            QVERIFY(nMilliseconds >= 0 && nMilliseconds < kMaxMilliseconds);
            QVERIFY(nBeforeKiB > 0 && nGrowthKiB < kMaxGrowthKiB);
#endif
        }
    }

    // Pipelined guesses go no further than the limit: the connection ends at
    // the failure that blocks the address, so neither the guesses after it
    // nor the right password sent after them are tried, and with the filter
    // refusing listed addresses the address cannot come back. Others can.
    void passwordGuessingIsBlocked()
    {
        m_pSession.reset(); // this test needs the host that puts blocked addresses on the list
        EngineHarness harness;
        CServerHost host(harness.Server(), harness.Settings(), nullptr);
        host.SetForwardSink(&harness.Sink());
        CFTPServer& server = harness.Server();
        server.SetMaxLoginAttempts(3);
        server.SetIPFilterMode(1);
        QVERIFY(harness.Start());
        QVERIFY(server.GetUserManager().AddUser(u"bob"_s, u"Secret7"_s));

        FtpTestClient guesser;
        QCOMPARE(harness.Connect(guesser), strGreeting);
        QVERIFY(guesser.expectAfter(u"USER bob"_s, 331));
        QByteArray guesses;
        for (int i = 0; i < 20; ++i)
            guesses += "PASS guess" + QByteArray::number(i) + "\r\n";
        QVERIFY(guesser.sendRaw(guesses + "USER bob\r\nPASS Secret7\r\nNOOP\r\n"));
        QCOMPARE(RepliesUntilClosed(guesser), QStringList(3, strLoginFailed));

        QTRY_VERIFY(server.GetSecurityManager().GetIPList().contains(u"127.0.0.1 127.0.0.1"_s));
        FtpTestClient returning;
        QCOMPARE(harness.Connect(returning), strDenied);
        QVERIFY(returning.waitForClosed());
        QVERIFY(IsServedFrom(harness.Port(), pszOtherAddress));
        QTRY_COMPARE(server.GetLiveThreadCount(), 0);
        QCOMPARE(harness.Sink().CallsOf(u"OnAddressBlocked"_s), QStringList{u"OnAddressBlocked 127.0.0.1"_s});
    }

    // Sixty connections at once from one address against a limit of five:
    // the rest are refused with their 421 reply, another address is still
    // served meanwhile, and afterwards every count, thread and descriptor is
    // back where it was.
    void connectionFloodFromOneAddress()
    {
        constexpr int kFlood = 60;
        constexpr int kLimit = 5;
        m_pSession.reset(); // its many descriptors and threads would blur the counts
        EngineHarness harness;
        CFTPServer& server = harness.Server();
        server.SetMaxUsers(200);
        server.SetMaxIPConnections(kLimit);
        QVERIFY(harness.Start());
        const int nDescriptors = CountProcEntries(u"/proc/self/fd"_s);
        const int nThreads = CountProcEntries(u"/proc/self/task"_s);

        std::vector<std::unique_ptr<FtpTestClient>> flood;
        for (int i = 0; i < kFlood; ++i) {
            flood.push_back(std::make_unique<FtpTestClient>());
            QVERIFY(flood.back()->connect(harness.Port()));
        }
        int nGreeted = 0;
        for (const auto& client : flood) {
            const QString reply = client->readReply();
            if (reply == strGreeting) {
                ++nGreeted;
                continue;
            }
            QCOMPARE(reply, strTooManyForAddress);
            QVERIFY(client->waitForClosed());
        }
        QVERIFY2(nGreeted >= 1 && nGreeted <= kLimit, qPrintable(QString::number(nGreeted)));
        QVERIFY(IsServedFrom(harness.Port(), pszOtherAddress));
        QTRY_COMPARE(server.GetConnectionCount(strLocal), nGreeted);
        QCOMPARE(server.GetCounter(COUNTER_TOTAL_CONNECTIONS), kFlood + 1);

        flood.clear();
        QTRY_COMPARE(server.GetCounter(COUNTER_CURRENT_CONNECTIONS), 0);
        QTRY_COMPARE(server.GetLiveThreadCount(), 0);
        QCOMPARE(server.GetConnectionCount(strLocal), 0);
        QCOMPARE(server.GetConnectionCount(QString::fromLatin1(pszOtherAddress)), 0);
        QTRY_COMPARE(CountProcEntries(u"/proc/self/fd"_s), nDescriptors);
        QTRY_COMPARE(CountProcEntries(u"/proc/self/task"_s), nThreads);
        FtpTestClient after;
        QCOMPARE(harness.Connect(after), strGreeting);
    }
};

QTEST_GUILESS_MAIN(TestAttacks)
#include "tst_attacks.moc"
