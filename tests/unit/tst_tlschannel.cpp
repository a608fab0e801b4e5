// The server's TLS channel over a real loopback TCP connection: the kernel
// offload switch, the ordinary path, a blocked write retried with fewer
// bytes, writes sent together through the write buffer, and the context's
// refusals.
#include "foundation/TlsChannel.h"
#include "support/TestCertificate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <atomic>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The kernel can take over TLS records (kernel TLS) only where its "tls"
// upper layer protocol exists.
bool KernelOffersTls()
{
    QFile ulp(u"/proc/sys/net/ipv4/tcp_available_ulp"_s);
    return ulp.open(QIODevice::ReadOnly) && ulp.readAll().split(' ').contains("tls");
}

QByteArray PatternBytes(qsizetype nSize)
{
    QByteArray bytes(nSize, Qt::Uninitialized);
    for (qsizetype n = 0; n < nSize; ++n)
        bytes[n] = char((n * 7 + n / 1000) & 0xFF);
    return bytes;
}

// Both ends of a loopback TCP connection; the server's end non-blocking.
struct TcpPair
{
    int nServer = -1;
    int nClient = -1;
    TcpPair()
    {
        const int nListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(nListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(nListener, 1);
        getsockname(nListener, reinterpret_cast<sockaddr*>(&address), &length);
        nClient = socket(AF_INET, SOCK_STREAM, 0);
        ::connect(nClient, reinterpret_cast<sockaddr*>(&address), sizeof address);
        nServer = accept4(nListener, nullptr, nullptr, SOCK_NONBLOCK);
        close(nListener);
    }
    ~TcpPair()
    {
        close(nServer);
        close(nClient);
    }
};

// A blocking OpenSSL client on its own thread that reads everything.
class ReadingClient
{
public:
    explicit ReadingClient(int nSocket)
        : m_pContext(SSL_CTX_new(TLS_client_method()))
        , m_pSsl(SSL_new(m_pContext))
    {
        SSL_set_fd(m_pSsl, nSocket);
    }
    ~ReadingClient()
    {
        if (m_Thread.joinable())
            m_Thread.join();
        SSL_free(m_pSsl);
        SSL_CTX_free(m_pContext);
    }
    // Handshake, then reads nExpected bytes.
    void Start(qsizetype nExpected)
    {
        m_Thread = std::thread([this, nExpected] {
            if (SSL_connect(m_pSsl) != 1)
                return;
            char buffer[65536];
            while (m_Received.size() < nExpected) {
                const int nRead = SSL_read(m_pSsl, buffer, sizeof buffer);
                if (nRead <= 0)
                    return;
                m_Received.append(buffer, nRead);
                m_nReceived = m_Received.size();
            }
        });
    }
    // Whether nCount bytes have arrived within two seconds.
    bool HasReceived(qsizetype nCount) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (m_nReceived < nCount && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return m_nReceived >= nCount;
    }
    QByteArray Received()
    {
        m_Thread.join();
        return m_Received;
    }

private:
    SSL_CTX* const m_pContext;
    SSL* const m_pSsl;
    std::thread m_Thread;
    QByteArray m_Received; // the client thread's until joined
    std::atomic<qsizetype> m_nReceived = 0; // written by the client thread
};

// A blocking OpenSSL client on its own thread that sends its bytes and
// close_notify in one go, then waits for the server's close_notify.
class SendingClient
{
public:
    SendingClient(int nSocket, QByteArray data)
        : m_pContext(SSL_CTX_new(TLS_client_method()))
        , m_pSsl(SSL_new(m_pContext))
        , m_Data(std::move(data))
    {
        SSL_set_fd(m_pSsl, nSocket);
        // A server that never answers must not hold the test at the join.
        const timeval limit{5, 0};
        setsockopt(nSocket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        m_Thread = std::thread([this] {
            if (SSL_connect(m_pSsl) != 1 || SSL_write(m_pSsl, m_Data.constData(), int(m_Data.size())) != m_Data.size())
                return;
            SSL_shutdown(m_pSsl);
            m_bSent = true;
            SSL_shutdown(m_pSsl); // the server's close_notify
        });
    }
    ~SendingClient()
    {
        m_Thread.join();
        SSL_free(m_pSsl);
        SSL_CTX_free(m_pContext);
    }
    bool HasSent() const { return m_bSent; }

private:
    SSL_CTX* const m_pContext;
    SSL* const m_pSsl;
    const QByteArray m_Data;
    std::atomic<bool> m_bSent = false; // set by the client thread
    std::thread m_Thread;
};

void WaitFor(int nSocket, CTlsChannel::Wait eWait)
{
    pollfd entry{nSocket, short(eWait == CTlsChannel::Wait::Read ? POLLIN : POLLOUT), 0};
    poll(&entry, 1, 1000);
}

bool Handshake(CTlsChannel& channel, int nSocket)
{
    for (int nStep = 0; nStep < 1000; ++nStep) {
        switch (channel.Accept()) {
        case CTlsChannel::Handshake::Done:
            return true;
        case CTlsChannel::Handshake::Failed:
            return false;
        case CTlsChannel::Handshake::Pending:
            WaitFor(nSocket, channel.WaitingFor());
        }
    }
    return false;
}

// A download's write buffer.
constexpr int kWriteBuffer = 256 * 1024;

} // namespace

class TestTlsChannel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Folder;
    QString Certificate() const { return m_Folder.filePath(u"server.crt"_s); }
    QString Key() const { return m_Folder.filePath(u"server.key"_s); }

    std::shared_ptr<const CTlsContext> Context(bool bKernelOffload)
    {
        QString strError;
        auto pContext = CTlsContext::Load(Certificate(), Key(), bKernelOffload, strError);
        if (!pContext)
            qWarning() << strError;
        return pContext;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Folder.isValid());
        QVERIFY(MakeTestCertificate(m_Folder.path()));
        qInfo() << "kernel TLS offered by this kernel:" << KernelOffersTls();
    }

    // Off: never the kernel's path. On: the kernel's where it offers TLS,
    // otherwise the ordinary one; the bytes arrive the same either way.
    void kernelOffloadSwitch_data()
    {
        QTest::addColumn<bool>("offload");
        QTest::newRow("KernelOffload=0") << false;
        QTest::newRow("KernelOffload=1") << true;
    }
    void kernelOffloadSwitch()
    {
        QFETCH(bool, offload);
        // Asked for as a download asks; the kernel's path must not get it.
        const QByteArray data = PatternBytes(3 * 1024 * 1024 + 5);
        QFile file(m_Folder.filePath(u"data.bin"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        TcpPair pair;
        CTlsChannel channel(Context(offload), pair.nServer);
        channel.CoalesceWrites(kWriteBuffer);
        ReadingClient client(pair.nClient);
        client.Start(data.size());
        QVERIFY(Handshake(channel, pair.nServer));
        QCOMPARE(channel.HasKernelSend(), offload && KernelOffersTls());
        qint64 nPosition = 0;
        while (nPosition < data.size()) {
            const qint64 nLeft = data.size() - nPosition;
            const qint64 nSent = channel.HasKernelSend() ? channel.SendFile(file.handle(), nPosition, nLeft)
                                                         : channel.Write(data.constData() + nPosition, nLeft);
            if (nSent > 0)
                nPosition += nSent;
            else if (channel.WaitingFor() != CTlsChannel::Wait::None)
                WaitFor(pair.nServer, channel.WaitingFor());
            else
                QFAIL(qPrintable(channel.ErrorText()));
        }
        channel.SendCloseNotify();
        QVERIFY(client.Received() == data);
    }

    // A write that blocked is offered fewer bytes at the retry (a limited
    // transfer's block shrank meanwhile): the stream stays whole, also when
    // the block was held in the write buffer.
    void blockedWriteRetriedWithFewerBytes_data()
    {
        QTest::addColumn<bool>("coalesced");
        QTest::newRow("record by record") << false;
        QTest::newRow("through the write buffer") << true;
    }
    void blockedWriteRetriedWithFewerBytes()
    {
        QFETCH(bool, coalesced);
        const QByteArray data = PatternBytes(4 * 1024 * 1024);
        TcpPair pair;
        const int nSmall = 4096;
        setsockopt(pair.nServer, SOL_SOCKET, SO_SNDBUF, &nSmall, sizeof nSmall);
        CTlsChannel channel(Context(false), pair.nServer);
        if (coalesced)
            channel.CoalesceWrites(kWriteBuffer);
        ReadingClient client(pair.nClient);
        client.Start(data.size());
        QVERIFY(Handshake(channel, pair.nServer));
        qint64 nPosition = 0;
        int nShortRetries = 0;
        bool bBlocked = false;
        while (nPosition < data.size()) {
            const qint64 nOffered = bBlocked ? std::min<qint64>(100, data.size() - nPosition) : data.size() - nPosition;
            const qint64 nSent = channel.Write(data.constData() + nPosition, nOffered);
            if (nSent > 0) {
                nPosition += nSent;
                nShortRetries += bBlocked ? 1 : 0;
                bBlocked = false;
            } else {
                QVERIFY2(channel.WaitingFor() != CTlsChannel::Wait::None, qPrintable(channel.ErrorText()));
                bBlocked = true;
                WaitFor(pair.nServer, channel.WaitingFor());
            }
        }
        QCOMPARE(nPosition, qint64(data.size()));
        QVERIFY(nShortRetries > 0);
        channel.SendCloseNotify();
        QVERIFY(client.Received() == data);
    }

    // What a write reports as taken has left for the peer: the last block of
    // a download arrives before its 226, a throttled one when it is due.
    void writeLeavesNothingInTheBuffer()
    {
        TcpPair pair;
        CTlsChannel channel(Context(false), pair.nServer);
        channel.CoalesceWrites(kWriteBuffer);
        ReadingClient client(pair.nClient);
        const QByteArray data = PatternBytes(100 * 1024);
        client.Start(data.size());
        QVERIFY(Handshake(channel, pair.nServer));
        qint64 nPosition = 0;
        for (const qint64 nBlock : {qint64(10), qint64(30 * 1024), qint64(70 * 1024 - 10)}) {
            const qint64 nEnd = nPosition + nBlock;
            while (nPosition < nEnd) {
                const qint64 nSent = channel.Write(data.constData() + nPosition, nEnd - nPosition);
                if (nSent > 0)
                    nPosition += nSent;
                else
                    WaitFor(pair.nServer, channel.WaitingFor());
            }
            QVERIFY2(client.HasReceived(nEnd), qPrintable(u"stuck after %1 bytes"_s.arg(nEnd)));
        }
        channel.SendCloseNotify();
        QVERIFY(client.Received() == data);
    }

    // Bytes and the close_notify behind them read ahead in one go: the read
    // that returns the bytes has met the end too, and the socket will not
    // announce it again, so the channel must say that more waits.
    void endReadBehindBytesIsAnnounced()
    {
        TcpPair pair;
        CTlsChannel channel(Context(false), pair.nServer);
        channel.ReadAhead(256 * 1024);
        const QByteArray data = PatternBytes(100);
        SendingClient client(pair.nClient, data);
        QVERIFY(Handshake(channel, pair.nServer));
        QTRY_VERIFY(client.HasSent());
        QTest::qWait(50); // the close_notify on its way over loopback
        char buffer[1000];
        qint64 nRead = -1;
        for (int nTry = 0; nTry < 100 && nRead < 0; ++nTry) {
            nRead = channel.Read(buffer, sizeof buffer);
            if (nRead < 0)
                WaitFor(pair.nServer, channel.WaitingFor());
        }
        QCOMPARE(nRead, qint64(data.size()));
        QVERIFY(QByteArray(buffer, int(nRead)) == data);
        QVERIFY(channel.HasPendingBytes());
        QCOMPARE(channel.Read(buffer, sizeof buffer), qint64(0));
        QVERIFY(!channel.HasPendingBytes());
        channel.SendCloseNotify();
    }

    void contextRefusals_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QFile::Permissions>("keyPermissions");
        QTest::addColumn<QString>("error");
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        QTest::newRow("key readable by others") << u"server.crt"_s << u"server.key"_s
                                                << (ownerOnly | QFile::ReadGroup | QFile::ReadOther)
                                                << u"key file readable or writable by group or others"_s;
        QTest::newRow("key readable by the group") << u"server.crt"_s << u"server.key"_s
                                                   << (ownerOnly | QFile::ReadGroup)
                                                   << u"key file readable or writable by group or others"_s;
        QTest::newRow("missing certificate") << u"none.crt"_s << u"server.key"_s << ownerOnly << u"No such file"_s;
        QTest::newRow("certificate as key") << u"server.crt"_s << u"server.crt"_s << ownerOnly << u"PEM"_s;
    }
    void contextRefusals()
    {
        QFETCH(QString, certificate);
        QFETCH(QString, key);
        QFETCH(QFile::Permissions, keyPermissions);
        QFETCH(QString, error);
        const QString strKey = m_Folder.filePath(u"copy-"_s + key);
        QFile::remove(strKey);
        QVERIFY(QFile::copy(m_Folder.filePath(key), strKey));
        QVERIFY(QFile::setPermissions(strKey, keyPermissions));
        QString strError;
        QVERIFY(!CTlsContext::Load(m_Folder.filePath(certificate), strKey, true, strError));
        QVERIFY2(strError.contains(error, Qt::CaseInsensitive), qPrintable(strError));
        QVERIFY(Context(true)); // the original key, mode 0600, loads
    }
};

QTEST_GUILESS_MAIN(TestTlsChannel)
#include "tst_tlschannel.moc"
