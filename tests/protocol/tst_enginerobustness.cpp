// The engine under hostile timing and load: a connection ended by another one
// (a kick, a block after failed logins) while its own client closes it, and a
// client that floods the trace while others connect.
#include "SessionHarness.h"

#include "foundation/LogFile.h"
#include "server/ServerHost.h"

#include <QElapsedTimer>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A logged-in client on a thread of its own that sends HELP 200 times per
// write and reads every reply before the next write, until stopped.
class HelpFlood
{
public:
    HelpFlood(quint16 nPort, const QByteArray& login)
        : m_Thread([this, nPort, login] { Run(nPort, login); })
    {
    }
    ~HelpFlood()
    {
        m_bStop = true;
        m_Thread.join();
    }

    qint64 Replies() const { return m_nReplies; }

private:
    static constexpr int kPerWrite = 200;

    void Run(quint16 nPort, const QByteArray& login)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval timeout{1, 0}; // so that a stop is seen
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(nPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ReadUntil(fd, "\r\n220 ", 1)
            && Send(fd, login) && ReadUntil(fd, "\r\n230 ", 1)) {
            const QByteArray batch = QByteArray("HELP\r\n").repeated(kPerWrite);
            while (Send(fd, batch) && ReadUntil(fd, "\r\n214 HELP command successful.\r\n", kPerWrite))
                m_nReplies += kPerWrite;
        }
        ::close(fd);
    }

    bool Send(int fd, const QByteArray& bytes)
    {
        return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

    // Reads until `marker` has been seen `nTimes` more times.
    bool ReadUntil(int fd, const QByteArray& marker, int nTimes)
    {
        while (!m_bStop) {
            char chunk[65536];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return false;
            if (n > 0)
                m_Received.append(chunk, n);
            for (qsizetype i = m_Received.indexOf(marker); i >= 0; i = m_Received.indexOf(marker)) {
                m_Received.remove(0, i + marker.size() - 2); // keeps the CR LF a next marker starts with
                if (--nTimes == 0)
                    return true;
            }
        }
        return false;
    }

    std::atomic<bool> m_bStop{false};
    std::atomic<qint64> m_nReplies{0};
    QByteArray m_Received = "\r\n"; // flood thread
    std::thread m_Thread;
};

} // namespace

class TestEngineRobustness : public QObject
{
    Q_OBJECT

private:
    // A host's settings and log outlive the server, which keeps pointers
    // to them.
    CAppSettings m_HostSettings;
    CLogFile m_Log;
    std::unique_ptr<SessionHarness> m_pHarness;
    SessionHarness& Harness() { return *m_pHarness; }
    CFTPServer& Server() { return Harness().Server(); }

    // Until only `nLeft` connection threads are left (their objects deleted).
    bool LiveThreadsDropTo(int nLeft)
    {
        return QTest::qWaitFor([&] { return Server().GetLiveThreadCount() == nLeft; },
                               FtpTestClient::DefaultTimeoutMs);
    }

private slots:
    void init()
    {
        m_pHarness = std::make_unique<SessionHarness>();
        Harness().AddAccount(u"admin"_s, u"pw"_s, {.bAdministrator = true});
    }

    void cleanup()
    {
        const bool bEnded = Harness().AllConnectionsEnd();
        m_pHarness.reset();
        QVERIFY(bEnded);
    }

    // The ending connection posts the quit to the victim; the victim's client
    // closes at once, so the victim's thread may be gone before the one that
    // ended it next waits for events. Under AddressSanitizer a late wake of
    // the deleted thread was reported at nearly every round.
    void endedWhileItsClientCloses_data()
    {
        QTest::addColumn<bool>("byFailedLogins");
        QTest::newRow("kicked by an administrator") << false;
        QTest::newRow("address blocked after failed logins") << true;
    }

    void endedWhileItsClientCloses()
    {
        QFETCH(bool, byFailedLogins);
        QVERIFY(Harness().Start());
        Server().SetMaxLoginAttempts(byFailedLogins ? 3 : 0);
        FtpTestClient admin;
        if (!byFailedLogins)
            QVERIFY(Harness().ConnectAndLogin(admin, u"admin"_s, u"pw"_s));
        constexpr int kRounds = 25;
        for (int nRound = 0; nRound < kRounds; ++nRound) {
            FtpTestClient victim;
            QVERIFY(Harness().Connect(victim));
            QVERIFY(victim.expectAfter(u"USER victim"_s, 331));
            FtpTestClient guesser;
            if (byFailedLogins) {
                QVERIFY(Harness().Connect(guesser));
                QVERIFY(guesser.expectAfter(u"USER nobody"_s, 331));
                QVERIFY(guesser.expectAfter(u"PASS wrong1"_s, 530));
                QVERIFY(guesser.expectAfter(u"PASS wrong2"_s, 530));
                QVERIFY(guesser.sendLine(u"PASS wrong3"_s));
            } else {
                // A command just before: the kick's wake is then held back.
                QVERIFY(admin.expectAfter(u"NOOP"_s, 200));
                QVERIFY(admin.expectAfter(u"SITE KICK victim"_s, 200));
            }
            victim.close();
            if (byFailedLogins)
                QVERIFY(guesser.expect(530));
            QVERIFY(LiveThreadsDropTo(byFailedLogins ? 0 : 1));
        }
        if (!byFailedLogins)
            QVERIFY(admin.expectAfter(u"NOOP"_s, 200));
        QVERIFY(Harness().ServesNewClient());
    }

    // Every command and reply is traced to a log that writes each line to
    // disk, far slower than a client can send HELP. The lines beyond a bound
    // are dropped with a notice, and a new client is greeted at once.
    void traceFloodDelaysNoGreeting()
    {
        Harness().AddAccount(u"bob"_s, u"pw"_s);
        m_HostSettings.SetIniPath(GetAppDirectory() + u"Tarvex.ini"_s);
        m_Log.SetLogLevel(3);
        QVERIFY(m_Log.Open(GetAppDirectory() + u"ftptrace.log"_s));
        CServerHost host(Server(), m_HostSettings, &m_Log);
        QVERIFY(Harness().Start());
        {
            HelpFlood flood(Harness().Port(), "USER bob\r\nPASS pw\r\n");
            // Far more lines than the log writes in the time the flood takes.
            constexpr qint64 kHelps = 40000;
            int nLongestBacklog = 0;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    nLongestBacklog = std::max(nLongestBacklog, Server().GetTraceBacklogSize());
                    return flood.Replies() >= kHelps;
                },
                60000));
            QElapsedTimer elapsed;
            elapsed.start();
            FtpTestClient client;
            QVERIFY(Harness().Connect(client));
            QVERIFY2(elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
            QVERIFY2(nLongestBacklog <= CTraceBacklog::MaxLines, qPrintable(QString::number(nLongestBacklog)));
        }
        QVERIFY(Harness().AllConnectionsEnd());
        const QString strLog = QString::fromUtf8(TestData::readAll(m_Log.FileName()));
        QVERIFY(strLog.contains(u"] 追蹤訊息過多，已略過 "_s));
    }
};

QTEST_GUILESS_MAIN(TestEngineRobustness)
#include "tst_enginerobustness.moc"
