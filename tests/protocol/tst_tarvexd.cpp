// The headless program as a user runs it: a real tarvexd process on a free
// loopback port with a temporary data folder.
#include "accounts/UserManager.h"
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "support/FtpTestClient.h"
#include "support/TestData.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds that a wait for the program may take. The waits return as soon as the awaited event
// comes, so a long limit costs time just when a test fails.
constexpr int kTimeoutMs = 10000;
// StartDaemon() takes this text on standard error as the sign that the port is open, so it has to
// match the program's message exactly.
const QString kStarted = u"伺服器已啟動"_s;
// Searched for in two directions: present after a start with an empty account store, absent once
// an account was added.
const QString kNoAccountsHint = u"there are no accounts yet"_s;

QString TarvexdPath()
{
    // An unset and an empty TARVEXD both lead to the path relative to the test binary.
    const QString fromCTest = qEnvironmentVariable("TARVEXD");
    return fromCTest.isEmpty() ? QCoreApplication::applicationDirPath() + u"/../bin/tarvexd"_s
                               : fromCTest;
}

// The lowest port the kernel hands to client sockets.
int FirstClientPort()
{
    QFile range(u"/proc/sys/net/ipv4/ip_local_port_range"_s);
    bool bOk = false;
    // The file holds two numbers parted by white space, for example "32768 60999" after
    // simplified(), and value(0) takes the first. An unreadable file or an unexpected text leaves
    // bOk false.
    const int nLow = range.open(QIODevice::ReadOnly) ? range.readAll().simplified().split(' ').value(0).toInt(&bOk) : 0;
    // CPortHolder draws from 1024 up to this value, so a limit above 2048 leaves it at least 1025
    // ports to choose from. Otherwise the result is 32768.
    return bOk && nLow > 2048 ? nLow : 32768;
}

// A loopback socket bound to a free port below the kernel's range of client
// ports: a port from that range, once released for the program under test,
// could be taken by a client socket of a test running beside this one.
// Listening on it keeps the port taken, closing it frees it.
class CPortHolder
{
public:
    CPortHolder()
    {
        const int nHigh = FirstClientPort();
        // With a first client port of 32768 the draw covers 20768 to 32767, as bounded() excludes
        // its upper end. The floor of 1024 keeps out the privileged ports.
        const int nLow = std::max(nHigh - 12000, 1024);
        // Random picks make it unlikely that tests running side by side try the same port. The
        // loop ends at the first successful bind, which sets m_nPort.
        for (int nTry = 0; nTry < 100 && m_nPort == 0; ++nTry)
            TryBind(quint16(QRandomGenerator::global()->bounded(nLow, nHigh)));
        // Port 0 lets the kernel choose. That port may lie in the client range, so this is the
        // last resort after 100 failed tries.
        if (m_nPort == 0)
            TryBind(0);
    }
    ~CPortHolder() { Release(); }
    // A copy would own the same descriptor, and the second destructor would close a number that
    // may belong to something else by then.
    CPortHolder(const CPortHolder&) = delete;
    CPortHolder& operator=(const CPortHolder&) = delete;

    // The number stays valid after Release(), which the tests rely on: they free the port first
    // and then pass Port() to the server.
    quint16 Port() const { return m_nPort; }
    bool Listen() { return ::listen(m_fd, 1) == 0; }
    void Release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Makes a second call harmless, as the destructor calls Release() again after a test has
        // done so itself.
        m_fd = -1;
    }

private:
    // Sets both members on success. On failure it leaves them as they were and closes the
    // descriptor, so repeated tries do not pile up open sockets.
    void TryBind(quint16 nPort)
    {
        // SOCK_CLOEXEC keeps the descriptor out of the started tarvexd. An inherited copy would
        // keep the port taken even after Release().
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(nPort);
        socklen_t length = sizeof address;
        // getsockname() fills in the port really bound, which differs from nPort when that was 0.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_fd = fd;
            m_nPort = ntohs(address.sin_port);
        } else {
            ::close(fd);
        }
    }

    // -1 stands for no open socket, both before a bind and after Release().
    int m_fd = -1;
    // 0 means that no bind has succeeded yet; the constructor's loop tests for it.
    quint16 m_nPort = 0;
};

// A default result, with exit code -1, means that the program timed out or crashed. It cannot be
// mistaken for one of the codes 0, 1 and 2 that the tests expect.
struct CommandResult
{
    int nExitCode = -1;
    QString strStdout;
    QString strStderr;
};

} // namespace

class TestTarvexd : public QObject
{
    Q_OBJECT

private:
    // Replaced by init() before each test, which also removes the folder of the test before.
    std::unique_ptr<QTemporaryDir> m_pDataDir;
    // One process object shared by the tests, so cleanup() has to end a running server before the
    // next start() can work.
    QProcess m_Daemon;
    // Collects what the server wrote since init(). Reading from QProcess consumes the data, so
    // each read is appended here and later checks can search the whole text.
    QString m_strDaemonStderr;

    QString DataDir() const { return m_pDataDir->path(); }
    QString DataFile(const QString& name) const { return m_pDataDir->filePath(name); }

    // Runs the program to its end against this test's data folder, with `input` as its complete
    // standard input.
    CommandResult Run(const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess process;
        process.start(TarvexdPath(), QStringList{u"--data-dir"_s, DataDir()} + arguments);
        process.write(input);
        // Gives the program an end of input. Without it a command that reads a password from
        // standard input could wait until the timeout.
        process.closeWriteChannel();
        if (!process.waitForFinished(kTimeoutMs) || process.exitStatus() != QProcess::NormalExit)
            return {};
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Starts the server; true once it reports that it listens.
    bool StartDaemon(quint16 nPort)
    {
        m_Daemon.start(TarvexdPath(),
                       {u"--data-dir"_s, DataDir(), u"--port"_s, QString::number(nPort)});
        return WaitForDaemonStderr(kStarted);
    }

    // Gathers standard error until the text appears, the time is up or the program ends. The last
    // condition lets a failed start show at once rather than after ten seconds.
    bool WaitForDaemonStderr(const QString& text)
    {
        const QDeadlineTimer deadline(kTimeoutMs);
        while (!m_strDaemonStderr.contains(text) && !deadline.hasExpired() &&
               m_Daemon.state() != QProcess::NotRunning) {
            // Waits in slices of at most 100 ms, so that the three loop conditions are looked at
            // again regularly.
            m_Daemon.waitForReadyRead(100);
            m_strDaemonStderr += QString::fromUtf8(m_Daemon.readAllStandardError());
        }
        // Picks up what a program that has just ended wrote last, which the loop may have left
        // unread.
        m_strDaemonStderr += QString::fromUtf8(m_Daemon.readAllStandardError());
        return m_strDaemonStderr.contains(text);
    }

    // Sends the signal and waits for the program to end; its exit code.
    int StopDaemon(int nSignal)
    {
        ::kill(pid_t(m_Daemon.processId()), nSignal);
        // Both a timeout and a death by the signal itself give -1. A result of 0 therefore shows
        // that the program caught the signal and left in an orderly way.
        if (!m_Daemon.waitForFinished(kTimeoutMs))
            return -1;
        // The messages written during the stop are still in the pipe; the callers check them
        // afterwards.
        m_strDaemonStderr += QString::fromUtf8(m_Daemon.readAllStandardError());
        return m_Daemon.exitStatus() == QProcess::NormalExit ? m_Daemon.exitCode() : -1;
    }

    void WriteSettings(const QByteArray& ini)
    {
        QVERIFY(TestData::writeAll(DataFile(u"Tarvex.ini"_s), ini));
    }

private slots:
    // A failure here keeps the other tests from running, so a missing program is reported once,
    // with the path that was tried.
    void initTestCase() { QVERIFY2(QFile::exists(TarvexdPath()), qPrintable(TarvexdPath())); }

    void init()
    {
        m_pDataDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pDataDir->isValid());
        m_strDaemonStderr.clear();
    }

    // Runs after failed tests too. A test that returns early from a QVERIFY leaves its server
    // running, and this ends it.
    void cleanup()
    {
        if (m_Daemon.state() != QProcess::NotRunning) {
            m_Daemon.kill();
            m_Daemon.waitForFinished(kTimeoutMs);
        }
    }

    // The counters continue from the file, the old 32-bit total moves into
    // the 64-bit key, and a stop by either signal saves them as closing the
    // window does.
    void signalStopsAndSavesCounters_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void signalStopsAndSavesCounters()
    {
        QFETCH(int, signalNumber);
        // The starting values differ from 0, so the checks below can tell counters that continue
        // from counters that start again. TotalReceived is the old key, TotalSent64 already the
        // new one.
        WriteSettings("[Settings]\nLogLevel=3\n"
                      "[Statistics]\nTotalConnections=5\nFilesDownloaded=7\nMaxConnectionCount=1\n"
                      "TotalReceived=500\nTotalSent64=1000\n");
        CPortHolder port;
        // The port must be free before the server binds it; a holder still bound would make the
        // start fail.
        port.Release();
        QVERIFY2(StartDaemon(port.Port()), qPrintable(m_strDaemonStderr));

        FtpTestClient client;
        QVERIFY(client.connect(port.Port()));
        QCOMPARE(client.readReply(), u"220 Welcome to Quillon Tarvex Server"_s);
        // Connects while the first client is still there and stays until the stop, which raises
        // the highest number of simultaneous connections from 1 to 2.
        FtpTestClient second;
        QVERIFY(second.connect(port.Port()));
        QVERIFY(second.expect(220));
        QCOMPARE(client.command(u"QUIT"_s), u"221 Bye"_s);
        QVERIFY(client.waitForClosed());

        // The stop has to come before the settings are read, since the test checks what it saves.
        // It also completes m_strDaemonStderr for the checks further down.
        QCOMPARE(StopDaemon(signalNumber), 0);
        CAppSettings settings;
        settings.SetIniPath(DataFile(u"Tarvex.ini"_s));
        // 5 from the file and the 2 connections made here.
        QCOMPARE(settings.GetInt(u"Statistics", u"TotalConnections"), 7);
        QCOMPARE(settings.GetInt(u"Statistics", u"FilesDownloaded"), 7);
        QCOMPARE(settings.GetInt(u"Statistics", u"MaxConnectionCount"), 2);
        // The old key no longer holds the 500, which would otherwise be there to count a second
        // time.
        QCOMPARE(settings.GetInt(u"Statistics", u"TotalReceived"), 0);
        // 500 from the old key plus the 6 bytes of "QUIT\r\n"; sizeof gives 7 because it includes
        // the terminating zero. The second client sends nothing.
        QCOMPARE(settings.GetInt64(u"Statistics", u"TotalReceived64"),
                 500 + qint64(sizeof "QUIT\r\n") - 1);
        // Just a lower bound: greetings and replies were sent, but their exact length is not
        // pinned down here.
        QVERIFY(settings.GetInt64(u"Statistics", u"TotalSent64") > 1000);

        // Trace lines reach standard error with their level, and the log
        // as LogLevel 3 says.
        QVERIFY2(m_strDaemonStderr.contains(QRegularExpression(
                     u"^L1 \\[\\d+\\] QUIT$"_s, QRegularExpression::MultilineOption)),
                 qPrintable(m_strDaemonStderr));
        QVERIFY(m_strDaemonStderr.contains(u"伺服器已停止"_s));
        QVERIFY(m_strDaemonStderr.contains(kNoAccountsHint));
        const QString log = QString::fromUtf8(TestData::readAll(DataFile(u"ftptrace.log"_s)));
        QVERIFY(log.contains(u"221 Bye"_s));
        QVERIFY(log.contains(u"*** 程式結束 ***"_s));
    }

    void portInUseFailsClearly()
    {
        CPortHolder port;
        // The holder stays open during the whole test, so the server cannot get the port.
        QVERIFY(port.Listen());
        // Started directly, as StartDaemon() waits for the success message and this program is
        // expected to end by itself.
        m_Daemon.start(TarvexdPath(),
                       {u"--data-dir"_s, DataDir(), u"--port"_s, QString::number(port.Port())});
        QVERIFY(m_Daemon.waitForFinished(kTimeoutMs));
        QCOMPARE(m_Daemon.exitCode(), 1);
        const QString errors = QString::fromUtf8(m_Daemon.readAllStandardError());
        QVERIFY2(errors.contains(u"無法啟動伺服器，通訊埠 %1 已被佔用！"_s.arg(port.Port())),
                 qPrintable(errors));
        QVERIFY(errors.contains(u"could not listen on port %1"_s.arg(port.Port())));
    }

    // A server started under a low soft limit on open files (the usual 1024
    // of a login shell) raises it to the hard limit, which it may.
    void raisesOpenFileLimitToHardLimit()
    {
        // The modifier runs in the child before the program is executed, so the limits apply to
        // the server and not to this test. It must be set before the start.
        m_Daemon.setChildProcessModifier([] {
            // Soft limit 256, hard limit 4096. A server that left the soft limit alone would show
            // "256 4096 files" below.
            const rlimit low{256, 4096};
            ::setrlimit(RLIMIT_NOFILE, &low);
        });
        CPortHolder port;
        port.Release();
        QVERIFY2(StartDaemon(port.Port()), qPrintable(m_strDaemonStderr));
        QFile limits(u"/proc/%1/limits"_s.arg(m_Daemon.processId()));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        // Cuts out the rest of the "Max open files" line: soft limit, hard limit and unit in
        // padded columns, which simplified() reduces to single spaces.
        const QString openFiles = QString::fromLatin1(limits.readAll()).section(u"Max open files"_s, 1).section(u'\n', 0, 0);
        QCOMPARE(openFiles.simplified(), u"4096 4096 files"_s);
        QCOMPARE(StopDaemon(SIGTERM), 0);
    }

    // Accounts made with the tools work at once for the next start, and the
    // empty-store hint is gone.
    void addedAccountLogsIn()
    {
        // The line end is not part of the password, but the space inside it is, as the login below
        // shows.
        const CommandResult added =
            Run({u"user"_s, u"add"_s, u"bob"_s, u"--password-stdin"_s, u"--home"_s, DataDir()},
                "s3cret pass\n");
        QCOMPARE(added.nExitCode, 0);
        QCOMPARE(added.strStderr, QString());
        QCOMPARE(Run({u"user"_s, u"set"_s, u"bob"_s, u"allow_list"_s, u"true"_s}).nExitCode, 0);

        CPortHolder port;
        port.Release();
        QVERIFY2(StartDaemon(port.Port()), qPrintable(m_strDaemonStderr));
        FtpTestClient client;
        QVERIFY(client.connect(port.Port()));
        QVERIFY(client.expect(220));
        QVERIFY(client.expectAfter(u"USER bob"_s, 331));
        QVERIFY2(client.expectAfter(u"PASS s3cret pass"_s, 230), qPrintable(client.lastReply()));
        QCOMPARE(StopDaemon(SIGTERM), 0);
        // StopDaemon() has read the remaining output, so this covers the server's whole run.
        QVERIFY(!m_strDaemonStderr.contains(kNoAccountsHint));
    }

    void accountCommandsChangeTheStore()
    {
        QCOMPARE(Run({u"user"_s, u"add"_s, u"bob"_s, u"--password-stdin"_s}, "old\n").nExitCode, 0);
        // An empty password is accepted when asked for by its option: exit code 0, but with a
        // warning on standard error.
        const CommandResult openAccount = Run({u"user"_s, u"add"_s, u"王小明"_s, u"--empty-password"_s});
        QCOMPARE(openAccount.nExitCode, 0);
        QVERIFY(openAccount.strStderr.contains(u"any password opens it"_s));
        // "BOB" reaches the account "bob", and a line end of "\r\n" is cut off as a whole, or
        // CheckPassword() with "new" would fail below.
        QCOMPARE(
            Run({u"user"_s, u"passwd"_s, u"BOB"_s, u"--password-stdin"_s}, "new\r\n").nExitCode, 0);
        QCOMPARE(Run({u"user"_s, u"set"_s, u"bob"_s, u"ENABLE"_s, u"false"_s}).nExitCode, 0);
        QCOMPARE(Run({u"user"_s, u"set"_s, u"bob"_s, u"HOME"_s, DataDir()}).nExitCode, 0);
        // The list shows the name as first given, although later commands wrote it in capitals.
        QCOMPARE(Run({u"user"_s, u"list"_s}).strStdout, u"bob\n王小明\n"_s);

        // Points the account classes in this test process at the folder the program wrote to, so
        // the store is checked without the program's help.
        SetAppDirectoryOverride(DataDir());
        CUserManager store;
        QVERIFY(store.LoadFromFile());
        CUser bob;
        QVERIFY(store.GetUser(u"bob"_s, bob));
        QVERIFY(bob.CheckPassword(u"new"_s));
        QVERIFY(!bob.CheckPassword(u"old"_s));
        QVERIFY(bob.m_bAccountDisabled);
        QCOMPARE(bob.m_DirectoryArray.value(0).m_strDir, DataDir());

        QCOMPARE(Run({u"user"_s, u"del"_s, u"王小明"_s}).nExitCode, 0);
        QCOMPARE(Run({u"user"_s, u"list"_s}).strStdout, u"bob\n"_s);
        // Removes the override again, as init() deletes the folder before the next test.
        SetAppDirectoryOverride({});
    }

    // Code 2 marks a command line that is refused as such, code 1 a well-formed command that fails
    // on the store, the folder or the password input. `message` is a part of the expected error
    // text.
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        using L = QStringList;
        QTest::newRow("unknown option")
            << L{u"--verbose"_s} << QByteArray() << 2 << u"unknown argument"_s;
        QTest::newRow("port not a number")
            << L{u"--port"_s, u"ftp"_s} << QByteArray() << 2 << u"--port"_s;
        QTest::newRow("port out of range")
            << L{u"--port"_s, u"70000"_s} << QByteArray() << 2 << u"--port"_s;
        QTest::newRow("port with a tool")
            << L{u"--port"_s, u"2121"_s, u"user"_s, u"list"_s} << QByteArray() << 2 << u"--port"_s;
        QTest::newRow("user without command")
            << L{u"user"_s} << QByteArray() << 2 << u"user needs a command"_s;
        QTest::newRow("unknown user command")
            << L{u"user"_s, u"rename"_s} << QByteArray() << 2 << u"rename"_s;
        QTest::newRow("add without name")
            << L{u"user"_s, u"add"_s} << QByteArray() << 2 << u"missing"_s;
        QTest::newRow("set without value")
            << L{u"user"_s, u"set"_s, u"bob"_s, u"ENABLE"_s} << QByteArray() << 2 << u"missing"_s;
        QTest::newRow("passwd without stdin")
            << L{u"user"_s, u"passwd"_s, u"bob"_s} << QByteArray() << 2 << u"--password-stdin"_s;
        QTest::newRow("unknown attribute") << L{u"user"_s, u"set"_s, u"bob"_s, u"color"_s, u"red"_s}
                                           << QByteArray() << 2 << u"\"COLOR\""_s;
        // The input is empty as well, yet the row expects the complaint about the existing name,
        // which is matched without regard to case.
        QTest::newRow("add existing")
            << L{u"user"_s, u"add"_s, u"BOB"_s, u"--password-stdin"_s} << QByteArray() << 1 << u"exists"_s;
        QTest::newRow("delete unknown")
            << L{u"user"_s, u"del"_s, u"nobody"_s} << QByteArray() << 1 << u"\"nobody\""_s;
        QTest::newRow("set on unknown") << L{u"user"_s, u"set"_s, u"nobody"_s, u"ENABLE"_s, u"1"_s}
                                        << QByteArray() << 1 << u"\"nobody\""_s;
        // The plus sign in the value stands for a space, so the message names "/no/such dir".
        QTest::newRow("home that does not exist")
            << L{u"user"_s, u"set"_s, u"bob"_s, u"HOME"_s, u"/no/such+dir"_s} << QByteArray() << 1
            << u"\"/no/such dir\""_s;
        // No input at all is "no password", whereas the rows below that send a bare line end get
        // "empty".
        QTest::newRow("no password given")
            << L{u"user"_s, u"passwd"_s, u"bob"_s, u"--password-stdin"_s} << QByteArray() << 1
            << u"no password"_s;
        QTest::newRow("add without a password option")
            << L{u"user"_s, u"add"_s, u"eve"_s} << QByteArray() << 2 << u"--empty-password"_s;
        QTest::newRow("both password options")
            << L{u"user"_s, u"passwd"_s, u"bob"_s, u"--password-stdin"_s, u"--empty-password"_s}
            << QByteArray() << 2 << u"exclude"_s;
        QTest::newRow("add with an empty password on stdin")
            << L{u"user"_s, u"add"_s, u"eve"_s, u"--password-stdin"_s} << QByteArray("\n") << 1 << u"empty"_s;
        QTest::newRow("passwd with an empty password on stdin")
            << L{u"user"_s, u"passwd"_s, u"bob"_s, u"--password-stdin"_s} << QByteArray("\r\n") << 1
            << u"empty"_s;
        QTest::newRow("set an empty password")
            << L{u"user"_s, u"set"_s, u"bob"_s, u"PASSWORD"_s, QString()} << QByteArray() << 2
            << u"--empty-password"_s;
        QTest::newRow("name with a trailing space")
            << L{u"user"_s, u"add"_s, u"eve "_s, u"--password-stdin"_s} << QByteArray("pw\n") << 2
            << u"cannot be an account name"_s;
        QTest::newRow("name with a tab")
            << L{u"user"_s, u"add"_s, u"e\tve"_s, u"--password-stdin"_s} << QByteArray("pw\n") << 2
            << u"cannot be an account name"_s;
        QTest::newRow("add with missing home")
            << L{u"user"_s, u"add"_s, u"eve"_s, u"--password-stdin"_s, u"--home"_s, u"/no/such/dir"_s}
            << QByteArray() << 1
            << u"/no/such/dir"_s;
    }

    // Each row starts with the account "bob", expects a failure and must leave the store file
    // unchanged byte for byte.
    void exitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        QCOMPARE(Run({u"user"_s, u"add"_s, u"bob"_s, u"--password-stdin"_s}, "pw\n").nExitCode, 0);
        const QByteArray usersBefore = TestData::readAll(DataFile(u"users.xml"_s));
        const CommandResult result = Run(arguments, input);
        // QTEST compares with the column "exitCode" of the current row, so that column needs no
        // QFETCH.
        QTEST(result.nExitCode, "exitCode");
        QVERIFY2(result.strStderr.contains(message), qPrintable(result.strStderr));
        QCOMPARE(TestData::readAll(DataFile(u"users.xml"_s)), usersBefore);
    }

    void missingDataFolderFails()
    {
        // Uses its own process because Run() passes the existing data folder.
        QProcess process;
        process.start(TarvexdPath(),
                      {u"--data-dir"_s, DataFile(u"absent"_s), u"user"_s, u"list"_s});
        QVERIFY(process.waitForFinished(kTimeoutMs));
        QCOMPARE(process.exitCode(), 1);
        // The failed command must not have created the folder.
        QVERIFY(!QFile::exists(DataFile(u"absent"_s)));
    }
};

QTEST_GUILESS_MAIN(TestTarvexd)
#include "tst_tarvexd.moc"
