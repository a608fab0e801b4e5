// Every failure of a transfer with its reply and file event: no data
// connection, refused connections, files that cannot be opened (gone, or a
// pipe in their place), clients that abort or vanish, a full disk, the disk
// quota, a stranger on the passive port, a busy passive range, and a server
// stop during a transfer.
#include "TransferSession.h"

#include "server/ServerMessages.h"
#include "support/FileSizeLimit.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Sent before the data connection is known to work, so even a transfer that fails with 425 starts
// with this reply.
const QString strOpening = u"150 Opening BINARY mode data connection for file transfer."_s;
const QString strComplete = u"226 Transfer complete"_s;
// The reply when a download's file cannot be opened, or when the client drops the data connection.
const QString strAborted = u"426 Connection closed. Transfer aborted."_s;
const QString strQuota = u"452 Disk quota exceeded. Transfer aborted."_s;
// Answers an upload whose file cannot be opened or written.
const QString strCannotAccess = u"450 Can't access file."_s;

// More than the loopback connection's buffers hold (up to 32 MiB received
// and 4 MiB sent here), so a client that stops reading stops the download.
constexpr qsizetype kLargeFileSize = 64 * 1024 * 1024;

} // namespace

class TestTransferFailures : public QObject
{
    Q_OBJECT

private:
    // A new session for each test, so settings, counters and files changed by one test do not
    // reach the next.
    std::unique_ptr<TransferSession> m_pSession;
    TransferSession& Session() { return *m_pSession; }
    // The path on disk of a file that the client names relative to its login folder.
    QString HomePath(const QString& strName) { return Session().Files().Path(u"home/"_s + strName); }

    // The next reply is the one to `line`: nothing else came in between.
    static bool NothingPending(FtpTestClient& client) { return client.command(u"NOOP"_s) == u"200 OK"_s; }

    // The file has to be larger than what the buffers take; otherwise the server could finish
    // sending before the client aborts or leaves.
    bool MakeLargeFile() { return Session().Files().MakeFile(u"home/large.bin"_s, QByteArray(kLargeFileSize, 'L')); }

    // Sets the limit and the space already used together, so a test can start at a chosen distance
    // from the quota.
    bool SetQuota(qint64 nMax, qint64 nUsed)
    {
        return Session().ChangeAccount([=](CUser& user) {
            user.m_nDiskSpaceMax = nMax;
            user.m_nDiskSpaceUsed = nUsed;
        });
    }

private slots:
    void init()
    {
        m_pSession = std::make_unique<TransferSession>();
        QVERIFY(Session().Start());
        // The small download used by many tests; its content is compared where the data arrives.
        QVERIFY(Session().Files().MakeFile(u"home/digits.txt"_s, "0123456789"));
        // Exists on purpose: the download of it must be refused for the missing right, not for a
        // missing file.
        QVERIFY(Session().Files().MakeFile(u"media/drop/dropped.txt"_s, "d"));
    }

    void cleanup()
    {
        // Asked first and checked last. A failing QVERIFY returns at once, and the session must be
        // gone by then in either case.
        const bool bEnded = Session().Files().Session().AllConnectionsEnd();
        m_pSession.reset();
        QVERIFY(bEnded);
    }

    // The replies are listed in the order they must arrive. Two of them mean that the server opens
    // the transfer first and then finds no data connection; the other commands are refused with a
    // single reply.
    void withoutTransfer_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("replies");
        QTest::newRow("RETR without PORT or PASV") << u"RETR digits.txt"_s
                                                   << QStringList{strOpening, u"425 Can't open data connection."_s};
        QTest::newRow("STOR without PORT or PASV") << u"STOR new.txt"_s
                                                   << QStringList{strOpening, u"425 Can't open data connection."_s};
        QTest::newRow("RETR of a missing file") << u"RETR nothing.txt"_s << QStringList{u"550 File not found."_s};
        QTest::newRow("RETR without the right") << u"RETR /drop/dropped.txt"_s
                                                << QStringList{u"550 Permission denied."_s};
        QTest::newRow("STOR without the right") << u"STOR /music/new.mp3"_s
                                                << QStringList{u"550 Permission denied."_s};
        QTest::newRow("STOR into a missing folder") << u"STOR /nowhere/new.txt"_s
                                                    << QStringList{u"550 Filename invalid."_s};
        QTest::newRow("APPE into a missing folder") << u"APPE /nowhere/new.txt"_s
                                                    << QStringList{u"550 Filename invalid."_s};
        QTest::newRow("ABOR without a data connection") << u"ABOR"_s
                                                        << QStringList{u"226 ABOR command successful."_s};
    }

    void withoutTransfer()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, replies);
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        QVERIFY(client.sendLine(line));
        // Read one by one, so a missing or changed reply fails at its own place.
        for (const QString& reply : replies)
            QCOMPARE(client.readReply(), reply);
        QVERIFY(NothingPending(client));
        // Matters for the STOR without PORT or PASV: the upload was announced with 150, but no
        // file may be left behind.
        QVERIFY(!QFileInfo::exists(HomePath(u"new.txt"_s)));
    }

    void activeConnectRefused()
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel closedPort;
        // The channel listens while its address is sent to the server, so the command itself is
        // accepted. Closing it afterwards makes the later connect fail.
        QVERIFY(Session().PrepareActive(client, closedPort));
        closedPort.close(); // nobody listens there any more
        QCOMPARE(client.command(u"RETR digits.txt"_s), strOpening);
        QCOMPARE(client.readReply(), u"425 Can't open data connection."_s);
        QVERIFY(NothingPending(client));
        // Without a data connection the download does not count as failed.
        QCOMPARE(Session().Counter(COUNTER_FAILED_DOWNLOADS), 0);
    }

    // The file goes away while RETR waits for the client to connect, or a
    // pipe takes its place: opening a pipe that nobody writes to would hold
    // the session's thread.
    void downloadFileCannotBeOpened_data()
    {
        QTest::addColumn<bool>("pipeInItsPlace");
        QTest::newRow("the file goes away") << false;
        QTest::newRow("a pipe in its place") << true;
    }

    void downloadFileCannotBeOpened()
    {
        QFETCH(bool, pipeInItsPlace);
        QVERIFY(Session().Files().MakeFile(u"home/gone.txt"_s, "soon gone"));
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        const quint16 port = DataChannel::passivePort(client.command(u"PASV"_s));
        QCOMPARE(client.command(u"RETR gone.txt"_s), strOpening);
        QVERIFY(QFile::remove(HomePath(u"gone.txt"_s)));
        if (pipeInItsPlace)
            QCOMPARE(mkfifo(QFile::encodeName(HomePath(u"gone.txt"_s)).constData(), 0600), 0);
        DataChannel data;
        QVERIFY(data.connectTo(port));
        QCOMPARE(client.readReply(), strAborted);
        QVERIFY(NothingPending(client));
        QCOMPARE(Session().Counter(COUNTER_FAILED_DOWNLOADS), 0);
    }

    // A folder cannot be written as a file; nor can a file another upload
    // is writing.
    void uploadFileCannotBeOpened()
    {
        // The first client keeps its upload open by leaving the data connection up, so busy.txt
        // stays in use while the second client tries.
        FtpTestClient first;
        QVERIFY(Session().Login(first));
        DataChannel firstData;
        QVERIFY(Session().OpenPassive(first, firstData));
        QCOMPARE(first.command(u"STOR busy.txt"_s), strOpening);
        QVERIFY(firstData.sendAll("first"));
        FtpTestClient second;
        QVERIFY(Session().Login(second));
        for (const QString& line : {u"STOR busy.txt"_s, u"STOR pub"_s}) {
            // A data connection serves one transfer, so each line needs a new one.
            DataChannel data;
            QVERIFY(Session().OpenPassive(second, data));
            QCOMPARE(second.command(line), strOpening);
            QCOMPARE(second.readReply(), strCannotAccess);
        }
        // Both refused uploads count as failed. The check polls, as the counter may change a
        // little after the reply.
        QTRY_COMPARE(Session().Counter(COUNTER_FAILED_UPLOADS), 2);
        firstData.close();
        QCOMPARE(first.readReply(), strComplete);
        // The refused upload of the same name has neither emptied nor changed the file.
        QCOMPARE(TestData::readAll(HomePath(u"busy.txt"_s)), QByteArray("first"));
    }

    // The data connection is dropped without a file event; the command that
    // started the transfer gets no further reply.
    void abortDuringDownload()
    {
        QVERIFY(MakeLargeFile());
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel data;
        QVERIFY(Session().OpenPassive(client, data));
        QCOMPARE(client.command(u"RETR large.bin"_s), strOpening);
        // 64 MiB is more than the 36 MiB that the buffers take, so after this pause the server is
        // in the middle of the file and held up by the client.
        QTest::qWait(200); // the loopback buffers fill up; nobody reads them
        // ABOR gives two replies: 426 for the closed data connection, then 226 for the command
        // itself.
        QCOMPARE(client.command(u"ABOR"_s), u"426 Data connection closed."_s);
        QCOMPARE(client.readReply(), u"226 ABOR command successful."_s);
        // Reads what the buffers still held until the connection ends. It must be less than the
        // whole file, or the abort came too late to test anything.
        const QByteArray received = data.readAll();
        QVERIFY(data.closed());
        QVERIFY(received.size() < kLargeFileSize);
        QVERIFY(NothingPending(client));
        // An aborted download counts neither as done nor as failed.
        QCOMPARE(Session().Counter(COUNTER_FILES_DOWNLOADED), 0);
        QCOMPARE(Session().Counter(COUNTER_FAILED_DOWNLOADS), 0);
    }

    // The ABOR is read and run while RETR still waits for the client to
    // connect; the wait then ends at once.
    void abortWhileWaitingForConnection()
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        // The test never connects to this port; a value other than 0 shows that PASV gave one.
        QVERIFY(DataChannel::passivePort(client.command(u"PASV"_s)) != 0);
        QCOMPARE(client.command(u"RETR digits.txt"_s), strOpening);
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(client.command(u"ABOR"_s), u"426 Data connection closed."_s);
        QCOMPARE(client.readReply(), u"226 ABOR command successful."_s);
        QVERIFY(NothingPending(client));
        // Far more than the abort needs, but a limit that a server sitting out a long wait for the
        // client would miss.
        QVERIFY(elapsed.elapsed() < 5000);
    }

    void clientLeavesDownload_data()
    {
        // Both ways to leave must look the same to the control connection.
        QTest::addColumn<bool>("reset");
        QTest::newRow("close") << false;
        QTest::newRow("reset") << true;
    }

    void clientLeavesDownload()
    {
        QFETCH(bool, reset);
        QVERIFY(MakeLargeFile());
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel data;
        QVERIFY(Session().OpenPassive(client, data));
        QCOMPARE(client.command(u"RETR large.bin"_s), strOpening);
        QByteArray received;
        const qsizetype nPart = 1024 * 1024;
        // Takes in about 1 MiB first, so the client leaves a transfer that is really running and
        // has most of its 64 MiB ahead.
        QVERIFY(QTest::qWaitFor([&] { return data.readAvailable(received, nPart) || received.size() >= nPart; }));
        reset ? data.reset() : data.close();
        QCOMPARE(client.readReply(), strAborted);
        QVERIFY(NothingPending(client));
        // Unlike after an ABOR, a client that vanishes makes this a failed download.
        QTRY_COMPARE(Session().Counter(COUNTER_FAILED_DOWNLOADS), 1);
        QCOMPARE(Session().Counter(COUNTER_FILES_DOWNLOADED), 0);
    }

    void clientResetsUpload_data()
    {
        QTest::addColumn<bool>("deleteIncomplete");
        QTest::newRow("keep the part") << false;
        QTest::newRow("delete the part") << true;
    }

    // An orderly close ends an upload as complete; a reset does not.
    void clientResetsUpload()
    {
        QFETCH(bool, deleteIncomplete);
        // Set before the upload starts; the last check of the test expects the file to be there
        // exactly when this is false.
        Session().Server().SetDeleteIncompleteUploads(deleteIncomplete);
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel data;
        QVERIFY(Session().OpenPassive(client, data));
        QCOMPARE(client.command(u"STOR part.bin"_s), strOpening);
        QVERIFY(data.sendAll(QByteArray(100000, 'p')));
        // Waits until the bytes are on disk, since a reset may discard data still under way. The
        // file is then known to exist before its fate is decided.
        QTRY_VERIFY(QFileInfo(HomePath(u"part.bin"_s)).size() == 100000);
        data.reset();
        QCOMPARE(client.readReply(), strAborted);
        QTRY_COMPARE(Session().Counter(COUNTER_FAILED_UPLOADS), 1);
        QCOMPARE(Session().Counter(COUNTER_FILES_UPLOADED), 0);
        QCOMPARE(QFileInfo::exists(HomePath(u"part.bin"_s)), !deleteIncomplete);
    }

    // A write that fails (here: the file size limit, as a full disk would)
    // fails the upload and keeps what was written, whatever
    // DeleteIncompleteUploads says.
    void diskFullDuringUpload()
    {
        // Switched on to show that this failure is answered as a write error, although incomplete
        // uploads are to be deleted.
        Session().Server().SetDeleteIncompleteUploads(true);
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel data;
        QVERIFY(Session().OpenPassive(client, data));
        {
            // The block ends the limit once the reply has come, so that it does not affect the
            // rest of the test.
            const ScopedFileSizeLimit limit(64 * 1024);
            QCOMPARE(client.command(u"STOR full.bin"_s), strOpening);
            // Eight times the limit, so the write must fail before the upload is complete. The
            // client then closes in good order, and the server still may not report success.
            QVERIFY(data.sendAll(QByteArray(512 * 1024, 'f')));
            data.close();
            QCOMPARE(client.readReply(), strCannotAccess);
        }
        QVERIFY(NothingPending(client));
        QTRY_COMPARE(Session().Counter(COUNTER_FAILED_UPLOADS), 1);
        QCOMPARE(Session().Counter(COUNTER_FILES_UPLOADED), 0);
        // No more than the limit can have reached the file.
        QVERIFY(QFileInfo(HomePath(u"full.bin"_s)).size() <= 64 * 1024);
    }

    // Reaching the quota already counts as exceeding it: 900 used and 99 sent gives 999 and
    // succeeds, 900 and 100 gives 1000 and fails.
    void quota_data()
    {
        QTest::addColumn<qint64>("used");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("allowOverflow");
        QTest::addColumn<bool>("deleteIncomplete");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<qint64>("usedAfter");
        QTest::addColumn<qint64>("fileSize"); // -1: no file
        QTest::newRow("below the quota") << qint64(900) << 99 << false << false << strComplete << qint64(999) << qint64(99);
        // The data that reaches the quota is not written, so the file stays empty, yet the used
        // space is recorded as the full 1000.
        QTest::newRow("reaching the quota") << qint64(900) << 100 << false << false << strQuota << qint64(1000) << qint64(0);
        QTest::newRow("reaching it, deleted") << qint64(900) << 100 << false << true << strQuota << qint64(1000) << qint64(-1);
        // 900 and 500 would be 1400; the file is kept whole, but the recorded use stops at 1000.
        QTest::newRow("overflow allowed") << qint64(900) << 500 << true << false << strComplete << qint64(1000) << qint64(500);
        // With nothing left at the start, no file is created at all. The next row shows that
        // allowing overflow does not change this.
        QTest::newRow("used up at the start") << qint64(1000) << 10 << false << false << strQuota << qint64(1000) << qint64(-1);
        QTest::newRow("used up, overflow allowed") << qint64(1000) << 10 << true << false << strQuota << qint64(1000)
                                                   << qint64(-1);
    }

    // A quota of 1000 bytes; the store never records more than the quota.
    void quota()
    {
        QFETCH(qint64, used);
        QFETCH(int, size);
        QFETCH(bool, allowOverflow);
        QFETCH(bool, deleteIncomplete);
        QFETCH(QString, reply);
        QFETCH(qint64, usedAfter);
        QFETCH(qint64, fileSize);
        Session().Server().SetAllowQuotaOverflow(allowOverflow);
        Session().Server().SetDeleteIncompleteUploads(deleteIncomplete);
        QVERIFY(SetQuota(1000, used));
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel data;
        QVERIFY(Session().OpenPassive(client, data));
        QCOMPARE(client.command(u"STOR quota.bin"_s), strOpening);
        // The server may close the data connection before everything is sent when the quota is
        // exceeded, so a failed send is accepted in those rows and in no others.
        QVERIFY(data.sendAll(QByteArray(size, 'q')) || reply == strQuota);
        data.close();
        QCOMPARE(client.readReply(), reply);
        QVERIFY(NothingPending(client)); // the data connection is gone by now
        // Polled, because the account's used space may be updated after the reply was sent.
        QTRY_COMPARE(Session().UsedSpace(), usedAfter);
        const QFileInfo file(HomePath(u"quota.bin"_s));
        // Tells a missing file, -1, from an empty one, 0, which is the difference between the two
        // rows that reach the quota.
        QCOMPARE(file.exists() ? file.size() : -1, fileSize);
    }

    void strangerOnPassivePort_data()
    {
        QTest::addColumn<bool>("allowForeign");
        QTest::newRow("refused") << false;
        QTest::newRow("FXP allowed") << true;
    }

    // Another address connecting first does not get the file, and the
    // transfer goes on waiting for the client.
    void strangerOnPassivePort()
    {
        QFETCH(bool, allowForeign);
        Session().Server().SetAllowForeignAddress(allowForeign);
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        // The client asks for the port but does not connect, so that the stranger comes first.
        const quint16 port = DataChannel::passivePort(client.command(u"PASV"_s));
        QVERIFY(port != 0);
        QCOMPARE(client.command(u"RETR digits.txt"_s), strOpening);
        DataChannel stranger;
        QVERIFY(stranger.connectTo(port, "127.0.0.2"));
        const QByteArray stolen = stranger.readAll();
        QVERIFY(stranger.closed());
        if (allowForeign) {
            QCOMPARE(stolen, QByteArray("0123456789"));
            QCOMPARE(client.readReply(), strComplete);
            // With foreign addresses allowed, the stranger's connection was the transfer's one
            // data connection, and nothing is left for the client to fetch.
            return;
        }
        // The refused connection is closed without a single byte of the file.
        QCOMPARE(stolen, QByteArray());
        DataChannel data;
        // The same port must still accept, which shows that refusing the stranger did not end the
        // listening.
        QVERIFY(data.connectTo(port));
        QCOMPARE(data.readAll(), QByteArray("0123456789"));
        QCOMPARE(client.readReply(), strComplete);
        // One download is counted; the stranger's attempt adds nothing.
        QTRY_COMPARE(Session().Counter(COUNTER_FILES_DOWNLOADED), 1);
    }

    // Every port of the range stays taken: the sweep goes on for its 10 s.
    void passiveRangeBusy()
    {
        DataChannel holder;
        const quint16 port = holder.listen();
        QVERIFY(port != 0);
        // A range of one port, which `holder` occupies for the whole test, so no attempt can
        // succeed.
        Session().Server().SetPassiveRange(port, port);
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(client.sendLine(u"PASV"_s));
        // The time allowed is longer than the 10 s of the sweep, or the test would give up before
        // the server does.
        QCOMPARE(client.readReply(15000), u"421 Failed to create socket."_s);
        // The lower bound leaves 100 ms for timer inaccuracy. The upper one catches a sweep that
        // runs on well past its time.
        QVERIFY2(elapsed.elapsed() >= 9900 && elapsed.elapsed() < 12000, qPrintable(QString::number(elapsed.elapsed())));
        // The control connection outlives the 421, and a transfer then behaves as if no PASV had
        // been sent.
        QCOMPARE(client.command(u"RETR digits.txt"_s), strOpening);
        QCOMPARE(client.readReply(), u"425 Can't open data connection."_s);
    }

    // A stop ends a slow transfer's send loop at once instead of waiting
    // for the file's end.
    void stopDuringLimitedDownload()
    {
        // Set before the login. The speed limit has to be low enough that the file is far from
        // sent when the server stops.
        QVERIFY(Session().ChangeAccount([](CUser& user) { user.m_nMaxDownloadSpeed = 10; }));
        QVERIFY(Session().Files().MakeFile(u"home/slow.bin"_s, QByteArray(1024 * 1024, 's')));
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel data;
        QVERIFY(Session().OpenPassive(client, data));
        QCOMPARE(client.command(u"RETR slow.bin"_s), strOpening);
        // Lets the send loop get going, so that the stop meets a running transfer and not one
        // still being set up.
        QTest::qWait(300);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(Session().Server().Stop());
        QVERIFY(elapsed.elapsed() < 2000);
        // Polled until the server's last thread has ended, not just until Stop() has returned.
        QTRY_COMPARE(Session().Server().GetLiveThreadCount(), 0);
        // Less than the whole file shows that the stop cut the transfer short; the connection must
        // be closed as well, not left hanging.
        QVERIFY(data.readAll().size() < 1024 * 1024);
        QVERIFY(data.closed());
    }
};

QTEST_GUILESS_MAIN(TestTransferFailures)
#include "tst_transferfailures.moc"
