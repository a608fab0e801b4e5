// A server whose process runs out of descriptors refuses the connections it
// cannot carry with a reply and a trace line, and goes on serving the
// others, instead of failing to start a connection's thread (which would end
// the process) or being woken for the same waiting connection forever.
#include "EngineHarness.h"

#include "server/SessionCapacity.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QByteArray strRefusal = "421 Too many users are connected, please try again later.\r\n";

// Lowers this process's soft descriptor limit for the scope of the object.
class LoweredDescriptorLimit
{
public:
    explicit LoweredDescriptorLimit(rlim_t nSoftLimit)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_Saved);
        const rlimit lowered{nSoftLimit, m_Saved.rlim_max};
        m_bLowered = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~LoweredDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_Saved); }
    LoweredDescriptorLimit(const LoweredDescriptorLimit&) = delete;
    LoweredDescriptorLimit& operator=(const LoweredDescriptorLimit&) = delete;
    bool IsLowered() const { return m_bLowered; }

private:
    rlimit m_Saved{};
    bool m_bLowered = false;
};

// Takes every descriptor the process may still open, under a lowered limit,
// and gives them back when it ends.
class DescriptorFlood
{
public:
    DescriptorFlood()
        : m_Limit(kFloodLimit)
    {
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_Taken.push_back(fd);
        m_bFull = errno == EMFILE;
    }
    ~DescriptorFlood()
    {
        for (int fd : m_Taken)
            ::close(fd);
    }
    DescriptorFlood(const DescriptorFlood&) = delete;
    DescriptorFlood& operator=(const DescriptorFlood&) = delete;
    bool IsFull() const { return m_Limit.IsLowered() && m_bFull; }

private:
    static constexpr rlim_t kFloodLimit = 512;
    LoweredDescriptorLimit m_Limit;
    std::vector<int> m_Taken;
    bool m_bFull = false;
};

// A blocking connect that the kernel completes without the server looking:
// the connection waits in the listen queue until the server's thread turns.
int ConnectWithoutServing(quint16 nPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(nPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends until it closes, while this thread's events
// (the server's) are handled.
QByteArray ReadUntilClosed(int fd)
{
    QByteArray received;
    const QDeadlineTimer deadline(FtpTestClient::DefaultTimeoutMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        char buffer[256];
        const ssize_t nRead = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (nRead == 0)
            break;
        if (nRead > 0)
            received.append(buffer, nRead);
    }
    ::close(fd);
    return received;
}

long OpenDescriptors()
{
    return CountProcEntries(u"/proc/self/fd"_s);
}

bool HasTraceContaining(const EngineSink& sink, const QString& strPart)
{
    for (const EngineTrace& trace : sink.Traces()) {
        if (trace.nLevel == 3 && trace.strText.contains(strPart))
            return true;
    }
    return false;
}

} // namespace

class TestDescriptorLimit : public QObject
{
    Q_OBJECT

private slots:
    // The listener cannot even accept: it gives up its spare descriptor to
    // take the connection and refuse it, then serves the next one normally.
    void refusesWhenNoDescriptorIsLeftToAccept()
    {
#ifdef TARVEX_TYPE_CHECKS_NEED_DESCRIPTORS
        QSKIP("the sanitizer's type checks need descriptors of their own");
#endif
        EngineHarness harness;
        QVERIFY(harness.Start());
        const int fd = ConnectWithoutServing(harness.Port());
        QVERIFY(fd >= 0);
        {
            DescriptorFlood flood;
            QVERIFY(flood.IsFull());
            QCOMPARE(ReadUntilClosed(fd), strRefusal);
        }
        QVERIFY(HasTraceContaining(harness.Sink(), u"可用的檔案描述元已用盡，拒絕來自 127.0.0.1 的連線"_s));

        FtpTestClient client;
        QCOMPARE(harness.Connect(client).left(4), u"220 "_s);
        QVERIFY(client.expectAfter(u"QUIT"_s, 221));
    }

    // Under a low limit the server admits what its descriptors can carry
    // and refuses the rest before starting their threads; a place freed by
    // a leaving client is taken again.
    void admitsOnlyWhatTheLimitCanCarry()
    {
        constexpr int nCapacity = 2;
        EngineHarness harness;
        const LoweredDescriptorLimit limit(rlim_t(OpenDescriptors() + CSessionCapacity::SpareDescriptors
                                                  + nCapacity * CSessionCapacity::DescriptorsPerSession + 4));
        QVERIFY(limit.IsLowered());
        QVERIFY(harness.Start());

        FtpTestClient first;
        FtpTestClient second;
        QCOMPARE(harness.Connect(first).left(4), u"220 "_s);
        QCOMPARE(harness.Connect(second).left(4), u"220 "_s);
        const int refused = ConnectWithoutServing(harness.Port());
        QVERIFY(refused >= 0);
        QCOMPARE(ReadUntilClosed(refused), strRefusal);
        QVERIFY(HasTraceContaining(harness.Sink(), u"（同時連線上限 %1）"_s.arg(nCapacity)));

        QVERIFY(first.expectAfter(u"QUIT"_s, 221));
        QVERIFY(first.waitForClosed());
        QTRY_COMPARE(harness.Server().GetLiveThreadCount(), 1);
        FtpTestClient third;
        QCOMPARE(harness.Connect(third).left(4), u"220 "_s);
    }
};

QTEST_GUILESS_MAIN(TestDescriptorLimit)
#include "tst_descriptorlimit.moc"
