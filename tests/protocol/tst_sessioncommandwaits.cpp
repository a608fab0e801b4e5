// Commands that keep the connection's events flowing while they wait: a
// transfer waiting for its data connection, and XCRC reading a large file.
// Meanwhile only ABOR and QUIT take effect; every other line waits its turn
// and runs after the waiting command, so commands never pile up inside each
// other, and a client that sends more than the server holds is ended.
#include "TransferSession.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString strListing = u"150 Opening ASCII mode data connection for directory list."_s;
const QString strAborted = u"226 ABOR command successful."_s;
// What "promptly" means for a stop: a checksum of the large file takes far
// longer than this.
constexpr int kPromptMs = 3000;

// Sparse, so it costs no disk, and long to read even on a fast machine.
constexpr qint64 kLargeFileSize = qint64(8) << 30;

enum class Stop { Lines, Kick, ServerStop };

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestSessionCommandWaits : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TransferSession> m_pSession;
    TransferSession& Session() { return *m_pSession; }

    // Bob waits in LIST for a data connection on the port that PASV
    // announced; 0 on failure.
    quint16 WaitInList(FtpTestClient& bob)
    {
        if (!Session().Login(bob))
            return 0;
        const quint16 port = DataChannel::passivePort(bob.command(u"PASV"_s));
        return port != 0 && bob.command(u"LIST"_s) == strListing ? port : 0;
    }

private slots:
    void init()
    {
        m_pSession = std::make_unique<TransferSession>();
        QVERIFY(Session().Start());
    }

    void cleanup() { m_pSession.reset(); }

    void linesDuringDataConnectionWait_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<bool>("connect"); // the client opens the data connection afterwards
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<bool>("closes");
        QTest::newRow("others run after the transfer")
            << QByteArray("NOOP\r\nSYST\r\n") << true
            << QStringList{u"226 Transfer complete"_s, u"200 OK"_s, u"215 UNIX emulated by Quillon FTP Server."_s}
            << false;
        QTest::newRow("ABOR ends the wait first")
            << QByteArray("NOOP\r\nABOR\r\n") << false
            << QStringList{u"426 Data connection closed."_s, strAborted, u"200 OK"_s} << false;
        QTest::newRow("QUIT ends the session first")
            << QByteArray("NOOP\r\nQUIT\r\n") << false << QStringList{u"221 Bye"_s} << true;
    }

    void linesDuringDataConnectionWait()
    {
        QFETCH(QByteArray, lines);
        QFETCH(bool, connect);
        QFETCH(QStringList, replies);
        QFETCH(bool, closes);
        FtpTestClient bob;
        const quint16 port = WaitInList(bob);
        QVERIFY(port != 0);
        QVERIFY(bob.sendRaw(lines));
        if (connect) {
            QCOMPARE(bob.readReply(1000), QString()); // nothing answered while LIST waits
            DataChannel data;
            QVERIFY(data.connectTo(port));
            QVERIFY(data.readAll().contains("a.txt"));
        }
        for (const QString& reply : replies)
            QCOMPARE(bob.readReply(), reply);
        if (closes)
            QVERIFY(bob.waitForClosed());
        else
            QCOMPARE(bob.command(u"NOOP"_s), u"200 OK"_s);
    }

    // More lines than the server holds, sent while LIST waits, end the
    // connection as an endless line does; none of them is run.
    void floodDuringDataConnectionWaitEndsConnection()
    {
        FtpTestClient bob;
        QVERIFY(WaitInList(bob) != 0);
        QVERIFY(bob.sendRaw(QByteArray("LIST\r\n").repeated(1000)));
        QCOMPARE(bob.readReply(), QString()); // closed without another reply
        QTRY_COMPARE(Session().Files().Session().Disconnects(), 1);
        const QStringList errors = Session().Files().Session().ConnectionTraces(3);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(u"緩衝區溢位，無效指令:"_s), qPrintable(errors.first()));
    }

    // The timeout is lowered to 0 once XCRC runs: computing is not idleness.
    void checksumOfLargeFileStopsPromptly_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<bool>("closes");
        QTest::newRow("ABOR, a line waiting before it")
            << Stop::Lines << QByteArray("NOOP\r\nABOR\r\n")
            << QStringList{u"426 Checksum aborted."_s, strAborted, u"200 OK"_s} << false;
        QTest::newRow("QUIT") << Stop::Lines << QByteArray("QUIT\r\n") << QStringList{u"221 Bye"_s} << true;
        QTest::newRow("SITE KICK") << Stop::Kick << QByteArray() << QStringList() << true;
        QTest::newRow("server stop") << Stop::ServerStop << QByteArray() << QStringList() << true;
    }

    void checksumOfLargeFileStopsPromptly()
    {
        QFETCH(Stop, stop);
        QFETCH(QByteArray, lines);
        QFETCH(QStringList, replies);
        QFETCH(bool, closes);
        QFile large(Session().Files().Path(u"home/large.bin"_s));
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(kLargeFileSize));
        large.close();
        FtpTestClient bob;
        QVERIFY(Session().Login(bob));
        QVERIFY(bob.sendLine(u"XCRC large.bin"_s));
        QCOMPARE(bob.readReply(1000), QString()); // computing
        Session().Server().SetTimeout(0);
        QCOMPARE(bob.readReply(2500), QString()); // still computing, not timed out
        Session().Server().SetTimeout(5);

        switch (stop) {
        case Stop::Lines:
            QVERIFY(bob.sendRaw(lines));
            break;
        case Stop::Kick: {
            Session().Files().Session().AddAccount(u"root"_s, u"pw"_s, {.bAdministrator = true});
            FtpTestClient root;
            QVERIFY(Session().Files().Session().ConnectAndLogin(root, u"root"_s, u"pw"_s));
            QCOMPARE(root.command(u"SITE KICK bob"_s), u"200 SITE command successful."_s);
            break;
        }
        case Stop::ServerStop:
            QVERIFY(Session().Server().Stop());
            QVERIFY(!Session().Files().Session().AnyTraceContains(u"無法正常結束執行緒"_s));
            break;
        }
        for (const QString& reply : replies)
            QCOMPARE(bob.readReply(kPromptMs), reply);
        if (closes)
            QVERIFY(bob.waitForClosed(kPromptMs));
        else
            QCOMPARE(bob.command(u"NOOP"_s), u"200 OK"_s);
    }
};

QTEST_GUILESS_MAIN(TestSessionCommandWaits)
#include "tst_sessioncommandwaits.moc"
