// FTP over TLS over real sockets: AUTH, PBSZ, PROT and CCC, the Require
// levels, protected data connections and the check that they resume the
// control connection's session, implicit TLS, and that without a usable
// certificate every reply stays as it was.
#include "DataChannel.h"
#include "FileSystemHarness.h"
#include "TlsTestClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <poll.h>

using namespace Qt::StringLiterals;

namespace {

const QString strUnknown = u"502 Command not implemented - Try HELP."_s;
const QString strPleaseLogin = u"530 Please login with USER and PASS."_s;
const QString strFeatPlain = u"211-Extensions supported\r\n CLNT\r\n MDTM\r\n SITE\r\n SIZE\r\n XCRC\r\n211 END"_s;
const QString strFeatTls =
    u"211-Extensions supported\r\n AUTH TLS\r\n CLNT\r\n MDTM\r\n PBSZ\r\n PROT\r\n SITE\r\n SIZE\r\n XCRC\r\n211 END"_s;
const QString strOpeningData = u"150 Opening BINARY mode data connection for file transfer."_s;
const QString strNotResumed = u"522 Data connection must resume the TLS session of the control connection."_s;

// Bytes that no line-end conversion or text handling leaves alone.
QByteArray PatternBytes(qsizetype nSize)
{
    QByteArray bytes(nSize, Qt::Uninitialized);
    for (qsizetype n = 0; n < nSize; ++n)
        bytes[n] = char((n * 131 + n / 4096) & 0xFF);
    return bytes;
}

// A port that is free now, below the kernel's range of client ports, so
// that no client socket of a test running beside this one takes it before
// the server listens (as the client tests choose theirs).
quint16 FreePort()
{
    for (int nAttempt = 0; nAttempt < 100; ++nAttempt) {
        const quint16 nPort = quint16(QRandomGenerator::global()->bounded(20000, 32000));
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(nPort);
        const bool bFree = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (bFree)
            return nPort;
    }
    return 0;
}

// The server closes the connection: the read ends, with or without an
// error, within the test client's time-out.
bool WaitForPeerClose(int fd)
{
    return OffThread([fd] {
        pollfd entry{fd, POLLIN, 0};
        char buffer[4096];
        while (::poll(&entry, 1, TlsTestClient::TimeoutSeconds * 1000) > 0) {
            if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
                return true;
        }
        return false;
    });
}

} // namespace

enum class Intruder { FullHandshake, OtherSession, Garbage, Silent, SixSilent };

Q_DECLARE_METATYPE(TlsTestClient::Resumption)
Q_DECLARE_METATYPE(Intruder)

class TestTls : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_CertificateFolder;
    std::unique_ptr<FileSystemHarness> m_pFiles;

    QString Certificate() const { return m_CertificateFolder.filePath(u"server.crt"_s); }
    QString Key() const { return m_CertificateFolder.filePath(u"server.key"_s); }
    CFTPServer& Server() { return m_pFiles->Server(); }
    SessionHarness& Session() { return m_pFiles->Session(); }

    // The server, with TLS from the test certificate unless bTls is false.
    bool StartServer(bool bTls, int nRequire = 0, quint16 nImplicitPort = 0)
    {
        m_pFiles.reset(); // one server and data folder at a time
        m_pFiles = std::make_unique<FileSystemHarness>();
        if (bTls)
            Server().LoadTls(Certificate(), Key(), true);
        Server().SetTlsRequire(nRequire);
        Server().SetImplicitTlsPort(nImplicitPort);
        return m_pFiles->Start();
    }
    quint16 Port() { return Session().Port(); }

    bool Login(TlsTestClient& client)
    {
        return client.command(u"USER bob"_s).startsWith(u"331"_s) && client.command(u"PASS pw"_s).startsWith(u"230"_s);
    }
    bool Protect(TlsTestClient& client)
    {
        return client.command(u"AUTH TLS"_s).startsWith(u"234 "_s) && client.startTls();
    }
    // AUTH TLS, login, PBSZ 0 and PROT P.
    bool ConnectProtected(TlsTestClient& client)
    {
        return client.connect(Port()) && Protect(client) && Login(client)
            && client.command(u"PBSZ 0"_s) == u"200 PBSZ=0"_s
            && client.command(u"PROT P"_s) == u"200 Protection level set to P."_s;
    }
    // The replies of one plain connection, logged in first unless not.
    QStringList PlainReplies(const QStringList& lines, bool bLogIn = true)
    {
        TlsTestClient client;
        QStringList replies;
        if (!client.connect(Port()) || (bLogIn && !Login(client)))
            return {u"no session"_s};
        for (const QString& strLine : lines)
            replies.append(client.command(strLine));
        return replies;
    }
    // A transfer command over a passive connection of the given kind: the
    // data it carried (nothing when it failed) and the replies that came.
    std::optional<QByteArray> Transfer(TlsTestClient& client, const QString& strCommand, bool bResume,
                                       QStringList& rReplies)
    {
        const quint16 nPort = DataChannel::passivePort(client.command(u"PASV"_s));
        const int fd = client.connectData(nPort);
        rReplies.append(client.command(strCommand));
        const std::optional<QByteArray> data = client.readDataConnection(fd, true, bResume);
        rReplies.append(client.readReply());
        return data;
    }

    static void ResumptionKinds()
    {
        QTest::addColumn<TlsTestClient::Resumption>("resumption");
        QTest::newRow("TLS 1.3") << TlsTestClient::Resumption::Tls13;
        QTest::newRow("TLS 1.2 tickets") << TlsTestClient::Resumption::Tls12Tickets;
        QTest::newRow("TLS 1.2 session ids") << TlsTestClient::Resumption::Tls12SessionIds;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_CertificateFolder.isValid());
        QVERIFY(MakeTestCertificate(m_CertificateFolder.path()));
    }

    void cleanup() { m_pFiles.reset(); }

    // Without a certificate nothing of TLS exists.
    void withoutTlsRepliesStay_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("reply");
        QTest::newRow("FEAT") << u"FEAT"_s << true << strFeatPlain;
        QTest::newRow("AUTH TLS") << u"AUTH TLS"_s << true << strUnknown;
        QTest::newRow("AUTH TLS before login") << u"AUTH TLS"_s << false << strPleaseLogin;
        QTest::newRow("PBSZ") << u"PBSZ 0"_s << true << strUnknown;
        QTest::newRow("PROT") << u"PROT P"_s << true << strUnknown;
        QTest::newRow("CCC") << u"CCC"_s << true << strUnknown;
    }
    void withoutTlsRepliesStay()
    {
        QFETCH(QString, line);
        QFETCH(bool, loggedIn);
        QFETCH(QString, reply);
        QVERIFY(StartServer(false));
        QCOMPARE(PlainReplies({line}, loggedIn), QStringList{reply});
    }

    void helpStaysTheSameWithTls()
    {
        QVERIFY(StartServer(false));
        const QStringList without = PlainReplies({u"HELP"_s, u"SITE HELP"_s});
        QVERIFY(StartServer(true));
        QCOMPARE(PlainReplies({u"HELP"_s, u"SITE HELP"_s}), without);
        QVERIFY(without.first().endsWith(u"214 HELP command successful."_s));
    }

    void featListsTls()
    {
        QVERIFY(StartServer(true));
        QCOMPARE(PlainReplies({u"FEAT"_s}), QStringList{strFeatTls});
    }

    void keyReadableByOthersLeavesTlsOff()
    {
        const QString strSharedKey = m_CertificateFolder.filePath(u"shared.key"_s);
        QFile::remove(strSharedKey);
        QVERIFY(QFile::copy(Key(), strSharedKey));
        QVERIFY(QFile::setPermissions(strSharedKey, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                        | QFile::ReadOther)); // 0644
        QVERIFY(StartServer(false));
        Server().LoadTls(Certificate(), strSharedKey, true);
        QVERIFY(!Server().GetTlsContext());
        QTRY_VERIFY(Session().AnyTraceContains(u"私密金鑰檔 %1 可被群組或其他使用者讀寫，TLS 未啟用！"_s.arg(strSharedKey)));
        QCOMPARE(PlainReplies({u"FEAT"_s, u"AUTH TLS"_s}), (QStringList{strFeatPlain, strUnknown}));
        Server().LoadTls(Certificate(), Key(), true); // the same files with mode 0600
        QVERIFY(Server().GetTlsContext());
    }

    // Before AUTH TLS, logged in over clear text.
    void repliesBeforeAuth_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        QTest::newRow("AUTH alone") << u"AUTH"_s << u"501 Syntax error: Invalid number of parameters."_s;
        QTest::newRow("unknown mechanism") << u"AUTH KERBEROS_V4"_s << u"504 AUTH type not supported."_s;
        QTest::newRow("PBSZ first") << u"PBSZ 0"_s
                                    << u"503 PBSZ needs a protected control connection: send AUTH TLS first."_s;
        QTest::newRow("PROT first") << u"PROT P"_s << u"503 PROT needs PBSZ first."_s;
        QTest::newRow("CCC in clear") << u"CCC"_s << u"533 The control connection is not protected."_s;
    }
    void repliesBeforeAuth()
    {
        QFETCH(QString, line);
        QFETCH(QString, reply);
        QVERIFY(StartServer(true));
        QCOMPARE(PlainReplies({line}), QStringList{reply});
    }

    void protectedSessionReplies()
    {
        QVERIFY(StartServer(true));
        TlsTestClient client;
        QVERIFY(client.connect(Port()));
        QCOMPARE(client.command(u"AUTH tls"_s), u"234 AUTH TLS successful, proceed with negotiation."_s);
        QVERIFY(client.startTls());
        QVERIFY(Login(client));
        const QList<std::pair<QString, QString>> exchanges = {
            {u"AUTH TLS"_s, u"503 The control connection is already protected."_s},
            {u"PROT P"_s, u"503 PROT needs PBSZ first."_s},
            {u"PBSZ 1024"_s, u"200 PBSZ=0"_s},
            {u"PROT S"_s, u"536 Requested PROT level not supported by mechanism."_s},
            {u"PROT E"_s, u"536 Requested PROT level not supported by mechanism."_s},
            {u"PROT Q"_s, u"504 Command not implemented for that parameter."_s},
            {u"PROT C"_s, u"200 Protection level set to C."_s},
            {u"PROT p"_s, u"200 Protection level set to P."_s},
            {u"CCC"_s, u"200 CCC command successful, the control connection is clear text now."_s}};
        for (const auto& [strLine, strReply] : exchanges)
            QCOMPARE(client.command(strLine), strReply);
        QVERIFY(client.endTls());
        QCOMPARE(client.command(u"NOOP"_s), u"200 OK"_s);
        // PROT P outlives CCC: listings stay protected.
        QStringList replies;
        const std::optional<QByteArray> listing = Transfer(client, u"NLST"_s, true, replies);
        QVERIFY(listing && listing->contains("a.txt"));
        QCOMPARE(replies.last(), u"226 Transfer complete"_s);
    }

    void requireOneRefusesClearLogin()
    {
        QVERIFY(StartServer(true, 1));
        const QString strRefusal = u"530 This server requires TLS: send AUTH TLS before USER and PASS."_s;
        QCOMPARE(PlainReplies({u"USER bob"_s, u"PASS pw"_s, u"NOOP"_s}, false),
                 (QStringList{strRefusal, strRefusal, strPleaseLogin}));
        TlsTestClient client;
        QVERIFY(client.connect(Port()) && Protect(client));
        QVERIFY(Login(client));
        QCOMPARE(client.command(u"PBSZ 0"_s), u"200 PBSZ=0"_s);
        QCOMPARE(client.command(u"PROT C"_s), u"200 Protection level set to C."_s);
    }

    // Required protection that cannot be had refuses instead of falling
    // back to clear text.
    void requireWithoutCertificateRefuses()
    {
        QVERIFY(StartServer(false, 1));
        QCOMPARE(PlainReplies({u"USER bob"_s, u"AUTH TLS"_s}, false),
                 (QStringList{u"530 This server requires TLS, which is not available now."_s, strPleaseLogin}));
    }

    void requireTwoRefusesClearData()
    {
        QVERIFY(StartServer(true, 2));
        TlsTestClient client;
        QVERIFY(client.connect(Port()) && Protect(client) && Login(client));
        QVERIFY(client.command(u"PASV"_s).startsWith(u"227 "_s));
        const QString strRefusal =
            u"521 Data connection cannot be opened with this PROT setting: send PBSZ 0 and PROT P."_s;
        QCOMPARE(client.command(u"LIST"_s), strRefusal);
        QCOMPARE(client.command(u"RETR a.txt"_s), strRefusal);
        QCOMPARE(client.command(u"PBSZ 0"_s), u"200 PBSZ=0"_s);
        QCOMPARE(client.command(u"PROT C"_s),
                 u"534 Request denied for policy reasons: data connections must be protected."_s);
        QCOMPARE(client.command(u"PROT P"_s), u"200 Protection level set to P."_s);
        QStringList replies;
        const std::optional<QByteArray> data = Transfer(client, u"RETR a.txt"_s, true, replies);
        QCOMPARE(data, std::optional(QByteArray(1000, 'a')));
    }

    // TLS 1.3 resumes with tickets only, TLS 1.2 with tickets or session
    // ids; each must carry the control connection's token.
    void protectedDownloadAndUpload_data() { ResumptionKinds(); }
    void protectedDownloadAndUpload()
    {
        QFETCH(TlsTestClient::Resumption, resumption);
        QVERIFY(StartServer(true));
        const QByteArray big = PatternBytes(3 * 1024 * 1024 + 17);
        QVERIFY(m_pFiles->MakeFile(u"home/big.bin"_s, big));
        TlsTestClient client;
        client.useResumption(resumption);
        QVERIFY(ConnectProtected(client));
        QStringList replies;
        QCOMPARE(Transfer(client, u"RETR big.bin"_s, true, replies), std::optional(big));
        QVERIFY(client.lastDataResumed());
        QCOMPARE(replies, (QStringList{strOpeningData, u"226 Transfer complete"_s}));
        QTRY_COMPARE(Server().GetCounter(COUNTER_FILES_DOWNLOADED), 1);
        const int fd = client.connectData(DataChannel::passivePort(client.command(u"PASV"_s)));
        QCOMPARE(client.command(u"STOR copy.bin"_s), strOpeningData);
        QVERIFY(client.sendData(fd, big));
        QCOMPARE(client.readReply(), u"226 Transfer complete"_s);
        QTRY_COMPARE(Server().GetCounter(COUNTER_FILES_UPLOADED), 1);
        QVERIFY(TestData::readAll(m_pFiles->Path(u"home/copy.bin"_s)) == big);
        // The totals count what the session moved, as for a plain one: no
        // handshake, no TLS record.
        QTRY_COMPARE(Server().GetTotalSent(), quint64(client.lineBytesReceived() + big.size()));
        QTRY_COMPARE(Server().GetTotalReceived(), quint64(client.lineBytesSent() + big.size()));
    }

    // Uploads count against the quota as plain ones do: the block that
    // reaches it stops the upload with the same reply and file event.
    void protectedUploadAndQuota_data()
    {
        QTest::addColumn<qint64>("quota");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("counter");
        QTest::newRow("no quota") << qint64(0) << u"226 Transfer complete"_s << int(COUNTER_FILES_UPLOADED);
        QTest::newRow("quota reached") << qint64(100000) << u"452 Disk quota exceeded. Transfer aborted."_s
                                       << int(COUNTER_FAILED_UPLOADS);
    }
    void protectedUploadAndQuota()
    {
        QFETCH(qint64, quota);
        QFETCH(QString, reply);
        QFETCH(int, counter);
        QVERIFY(StartServer(true));
        CUser account = m_pFiles->Account();
        account.m_nDiskSpaceMax = quota;
        QVERIFY(m_pFiles->UpdateAccount(account));
        const QByteArray upload = PatternBytes(2 * 1024 * 1024 + 3);
        TlsTestClient client;
        QVERIFY(ConnectProtected(client));
        const int fd = client.connectData(DataChannel::passivePort(client.command(u"PASV"_s)));
        QCOMPARE(client.command(u"STOR up.bin"_s), strOpeningData);
        const bool bSent = client.sendData(fd, upload);
        QCOMPARE(client.readReply(), reply);
        QTRY_COMPARE(Server().GetCounter(counter), 1);
        if (quota == 0) {
            QVERIFY(bSent);
            QVERIFY(TestData::readAll(m_pFiles->Path(u"home/up.bin"_s)) == upload);
        }
    }

    // Whoever reaches the passive port first, with a full handshake of his
    // own, a session of another connection, no TLS or nothing at all, is
    // closed, and the client's own connection that comes after still gets
    // the file.
    void intruderOnPassivePortLeavesTheTransfer_data()
    {
        QTest::addColumn<Intruder>("intruder");
        QTest::addColumn<TlsTestClient::Resumption>("resumption");
        QTest::addColumn<QString>("trace");
        const QString strNotResumedTrace = u"資料連線未沿用控制連線的 TLS 工作階段，已拒絕"_s;
        QTest::newRow("full handshake, TLS 1.3")
            << Intruder::FullHandshake << TlsTestClient::Resumption::Tls13 << strNotResumedTrace;
        QTest::newRow("full handshake, TLS 1.2 tickets")
            << Intruder::FullHandshake << TlsTestClient::Resumption::Tls12Tickets << strNotResumedTrace;
        QTest::newRow("full handshake, TLS 1.2 session ids")
            << Intruder::FullHandshake << TlsTestClient::Resumption::Tls12SessionIds << strNotResumedTrace;
        QTest::newRow("session of another connection")
            << Intruder::OtherSession << TlsTestClient::Resumption::Tls13 << strNotResumedTrace;
        QTest::newRow("no TLS") << Intruder::Garbage << TlsTestClient::Resumption::Tls13
                                << u"資料連線 TLS 交握失敗："_s;
        QTest::newRow("silent") << Intruder::Silent << TlsTestClient::Resumption::Tls13 << QString();
        // More than the server runs handshakes for at once: the oldest give
        // way to the client's.
        QTest::newRow("six silent") << Intruder::SixSilent << TlsTestClient::Resumption::Tls13
                                    << u"資料連線的 TLS 交握久未完成，已關閉以接受新連線"_s;
    }
    void intruderOnPassivePortLeavesTheTransfer()
    {
        QFETCH(Intruder, intruder);
        QFETCH(TlsTestClient::Resumption, resumption);
        QFETCH(QString, trace);
        QVERIFY(StartServer(true));
        const QByteArray file = PatternBytes(300 * 1024 + 5);
        QVERIFY(m_pFiles->MakeFile(u"home/file.bin"_s, file));
        TlsTestClient client;
        client.useResumption(resumption);
        TlsTestClient other;
        QVERIFY(ConnectProtected(client));
        QVERIFY(intruder != Intruder::OtherSession || ConnectProtected(other));
        const quint16 nPort = DataChannel::passivePort(client.command(u"PASV"_s));
        const int fd = client.connectData(nPort); // first in the port's queue
        QCOMPARE(client.command(u"RETR file.bin"_s), strOpeningData);
        std::vector<int> silent;
        for (int n = 1; n < 6 && intruder == Intruder::SixSilent; ++n)
            silent.push_back(client.connectData(nPort));
        switch (intruder) {
        case Intruder::FullHandshake: {
            const std::optional<QByteArray> stolen = client.readDataConnection(fd, true, false);
            QVERIFY(!stolen || stolen->isEmpty());
            break;
        }
        case Intruder::OtherSession: {
            const std::optional<QByteArray> stolen = other.readDataConnection(fd, true, true);
            QVERIFY(!stolen || stolen->isEmpty());
            QVERIFY(other.lastDataResumed());
            break;
        }
        case Intruder::Garbage:
            QVERIFY(::send(fd, "GET / HTTP/1.0\r\n\r\n", 18, MSG_NOSIGNAL) == 18);
            QVERIFY(WaitForPeerClose(fd));
            ::close(fd);
            break;
        case Intruder::Silent:
        case Intruder::SixSilent:
            break; // they hold their connections open through the transfer
        }
        QCOMPARE(client.readDataConnection(client.connectData(nPort), true, true), std::optional(file));
        QVERIFY(client.lastDataResumed());
        QCOMPARE(client.readReply(), u"226 Transfer complete"_s);
        if (intruder == Intruder::Silent || intruder == Intruder::SixSilent)
            ::close(fd);
        for (const int nSilent : silent)
            ::close(nSilent);
        QTRY_COMPARE(Server().GetCounter(COUNTER_FILES_DOWNLOADED), 1);
        if (!trace.isEmpty())
            QTRY_VERIFY(Session().AnyTraceContains(trace));
    }

    // Each refused peer costs the server a handshake: after eight the
    // command gives up with the refusal's reply, and the session goes on.
    void refusedPeersAreBounded_data()
    {
        QTest::addColumn<int>("intruders");
        QTest::newRow("eight: the client still gets the file") << 8;
        QTest::newRow("nine: the command fails") << 9;
    }
    void refusedPeersAreBounded()
    {
        QFETCH(int, intruders);
        QVERIFY(StartServer(true));
        // A port the system picks: servers of other tests sweep the default
        // range from its start and would take a port freed there at once,
        // so that someone would listen on it again.
        Server().SetPassiveRange(0, 0);
        TlsTestClient client;
        QVERIFY(ConnectProtected(client));
        const quint16 nPort = DataChannel::passivePort(client.command(u"PASV"_s));
        QCOMPARE(client.command(u"RETR a.txt"_s), strOpeningData);
        for (int n = 0; n < intruders; ++n) {
            const std::optional<QByteArray> stolen = client.readDataConnection(client.connectData(nPort), true, false);
            QVERIFY(!stolen || stolen->isEmpty());
        }
        QStringList replies;
        if (intruders <= 8) {
            QCOMPARE(client.readDataConnection(client.connectData(nPort), true, true),
                     std::optional(QByteArray(1000, 'a')));
            QCOMPARE(client.readReply(), u"226 Transfer complete"_s);
        } else {
            QCOMPARE(client.readReply(), strNotResumed);
            QCOMPARE(client.connectData(nPort), -1); // nobody listens there any more
            QCOMPARE(client.command(u"NOOP"_s), u"200 OK"_s);
            QCOMPARE(Transfer(client, u"RETR a.txt"_s, true, replies), std::optional(QByteArray(1000, 'a')));
        }
        QTRY_COMPARE(Server().GetCounter(COUNTER_FILES_DOWNLOADED), 1);
    }

    // A protected passive connection's handshake runs as soon as the client
    // connects, before any transfer command (curl waits for it there), and
    // what the connection carries still belongs to the command that comes:
    // bytes sent before the upload's command are not lost.
    void handshakeRunsBeforeTheCommand()
    {
        QVERIFY(StartServer(true));
        const QByteArray file = PatternBytes(300 * 1024 + 5);
        QVERIFY(m_pFiles->MakeFile(u"home/file.bin"_s, file));
        TlsTestClient client;
        QVERIFY(ConnectProtected(client));
        int fd = client.connectData(DataChannel::passivePort(client.command(u"PASV"_s)));
        SSL* pSsl = client.protectData(fd, true);
        QVERIFY(client.handshakeData(pSsl));
        QCOMPARE(client.command(u"RETR file.bin"_s), strOpeningData);
        QCOMPARE(client.readDataConnection(fd, pSsl), std::optional(file));
        QVERIFY(client.lastDataResumed());
        QCOMPARE(client.readReply(), u"226 Transfer complete"_s);

        const QByteArray early = PatternBytes(40000); // what the socket buffers hold unread
        fd = client.connectData(DataChannel::passivePort(client.command(u"PASV"_s)));
        QVERIFY(client.sendData(fd, client.protectData(fd, true), early));
        QCOMPARE(client.command(u"STOR early.bin"_s), strOpeningData);
        QCOMPARE(client.readReply(), u"226 Transfer complete"_s);
        QCOMPARE(TestData::readAll(m_pFiles->Path(u"home/early.bin"_s)), early);
    }

    // Refused peers before any command close the port without a reply
    // nobody asked for; the transfer command then finds no connection.
    void refusalsBeforeTheCommandSendNoReply()
    {
        QVERIFY(StartServer(true));
        Server().SetPassiveRange(0, 0); // as in refusedPeersAreBounded
        TlsTestClient client;
        QVERIFY(ConnectProtected(client));
        const quint16 nPort = DataChannel::passivePort(client.command(u"PASV"_s));
        for (int n = 0; n < 9; ++n) {
            const std::optional<QByteArray> stolen = client.readDataConnection(client.connectData(nPort), true, false);
            QVERIFY(!stolen || stolen->isEmpty());
        }
        QTRY_COMPARE(client.connectData(nPort), -1);
        QCOMPARE(client.command(u"NOOP"_s), u"200 OK"_s);
        QCOMPARE(client.command(u"RETR a.txt"_s), strOpeningData);
        QCOMPARE(client.readReply(), u"425 Can't open data connection."_s);
    }

    void sessionCheckCanBeTurnedOff()
    {
        QVERIFY(StartServer(true));
        Server().SetTlsSessionReuse(false);
        TlsTestClient client;
        QVERIFY(ConnectProtected(client));
        QStringList replies;
        QCOMPARE(Transfer(client, u"RETR a.txt"_s, false, replies), std::optional(QByteArray(1000, 'a')));
        QVERIFY(!client.lastDataResumed());
    }

    void garbageAfterAuthEndsOnlyThatConnection()
    {
        QVERIFY(StartServer(true));
        TlsTestClient victim;
        QVERIFY(ConnectProtected(victim));
        TlsTestClient garbage;
        QVERIFY(garbage.connect(Port()));
        QVERIFY(garbage.command(u"AUTH TLS"_s).startsWith(u"234"_s));
        QVERIFY(garbage.sendRaw(QByteArray("\x16\x03\x01\x00\x04junkUSER bob\r\n", 20)));
        QVERIFY(garbage.waitForClosed());
        QTRY_VERIFY(Session().AnyTraceContains(u"TLS 交握失敗："_s));
        QCOMPARE(victim.command(u"NOOP"_s), u"200 OK"_s);
        QVERIFY(Session().ServesNewClient());
    }

    void stalledHandshakeEndsAtIdleTimeout()
    {
        QVERIFY(StartServer(true));
        Server().SetTimeout(0); // idle for any whole second
        TlsTestClient client;
        QVERIFY(client.connect(Port()));
        QVERIFY(client.command(u"AUTH TLS"_s).startsWith(u"234"_s));
        QVERIFY(client.sendRaw(QByteArray("\x16\x03\x01\x02\x00\x01", 6))); // half a ClientHello
        QElapsedTimer waited;
        waited.start();
        QVERIFY(client.waitForClosed());
        QVERIFY(waited.elapsed() < TlsTestClient::TimeoutSeconds * 1000);
        QTRY_COMPARE(Server().GetLiveThreadCount(), 0);
    }

    void implicitTls()
    {
        const quint16 nImplicitPort = FreePort();
        QVERIFY(StartServer(true, 2, nImplicitPort));
        QCOMPARE(Server().GetImplicitTlsListeningPort(), int(nImplicitPort));
        TlsTestClient client;
        QVERIFY(client.connect(nImplicitPort, true));
        QVERIFY(client.isProtected());
        QVERIFY(Login(client));
        QCOMPARE(client.command(u"PBSZ 0"_s), u"200 PBSZ=0"_s);
        QCOMPARE(client.command(u"PROT P"_s), u"200 Protection level set to P."_s);
        QStringList replies;
        QCOMPARE(Transfer(client, u"RETR a.txt"_s, true, replies), std::optional(QByteArray(1000, 'a')));
        // The explicit port serves as before.
        QCOMPARE(PlainReplies({u"FEAT"_s}, false), QStringList{strPleaseLogin});
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
