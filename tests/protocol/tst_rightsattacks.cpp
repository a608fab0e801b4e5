// Attacks on the fences between an account's folders, each against a server
// in this process over real sockets: carrying the server's own files out of
// their protection by renaming the folder that holds them or reaching them
// through a link, renaming a file into a folder that refuses uploads,
// borrowing a folder's rights through a name in another letter case, and
// overrunning the disk quota with a restart offset past the end of a file,
// the refund of a sparse file or a second session, and putting a link in
// the place of a file that a download has checked. A test fails when its
// attack works.
#include "TransferSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Command lines and the replies they must get, in order.
using Exchanges = QList<std::pair<QString, QString>>;

const QString strDenied = u"550 Permission denied."_s;
const QString strTransferOpening = u"150 Opening BINARY mode data connection for file transfer."_s;
const QString strComplete = u"226 Transfer complete"_s;
const QString strOffsetRefused = u"554 Restart offset beyond end of file."_s;
constexpr qint64 kQuota = 1024 * 1024;

} // namespace

class TestRightsAttacks : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TransferSession> m_pSession;

    TransferSession& Session() { return *m_pSession; }
    FileSystemHarness& Files() { return Session().Files(); }
    bool Exists(const QString& strRelative) { return QFileInfo::exists(Files().Path(strRelative)); }

    // bob's folders become these.
    bool SetFolders(const QList<CDirectory>& folders)
    {
        return Session().ChangeAccount([&folders](CUser& user) { user.m_DirectoryArray = folders; });
    }

    // Logs in, makes a passive connection ready (so that a transfer that
    // should be refused would have one) and runs the exchanges; nothing may
    // arrive on the data connection.
    void Converse(const Exchanges& exchanges)
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel data;
        QVERIFY(Session().OpenPassive(client, data));
        for (const auto& [line, reply] : exchanges)
            QCOMPARE(client.command(line), reply);
        QByteArray leaked;
        (void)data.readAvailable(leaked);
        QCOMPARE(leaked, QByteArray());
    }

private slots:
    void init()
    {
        m_pSession = std::make_unique<TransferSession>();
        QVERIFY(Session().Start());
    }

    void cleanup()
    {
        const bool bEnded = Files().Session().AllConnectionsEnd();
        m_pSession.reset();
        QVERIFY(bEnded);
    }

    // The data folder lies inside the shared tree: home/srvdata. Beside it
    // lie links to it, to its accounts file and to an event file that does
    // not exist yet (writing through that link would make it).
    void dataFolderKeepsItsGuard_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<Exchanges>("exchanges");
        const auto row = [](const char* name, const QString& home, const Exchanges& exchanges) {
            QTest::newRow(name) << home << exchanges;
        };
        const QString share = u"home"_s;
        row("rename the data folder", share, {{u"RNFR /srvdata"_s, strDenied}});
        row("rename the folder above it", share, {{u"RNFR ."_s, strDenied}});
        row("rename the folder above it through ..", share, {{u"RNFR /srvdata/.."_s, strDenied}});
        row("remove the data folder", share, {{u"RMD /srvdata"_s, strDenied}});
        row("rename a link to the data folder", share, {{u"RNFR /link"_s, strDenied}});
        row("read through a link to the data folder", share, {{u"RETR /link/users.xml"_s, strDenied}});
        row("read through a link to the accounts", share, {{u"RETR /hashes"_s, strDenied}});
        row("delete a link to the accounts", share, {{u"DELE /hashes"_s, strDenied}});
        row("write through a link to a missing event file", share, {{u"STOR /planted"_s, strDenied}});
        row("read a transfer record", share, {{u"RETR /srvdata/reports/day.log"_s, strDenied}});
        row("read a transfer record through a link", share, {{u"RETR /link/reports/day.log"_s, strDenied}});
        row("folders inside the data folder stay the account's", share,
            {{u"MKD /srvdata/mine"_s, u"257 Directory created successfully."_s},
             {u"RNFR /srvdata/mine"_s, u"350 Directory exists, ready for destination name."_s},
             {u"RNTO /srvdata/ours"_s, u"250 Directory \"/srvdata/mine\" renamed successfully."_s},
             {u"RMD /srvdata/ours"_s, u"250 Directory deleted successfully."_s}});
        const QString data = u"home/srvdata"_s;
        row("rename a home that is the data folder", data, {{u"RNFR ."_s, strDenied}});
        row("remove a home that is the data folder", data, {{u"RMD ."_s, strDenied}});
        row("read a transfer record from a home that is the data folder", data,
            {{u"RETR reports/day.log"_s, strDenied}});
    }

    void dataFolderKeepsItsGuard()
    {
        QFETCH(QString, home);
        QFETCH(Exchanges, exchanges);
        const QString strDataFolder = Files().Path(u"home/srvdata"_s);
        QVERIFY(QDir().mkpath(strDataFolder + u"/reports"_s));
        QVERIFY(TestData::writeAll(strDataFolder + u"/reports/day.log"_s, "a transfer record\n"));
        SetAppDirectoryOverride(strDataFolder);
        QVERIFY(SetFolders({Files().Folder(home, QString(), u"ldurxc"_s)})); // writes users.xml there
        const QString strUsersFile = strDataFolder + u"/users.xml"_s;
        const QByteArray accounts = TestData::readAll(strUsersFile);
        QVERIFY(accounts.size() > 0);
        QVERIFY(QFile::link(strDataFolder, Files().Path(u"home/link"_s)));
        QVERIFY(QFile::link(strUsersFile, Files().Path(u"home/hashes"_s)));
        QVERIFY(QFile::link(strDataFolder + u"/events.xml"_s, Files().Path(u"home/planted"_s)));

        Converse(exchanges);
        QCOMPARE(TestData::readAll(strUsersFile), accounts);
        QVERIFY(!Exists(u"home/srvdata/events.xml"_s));
        for (const QString& link : {u"home/link"_s, u"home/hashes"_s, u"home/planted"_s})
            QVERIFY2(QFileInfo(Files().Path(link)).isSymLink(), qPrintable(link));
    }

    // RETR checks the file, then waits for the client's data connection; in
    // the meantime a link to the data folder's accounts takes the place of
    // the file or of its folder. The file that was checked has gone, and
    // the accounts must not be sent in its place.
    void downloadSwappedForALinkWhileWaiting_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("swapped");
        QTest::addColumn<QString>("target");
        QTest::newRow("the file for a link to the accounts") << u"plain.txt"_s << u"plain.txt"_s << u"users.xml"_s;
        QTest::newRow("its folder for a link to the data folder") << u"box/users.xml"_s << u"box"_s << QString();
    }

    void downloadSwappedForALinkWhileWaiting()
    {
        QFETCH(QString, file);
        QFETCH(QString, swapped);
        QFETCH(QString, target);
        const QString strDataFolder = Files().Path(u"data"_s);
        QVERIFY(QDir().mkpath(strDataFolder) && QDir().mkpath(Files().Path(u"home/box"_s)));
        SetAppDirectoryOverride(strDataFolder);
        QVERIFY(SetFolders({Files().Folder(u"home"_s, QString(), u"ldurxc"_s)})); // writes users.xml there
        QVERIFY(TestData::readAll(strDataFolder + u"/users.xml"_s).size() > 0);
        QVERIFY(Files().MakeFile(u"home/"_s + file, "checked"));

        FtpTestClient client;
        QVERIFY(Session().Login(client));
        const quint16 port = DataChannel::passivePort(client.command(u"PASV"_s));
        QCOMPARE(client.command(u"RETR "_s + file), strTransferOpening);
        const QString strSwapped = Files().Path(u"home/"_s + swapped);
        QVERIFY(QFile::rename(strSwapped, strSwapped + u".old"_s));
        QVERIFY(QFile::link(target.isEmpty() ? strDataFolder : strDataFolder + u'/' + target, strSwapped));
        DataChannel data;
        QVERIFY(data.connectTo(port));
        QCOMPARE(client.readReply(), u"426 Connection closed. Transfer aborted."_s);
        QByteArray leaked;
        (void)data.readAvailable(leaked);
        QCOMPARE(leaked, QByteArray());
    }

    // Home: list, download, upload and rename; /box with the row's rights.
    void renameNeedsTheDestinationsRights_data()
    {
        QTest::addColumn<QString>("boxRights");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("reply");
        const QString file = u"/x.txt"_s;
        const QString fileRenamed = u"250 File \"/x.txt\" renamed successfully."_s;
        QTest::newRow("file into a folder for downloads") << u"ld"_s << file << u"/box/x.txt"_s << strDenied;
        QTest::newRow("file into a folder without upload") << u"ldr"_s << file << u"/box/x.txt"_s << strDenied;
        QTest::newRow("file into a folder without rename") << u"ldu"_s << file << u"/box/x.txt"_s << strDenied;
        QTest::newRow("file into a folder with upload and rename") << u"ldur"_s << file << u"/box/x.txt"_s << fileRenamed;
        QTest::newRow("folder into a folder without create") << u"ldur"_s << u"/dir"_s << u"/box/dir"_s << strDenied;
        QTest::newRow("folder into a folder with create") << u"ldurc"_s << u"/dir"_s << u"/box/dir"_s
                                                          << u"250 Directory \"/dir\" renamed successfully."_s;
        QTest::newRow("new name in the same folder needs no upload")
            << u"lr"_s << u"/box/y.txt"_s << u"/box/z.txt"_s << u"250 File \"/box/y.txt\" renamed successfully."_s;
    }

    void renameNeedsTheDestinationsRights()
    {
        QFETCH(QString, boxRights);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, reply);
        QVERIFY(QDir().mkpath(Files().Path(u"home/dir"_s)) && QDir().mkpath(Files().Path(u"media/box"_s)));
        QVERIFY(Files().MakeFile(u"home/x.txt"_s, "x") && Files().MakeFile(u"home/dir/inside.txt"_s, "i")
                && Files().MakeFile(u"media/box/y.txt"_s, "y"));
        QVERIFY(SetFolders({Files().Folder(u"home"_s, QString(), u"ldur"_s),
                            Files().Folder(u"media/box"_s, u"box"_s, boxRights)}));
        const auto local = [](const QString& strVirtual) -> QString {
            return strVirtual.startsWith(u"/box/"_s) ? u"media"_s + strVirtual : u"home"_s + strVirtual;
        };

        FtpTestClient client;
        QVERIFY(Session().Login(client));
        QVERIFY(client.command(u"RNFR "_s + from).startsWith(u"350 "_s));
        QCOMPARE(client.command(u"RNTO "_s + to), reply);
        const bool bMoved = reply.startsWith(u"250 "_s);
        QCOMPARE(Exists(local(to)), bMoved);
        QCOMPARE(Exists(local(from)), !bMoved);
    }

    // A read-only home with a configured folder REPORTS that grants every
    // right; beside it a folder "reports" that is another folder on disk.
    void rightsFollowTheExactCase_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        QTest::newRow("STOR in the other case") << u"STOR /reports/new.txt"_s << strDenied;
        QTest::newRow("MKD in the other case") << u"MKD /reports/sub"_s
                                               << u"550 Can't create directory. Permission denied."_s;
        QTest::newRow("DELE in the other case") << u"DELE /reports/old.txt"_s << strDenied;
        QTest::newRow("RNFR in the other case") << u"RNFR /reports/old.txt"_s << strDenied;
        QTest::newRow("MKD in the configured case") << u"MKD /REPORTS/sub"_s << u"257 Directory created successfully."_s;
        QTest::newRow("DELE in the configured case")
            << u"DELE /REPORTS/old.txt"_s << u"250 File \"/REPORTS/old.txt\" was deleted successfully."_s;
        QTest::newRow("alias in another case") << u"CWD /REP"_s << u"250 \"/REPORTS\" is current directory."_s;
    }

    void rightsFollowTheExactCase()
    {
        QFETCH(QString, line);
        QFETCH(QString, reply);
        QVERIFY(QDir().mkpath(Files().Path(u"home/REPORTS"_s)) && QDir().mkpath(Files().Path(u"home/reports"_s)));
        QVERIFY(Files().MakeFile(u"home/REPORTS/old.txt"_s, "o") && Files().MakeFile(u"home/reports/old.txt"_s, "o"));
        QVERIFY(SetFolders({Files().Folder(u"home"_s, QString(), u"ld"_s),
                            Files().Folder(u"home/REPORTS"_s, u"rep"_s, u"ldurxc"_s)}));
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        QCOMPARE(client.command(line), reply);
        QVERIFY(Exists(u"home/reports/old.txt"_s));
        QVERIFY(!Exists(u"home/reports/sub"_s) && !Exists(u"home/reports/new.txt"_s));
    }

    // STOR after REST into home/digits.txt ("0123456789") or a new file;
    // a null `content` means that the file must not exist.
    void restartPastTheEndIsRefused_data()
    {
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a new file") << u"1"_s << u"new.bin"_s << strOffsetRefused << QByteArray();
        QTest::newRow("a terabyte into a new file") << u"1000000000000"_s << u"new.bin"_s << strOffsetRefused
                                                    << QByteArray();
        QTest::newRow("one past the end") << u"11"_s << u"digits.txt"_s << strOffsetRefused
                                          << QByteArray("0123456789");
        QTest::newRow("at the end") << u"10"_s << u"digits.txt"_s << strTransferOpening << QByteArray("0123456789xy");
        QTest::newRow("inside") << u"4"_s << u"digits.txt"_s << strTransferOpening << QByteArray("0123xy6789");
    }

    void restartPastTheEndIsRefused()
    {
        QFETCH(QString, offset);
        QFETCH(QString, file);
        QFETCH(QString, reply);
        QFETCH(QByteArray, content);
        QVERIFY(Files().MakeFile(u"home/digits.txt"_s, "0123456789"));
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        QVERIFY(client.command(u"REST "_s + offset).startsWith(u"350 "_s));
        DataChannel data;
        QVERIFY(Session().OpenPassive(client, data));
        QCOMPARE(client.command(u"STOR "_s + file), reply);
        if (reply == strTransferOpening) {
            QVERIFY(data.sendAll("xy"));
            data.close();
            QCOMPARE(client.readReply(), strComplete);
        }
        const QString strPath = u"home/"_s + file;
        QCOMPARE(Exists(strPath), !content.isNull());
        if (!content.isNull())
            QCOMPARE(TestData::readAll(Files().Path(strPath)), content);
        if (reply != strOffsetRefused)
            return;
        // The refused offset is forgotten: the next STOR writes from the start.
        QCOMPARE(client.command(u"STOR "_s + file), strTransferOpening);
        QVERIFY(data.sendAll("xy"));
        data.close();
        QCOMPARE(client.readReply(), strComplete);
        QCOMPARE(TestData::readAll(Files().Path(strPath)), QByteArray("xy"));
    }

    // A sparse file of a terabyte that holds one byte, left from before: its
    // deletion gives back no more than the bytes it holds.
    void deletingASparseFileRefundsItsBytes()
    {
        constexpr qint64 kUsed = 900 * 1024;
        constexpr qint64 kApparentSize = 1000000000000;
        QVERIFY(Session().ChangeAccount([](CUser& user) {
            user.m_nDiskSpaceMax = kQuota;
            user.m_nDiskSpaceUsed = kUsed;
        }));
        QFile sparse(Files().Path(u"home/sparse.bin"_s));
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.seek(kApparentSize - 1) && sparse.write("x", 1) == 1);
        sparse.close();
        QCOMPARE(QFileInfo(sparse).size(), kApparentSize);

        FtpTestClient client;
        QVERIFY(Session().Login(client));
        QCOMPARE(client.command(u"DELE sparse.bin"_s), u"250 File \"/sparse.bin\" was deleted successfully."_s);
        // The refund follows the reply. The one byte occupies at most a
        // block or two of the disk.
        QTRY_VERIFY(Session().UsedSpace() < kUsed);
        QVERIFY2(Session().UsedSpace() >= kUsed - 64 * 1024, qPrintable(QString::number(Session().UsedSpace())));
        // The session's own count agrees: an upload of what is left of the
        // quota and more is stopped.
        DataChannel data;
        QVERIFY(Session().OpenPassive(client, data));
        QCOMPARE(client.command(u"STOR fill.bin"_s), strTransferOpening);
        (void)data.sendAll(QByteArray(kQuota - kUsed + 64 * 1024 + 1, 'f'));
        data.close();
        QCOMPARE(client.readReply(), u"452 Disk quota exceeded. Transfer aborted."_s);
        QVERIFY(QFileInfo(Files().Path(u"home/fill.bin"_s)).size() < kQuota - kUsed + 64 * 1024);
    }

    // Two sessions of one account, both logged in before either uploads,
    // share one quota: the second upload stops where the quota ends.
    void quotaCountsEverySessionOfTheAccount()
    {
        constexpr qint64 kUpload = 700 * 1024;
        QVERIFY(Session().ChangeAccount([](CUser& user) { user.m_nDiskSpaceMax = kQuota; }));
        FtpTestClient first;
        FtpTestClient second;
        QVERIFY(Session().Login(first) && Session().Login(second));
        const QList<std::tuple<FtpTestClient*, QString, QString>> uploads{
            {&first, u"up0.bin"_s, strComplete}, {&second, u"up1.bin"_s, u"452 Disk quota exceeded. Transfer aborted."_s}};
        for (const auto& [client, name, reply] : uploads) {
            DataChannel data;
            QVERIFY(Session().OpenPassive(*client, data));
            QCOMPARE(client->command(u"STOR "_s + name), strTransferOpening);
            (void)data.sendAll(QByteArray(kUpload, 'u'));
            data.close();
            QCOMPARE(client->readReply(), reply);
            // The bytes are counted once the data connection is gone.
            QTRY_VERIFY(Session().UsedSpace() >= kUpload);
        }
        const qint64 nStored = QFileInfo(Files().Path(u"home/up0.bin"_s)).size()
            + QFileInfo(Files().Path(u"home/up1.bin"_s)).size();
        QVERIFY2(nStored < kQuota, qPrintable(QString::number(nStored)));
    }
};

QTEST_GUILESS_MAIN(TestRightsAttacks)
#include "tst_rightsattacks.moc"
