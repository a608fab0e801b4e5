// Downloads and uploads over real data connections in both modes, restart
// offsets, APPE, PORT and PASV, the speed limit, the transfer figures and the
// server's byte totals, against a server in this process.
#include "TransferSession.h"

#include "server/ServerMessages.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The 150 reply says nothing about the data connection yet: refusedPortLeavesNoDataAddress gets it
// too, and only then the 425.
const QString strOpening = u"150 Opening BINARY mode data connection for file transfer."_s;
const QString strComplete = u"226 Transfer complete"_s;
// 50 bytes, so REST 50 in the tables below lies exactly at the end of the file and REST 100 past
// it.
const QByteArray digits = QByteArray("0123456789").repeated(5);

// Who opens the data connection: with Passive the client connects to a port the server announced,
// with Active the server connects to a port the client listens on.
enum class Mode { Passive, Active };

// The same bytes for the same size.
QByteArray RandomBytes(qsizetype nSize)
{
    // The generator fills whole 32-bit words, so the size is rounded up to a multiple of 4 and cut
    // back afterwards. For 3145733 bytes, 786434 words (3145736 bytes) are filled and the last 3
    // bytes dropped. A size of 0 gives an empty array.
    QByteArray bytes((nSize + 3) / 4 * 4, Qt::Uninitialized);
    // The seed is fixed because the data functions and the tests build their copies separately:
    // download_data() computes what to expect, download() writes the file, and the two must match.
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    bytes.truncate(nSize);
    return bytes;
}

// Bytes of a reply as the server sent it: UTF-8 text and CR LF.
qint64 ReplyBytes(const QString& reply)
{
    // The size is taken after conversion to UTF-8, since a QString counts UTF-16 units. The 2 is
    // for the line end, which the client's strings lack: "226 Transfer complete" is 21 characters
    // and counts as 23 bytes.
    return reply.toUtf8().size() + 2;
}

} // namespace

// QTest::addColumn and QFETCH keep the value in a QVariant, which needs the type declared. The
// macro specializes a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Mode)

class TestTransfers : public QObject
{
    Q_OBJECT

private:
    // Set by init() and dropped by cleanup(), which Qt Test runs around each row of a data table.
    // Session() dereferences it unchecked and may be used only between the two.
    std::unique_ptr<TransferSession> m_pSession;
    TransferSession& Session() { return *m_pSession; }

    // Opens the data connection of the mode, sends the transfer command and
    // expects the 150 reply.
    bool BeginTransfer(FtpTestClient& client, DataChannel& data, Mode mode, const QString& strCommand)
    {
        // Both ways need the control connection first, since the port is agreed there by PASV or
        // PORT before the transfer command is sent.
        const bool bPrepared =
            mode == Mode::Passive ? Session().OpenPassive(client, data) : Session().PrepareActive(client, data);
        // The order of the operands matters. In active mode the server connects only once the
        // transfer command runs, so accept() comes after the 150 reply; in passive mode the
        // connection exists already and nothing is accepted. The first failure skips the rest.
        return bPrepared && client.command(strCommand) == strOpening && (mode == Mode::Passive || data.accept());
    }

    // Returns the bytes received, or a marker text in their place, so that the caller's single
    // comparison with the expected bytes also fails, and shows the stage, when the transfer did
    // not start or did not end with 226.
    QByteArray Download(FtpTestClient& client, Mode mode, const QString& strCommand)
    {
        DataChannel data;
        if (!BeginTransfer(client, data, mode, strCommand))
            return "<no transfer>";
        // The end of the data connection marks the end of the file, so the bytes are read to that
        // point before the final reply is taken from the control connection.
        const QByteArray received = data.readAll();
        return client.readReply() == strComplete ? received : "<no 226>";
    }

    // Reports any failure as false; a caller that wants the reason can print the client's last
    // reply, as upload() does.
    bool Upload(FtpTestClient& client, Mode mode, const QString& strCommand, const QByteArray& bytes)
    {
        DataChannel data;
        if (!BeginTransfer(client, data, mode, strCommand) || !data.sendAll(bytes))
            return false;
        // Closing is how the client says that the file is complete. Without it the server would go
        // on waiting for data and the 226 would not come.
        data.close();
        return client.readReply() == strComplete;
    }

private slots:
    void init()
    {
        // A new session per row lets the tests compare the counters with plain 0 and 1, whatever
        // ran before.
        m_pSession = std::make_unique<TransferSession>();
        QVERIFY(Session().Start());
        QVERIFY(Session().Files().MakeFile(u"home/digits.txt"_s, digits));
    }

    void cleanup()
    {
        // The result is kept and checked last because QVERIFY leaves the function when it fails,
        // and the session would then not be dropped here.
        const bool bEnded = Session().Files().Session().AllConnectionsEnd();
        m_pSession.reset();
        QVERIFY(bEnded);
    }

    void download_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray big = RandomBytes(3 * 1024 * 1024 + 5);
        QTest::newRow("passive") << Mode::Passive << QStringList() << u"digits.txt"_s << digits;
        QTest::newRow("active") << Mode::Active << QStringList() << u"digits.txt"_s << digits;
        // Skips the first 10 of 50 bytes, so 40 are expected.
        QTest::newRow("REST 10") << Mode::Passive << QStringList{u"REST 10"_s} << u"digits.txt"_s << digits.mid(10);
        QTest::newRow("active REST 10") << Mode::Active << QStringList{u"REST 10"_s} << u"digits.txt"_s << digits.mid(10);
        QTest::newRow("REST past the end sends all") << Mode::Passive << QStringList{u"REST 100"_s} << u"digits.txt"_s << digits;
        // An offset equal to the file size counts as out of range for a download: all 50 bytes
        // come, not an empty file. For an upload the same offset is valid, see "REST at the end"
        // in upload_data().
        QTest::newRow("REST at the end sends all") << Mode::Passive << QStringList{u"REST 50"_s} << u"digits.txt"_s << digits;
        // The negative offset is still accepted with a 350 reply, which download() checks for each
        // command of the row.
        QTest::newRow("negative REST counts as 0") << Mode::Passive << QStringList{u"REST -5"_s} << u"digits.txt"_s << digits;
        QTest::newRow("empty file") << Mode::Passive << QStringList() << u"empty.bin"_s << QByteArray();
        QTest::newRow("through a link to the file") << Mode::Passive << QStringList() << u"toDigits"_s << digits;
        QTest::newRow("through a link to its folder") << Mode::Passive << QStringList() << u"toHome/digits.txt"_s
                                                      << digits;
        QTest::newRow("large passive") << Mode::Passive << QStringList() << u"big.bin"_s << big;
        // An odd offset far into the file, which falls on no round block boundary; 2145732 of the
        // 3145733 bytes remain.
        QTest::newRow("large active, REST") << Mode::Active << QStringList{u"REST 1000001"_s} << u"big.bin"_s
                                            << big.mid(1000001);
    }

    void download()
    {
        QFETCH(Mode, mode);
        QFETCH(QStringList, commands);
        QFETCH(QString, file);
        QFETCH(QByteArray, expected);
        QVERIFY(Session().Files().MakeFile(u"home/big.bin"_s, RandomBytes(3 * 1024 * 1024 + 5)));
        QVERIFY(Session().Files().MakeFile(u"home/empty.bin"_s, QByteArray()));
        // The link's target is relative, so it resolves from the folder the link lies in, which is
        // home.
        QVERIFY(QFile::link(u"digits.txt"_s, Session().Files().Path(u"home/toDigits"_s)));
        // This link points to its own folder, so toHome/digits.txt reaches home/digits.txt through
        // a linked folder.
        QVERIFY(QFile::link(u"."_s, Session().Files().Path(u"home/toHome"_s)));
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        for (const QString& command : commands)
            QVERIFY(client.command(command).startsWith(u"350 "_s));
        QCOMPARE(Download(client, mode, u"RETR "_s + file), expected);
        // The counter is polled because it may change only after the client has its 226: the file
        // event is taken on this thread, and QTRY_COMPARE runs its event loop meanwhile.
        QTRY_COMPARE(Session().Counter(COUNTER_FILES_DOWNLOADED), 1);
        QCOMPARE(Session().Counter(COUNTER_FAILED_DOWNLOADS), 0);
        // The restart offset is used up with its data connection.
        QCOMPARE(Download(client, Mode::Passive, u"RETR digits.txt"_s), digits);
    }

    void upload_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray big = RandomBytes(3 * 1024 * 1024 + 7);
        QTest::newRow("STOR new, passive") << Mode::Passive << QString() << u"STOR new.txt"_s << QByteArray("hello")
                                           << QByteArray("hello");
        QTest::newRow("STOR replaces, active") << Mode::Active << QString() << u"STOR digits.txt"_s << QByteArray("hello")
                                               << QByteArray("hello");
        // The file is not cut at the offset or after the new bytes: "abc" replaces bytes 10 to 12,
        // the rest from 13 on stays, and the size remains 50.
        QTest::newRow("REST 10 STOR overwrites from 10") << Mode::Passive << u"REST 10"_s << u"STOR digits.txt"_s
                                                         << QByteArray("abc")
                                                         << digits.left(10) + "abc" + digits.mid(13);
        QTest::newRow("REST at the end") << Mode::Passive << u"REST 50"_s << u"STOR digits.txt"_s << QByteArray("z")
                                         << digits + "z";
        // The offset counts as 0, and a STOR from 0 replaces the file: 3 bytes are left, not 50
        // with a new beginning.
        QTest::newRow("negative REST empties the file") << Mode::Passive << u"REST -5"_s << u"STOR digits.txt"_s
                                                        << QByteArray("abc") << QByteArray("abc");
        QTest::newRow("APPE") << Mode::Passive << QString() << u"APPE digits.txt"_s << QByteArray("tail")
                              << digits + "tail";
        QTest::newRow("APPE new file") << Mode::Active << QString() << u"APPE new.txt"_s << QByteArray("first")
                                       << QByteArray("first");
        // digits.txt exists with 50 bytes, so an upload without any data must still empty it. The
        // active row below must create a file of size 0 instead.
        QTest::newRow("empty file, passive") << Mode::Passive << QString() << u"STOR digits.txt"_s << QByteArray()
                                             << QByteArray();
        QTest::newRow("empty file, active") << Mode::Active << QString() << u"STOR empty.txt"_s << QByteArray()
                                            << QByteArray();
        QTest::newRow("large upload") << Mode::Passive << QString() << u"STOR big.bin"_s << big << big;
    }

    void upload()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, rest);
        QFETCH(QString, command);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, expected);
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        // Rows without a restart offset hold a null string, which isEmpty() covers as well.
        if (!rest.isEmpty())
            QVERIFY(client.command(rest).startsWith(u"350 "_s));
        QVERIFY2(Upload(client, mode, command, sent), qPrintable(client.lastReply()));
        // The file name is whatever follows the first space of the command: "STOR big.bin" gives
        // big.bin.
        QCOMPARE(TestData::readAll(Session().Files().Path(u"home/"_s + command.section(u' ', 1))), expected);
        QTRY_COMPARE(Session().Counter(COUNTER_FILES_UPLOADED), 1);
    }

    void portCommand_data()
    {
        QTest::addColumn<bool>("allowForeign");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        const QString ok = u"200 Port command successful."_s;
        const QString refused = u"501 Syntax error: Invalid parameter."_s;
        // The last two numbers are the high and low byte of the port: 4 * 256 + 1 = 1025, just
        // above the privileged range. Nothing has to listen there, since no transfer follows.
        QTest::newRow("own address") << false << u"PORT 127,0,0,1,4,1"_s << ok;
        QTest::newRow("spaces around numbers") << false << u"PORT 127, 0 ,0,1 ,4,1"_s << ok;
        QTest::newRow("five numbers") << false << u"PORT 1,2,3,4,5"_s << refused;
        QTest::newRow("seven numbers") << false << u"PORT 127,0,0,1,4,1,1"_s << refused;
        QTest::newRow("another address") << false << u"PORT 127,0,0,2,4,1"_s << refused;
        // 0 * 256 + 21 is port 21, below 1024. As the last row shows, allowing foreign addresses
        // lifts this check together with the one on the address.
        QTest::newRow("privileged port") << false << u"PORT 127,0,0,1,0,21"_s << refused;
        QTest::newRow("another address, FXP allowed") << true << u"PORT 127,0,0,2,4,1"_s << ok;
        QTest::newRow("privileged port, FXP allowed") << true << u"PORT 127,0,0,1,0,21"_s << ok;
    }

    void portCommand()
    {
        QFETCH(bool, allowForeign);
        QFETCH(QString, line);
        QFETCH(QString, reply);
        Session().Server().SetAllowForeignAddress(allowForeign);
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        QCOMPARE(client.command(line), reply);
    }

    // A refused PORT forgets the address, so the transfer has none.
    void refusedPortLeavesNoDataAddress()
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel data;
        // The channel goes on listening to the end of the test. Had the server kept this first
        // address after the refused PORT, the RETR would find a listener and the 425 would not
        // come.
        const quint16 port = data.listen();
        QCOMPARE(client.command(DataChannel::portCommand(port)), u"200 Port command successful."_s);
        QCOMPARE(client.command(u"PORT 127,0,0,2,4,1"_s), u"501 Syntax error: Invalid parameter."_s);
        QCOMPARE(client.command(u"RETR digits.txt"_s), strOpening);
        QCOMPARE(client.readReply(), u"425 Can't open data connection."_s);
    }

    void passiveReply_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("announced");
        QTest::newRow("PASV, default address") << u"PASV"_s << u"default"_s << u"127,0,0,1"_s;
        QTest::newRow("P@SW, empty address") << u"P@SW"_s << QString() << u"127,0,0,1"_s;
        // The address is announced as configured, with commas for the dots. Only the reply is
        // examined; the test opens no connection to it.
        QTest::newRow("configured address") << u"PASV"_s << u"203.0.113.7"_s << u"203,0,113,7"_s;
    }

    void passiveReply()
    {
        QFETCH(QString, command);
        QFETCH(QString, address);
        QFETCH(QString, announced);
        // A range rather than one probed port: on a busy machine an outgoing
        // connection may take a single free port before the server binds it.
        constexpr int nFirstPort = 40000;
        constexpr int nLastPort = 40999;
        Session().Server().SetPassiveRange(nFirstPort, nLastPort);
        Session().Server().SetAddress(address);
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        const QString reply = client.command(command);
        // The pattern is anchored at both ends, so extra text in the reply fails too. The address
        // is escaped before it goes in, and the two groups catch the bytes of the port.
        const QRegularExpression shape(u"^227 Entering Passive Mode \\(%1,(\\d+),(\\d+)\\)$"_s.arg(
            QRegularExpression::escape(announced)));
        const QRegularExpressionMatch match = shape.match(reply);
        QVERIFY2(match.hasMatch(), qPrintable(reply));
        // High byte times 256 plus low byte: 156 and 64 give 40000, the first port of the range,
        // and 160 and 39 give 40999, the last.
        const int nPort = match.captured(1).toInt() * 256 + match.captured(2).toInt();
        QVERIFY2(nPort >= nFirstPort && nPort <= nLastPort, qPrintable(reply));
    }

    void speedLimit_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("download") << false;
        QTest::newRow("upload") << true;
    }

    // 1 MiB at 500 KB/s takes about two seconds. Counting each window's
    // bytes twice would take about four; no limit, a few milliseconds.
    void speedLimit()
    {
        QFETCH(bool, upload);
        // Both limits are set for either row. The account is changed before the login, so the
        // session starts with them.
        QVERIFY(Session().ChangeAccount([](CUser& user) {
            user.m_nMaxDownloadSpeed = 500;
            user.m_nMaxUploadSpeed = 500;
        }));
        const QByteArray file = RandomBytes(1024 * 1024);
        QVERIFY(Session().Files().MakeFile(u"home/mib.bin"_s, file));
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        QElapsedTimer elapsed;
        elapsed.start();
        if (upload)
            QVERIFY(Upload(client, Mode::Passive, u"STOR up.bin"_s, file));
        else
            QCOMPARE(Download(client, Mode::Passive, u"RETR mib.bin"_s), file);
        const qint64 nMs = elapsed.elapsed();
        // 1024 KB at 500 KB/s is about 2050 ms. The bounds leave room for a busy machine but
        // exclude both an unlimited transfer and one at half the speed, about 4100 ms.
        QVERIFY2(nMs > 1500 && nMs < 3200, qPrintable(u"%1 ms"_s.arg(nMs)));
    }

    // The last bytes of a download without a limit, a partial segment
    // behind whole ones, must leave with the end of the transfer, not when
    // a hold on partial segments (corking, Nagle's wait for an
    // acknowledgement) runs out, 200 ms or more.
    void downloadTailIsNotHeld()
    {
        // The extra 7 bytes make sure that the file does not end on a round boundary and leaves a
        // short tail.
        const QByteArray file = RandomBytes(1024 * 1024 + 7);
        QVERIFY(Session().Files().MakeFile(u"home/tail.bin"_s, file));
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        QList<qint64> times;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer elapsed;
            elapsed.start();
            QCOMPARE(Download(client, Mode::Passive, u"RETR tail.bin"_s), file);
            times.append(elapsed.elapsed());
        }
        std::sort(times.begin(), times.end());
        // The middle of five sorted times: up to two runs may be slow by chance, while a hold of
        // 200 ms in each run would push the median over 150.
        QVERIFY2(times[2] < 150, qPrintable(u"median %1 ms"_s.arg(times[2])));
    }

    // The figures the statistics timer reads on the main thread, while a
    // slow download runs on the connection's thread.
    void transferFigures()
    {
        // At 300 KB/s the file takes about 3.4 seconds, which leaves time to read the figures
        // while the download runs.
        QVERIFY(Session().ChangeAccount([](CUser& user) { user.m_nMaxDownloadSpeed = 300; }));
        QVERIFY(Session().Files().MakeFile(u"home/mib.bin"_s, RandomBytes(1024 * 1024)));
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        CConnectThread* pThread = Session().OnlyConnection();
        QVERIFY(pThread);
        // -1 stands for no running transfer; the test expects it before the download and again
        // after its end.
        QCOMPARE(pThread->GetTransferPercent(), -1);
        DataChannel data;
        QVERIFY(BeginTransfer(client, data, Mode::Passive, u"RETR mib.bin"_s));
        QByteArray received;
        // 400 of 1024 KB is about 39 percent, reached after some 1.3 seconds at this speed. The
        // lower bound of 30 below lets the server's figure differ a little from what has arrived
        // here.
        QVERIFY(QTest::qWaitFor([&] { return data.readAvailable(received) || received.size() > 400 * 1024; }));
        // Read once, because the figure moves on while the other thread sends; the check and its
        // message then show the same value.
        const int nPercent = pThread->GetTransferPercent();
        QVERIFY2(nPercent >= 30 && nPercent < 100, qPrintable(QString::number(nPercent)));
        QVERIFY(pThread->GetTransferSpeed() > 0); // more than a second has passed
        QCOMPARE(pThread->GetStatusText(), u"正在下載： "_s + Session().Files().Path(u"home/mib.bin"_s));
        // The reset comes well before the end of the file, so the transfer ends with 426 and not
        // 226.
        data.reset();
        QCOMPARE(client.readReply(), u"426 Connection closed. Transfer aborted."_s);
        // Polled, since the 426 may reach the client before the connection's thread has cleared
        // its figures.
        QTRY_COMPARE(pThread->GetTransferPercent(), -1);
        QTRY_COMPARE(pThread->GetStatusText(), u"Idle"_s);
    }

    // A client may send the next PASV with RETR: the data connection the
    // download used goes before the PASV runs, not after it with the new one.
    void pipelinedPasvAfterDownload()
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel first;
        QVERIFY(first.connectTo(DataChannel::passivePort(client.command(u"PASV"_s))));
        // Both lines go out in one piece, so the PASV can already be waiting at the server while
        // the download runs.
        QVERIFY(client.sendRaw("RETR digits.txt\r\nPASV\r\n"));
        QCOMPARE(client.readReply(), strOpening);
        QCOMPARE(first.readAll(), digits);
        QCOMPARE(client.readReply(), strComplete);
        DataChannel second;
        // The next reply must be the one to the PASV sent along with RETR. Connecting to its port
        // and downloading once more shows that the end of the first transfer did not take the new
        // data connection with it.
        QVERIFY(second.connectTo(DataChannel::passivePort(client.readReply())));
        QCOMPARE(client.command(u"RETR digits.txt"_s), strOpening);
        QCOMPARE(second.readAll(), digits);
        QCOMPARE(client.readReply(), strComplete);
    }

    // Every byte on both connections reaches the server's totals, though a
    // large transfer moves far more than one notification may carry.
    void byteTotals()
    {
        const QByteArray file = RandomBytes(3 * 1024 * 1024 + 1);
        QVERIFY(Session().Files().MakeFile(u"home/big.bin"_s, file));
        FtpTestClient client;
        // Connects without logging in, so that USER and PASS go through exchange() below and their
        // bytes are counted. The greeting, read by now, is the first reply to count.
        QVERIFY(Session().Files().Session().Connect(client));
        qint64 nSent = ReplyBytes(client.lastReply());
        qint64 nReceived = 0;
        // Counts a command and the one reply it waits for. A transfer has a second reply, the 226,
        // which is added by hand below along with the bytes of the file.
        const auto exchange = [&](const QString& line) {
            nReceived += ReplyBytes(line);
            const QString reply = client.command(line);
            nSent += ReplyBytes(reply);
            return reply;
        };
        exchange(u"USER bob"_s);
        exchange(u"PASS pw"_s);
        DataChannel download;
        QVERIFY(download.connectTo(DataChannel::passivePort(exchange(u"PASV"_s))));
        QCOMPARE(exchange(u"RETR big.bin"_s), strOpening);
        QCOMPARE(download.readAll(), file);
        QCOMPARE(client.readReply(), strComplete);
        // The file counts as sent for the download and as received for the upload; replies count
        // as sent in both cases.
        nSent += ReplyBytes(strComplete) + file.size();
        DataChannel upload;
        QVERIFY(upload.connectTo(DataChannel::passivePort(exchange(u"PASV"_s))));
        QCOMPARE(exchange(u"STOR copy.bin"_s), strOpening);
        QVERIFY(upload.sendAll(file));
        upload.close();
        QCOMPARE(client.readReply(), strComplete);
        nSent += ReplyBytes(strComplete);
        nReceived += file.size();
        // The totals cover control and data connections together and must match exactly, so a
        // report lost or counted twice shows. They are polled because the last reports may still
        // be under way.
        QTRY_COMPARE(Session().Server().GetTotalSent(), quint64(nSent));
        QTRY_COMPARE(Session().Server().GetTotalReceived(), quint64(nReceived));
    }

    // A stop saves the figures it reads. A connection that ends on its own
    // leaves the server's list before it hands in its last reports (here the
    // two file events, held back while the thread was busy); a stop that
    // comes in between must still count them before it returns.
    void stopCountsReportsOfEndingConnections()
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        CConnectThread* pThread = Session().OnlyConnection();
        QVERIFY(pThread);
        // The id is taken while the connection is alive. After QUIT the thread may end, so the
        // loop below looks it up by number and no longer uses pThread.
        const unsigned nThreadId = pThread->GetThreadId();
        QCOMPARE(Download(client, Mode::Passive, u"RETR digits.txt"_s), digits);
        QVERIFY(Upload(client, Mode::Passive, u"STOR copy.txt"_s, digits));
        client.command(u"QUIT"_s);
        // Without this thread's event loop: the ending thread now waits for
        // the main thread to take its reports.
        QDeadlineTimer deadline(FtpTestClient::DefaultTimeoutMs);
        // Sleeps instead of calling QTest::qWait, which would process events and take the reports
        // before Stop() runs, so the case under test would not arise. The deadline keeps a
        // connection that does not end from hanging the test.
        while (Session().Server().FindThread(nThreadId) && !deadline.hasExpired())
            QThread::msleep(1);
        QVERIFY(!Session().Server().FindThread(nThreadId));
        QVERIFY(Session().Server().Stop());
        // Compared once, without polling: QTRY_COMPARE would run the event loop and could hide
        // reports that Stop() left uncounted.
        QCOMPARE(Session().Counter(COUNTER_FILES_DOWNLOADED), 1);
        QCOMPARE(Session().Counter(COUNTER_FILES_UPLOADED), 1);
    }
};

// Supplies a main() with a QCoreApplication, which gives this thread the event loop the polling
// checks need, without a display. The moc file is included here because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestTransfers)
#include "tst_transfers.moc"
