// What EnableExtensions adds to listings, over real sockets against a
// server in this process with the tree of FileSystemHarness.h (root: a.txt,
// .profile, pub/readme.txt, pub/sub/, config/; virtual directories music
// with list and download, drop with upload only): MLSD, MLST and OPTS MLST
// of RFC 3659, the names of NLST after their path, and "-a" showing hidden
// entries. With the setting off LIST and NLST stay as they were.
#include "TransferSession.h"

#include "foundation/AppDirectory.h"
#include "foundation/CodePage.h"
#include "ftp/PathText.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString strOpening = u"150 Opening ASCII mode data connection for directory list."_s;
const QString strComplete = u"226 Transfer complete"_s;

QStringList SortedLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(u"\r\n"_s);
    if (lines.last().isEmpty())
        lines.removeLast();
    lines.sort();
    return lines;
}

// The name of an MLSD line: everything after the first space.
QString EntryName(const QString& strLine)
{
    return strLine.mid(strLine.indexOf(u' ') + 1);
}

QString FactsOf(const QStringList& lines, const QString& strName)
{
    for (const QString& line : lines) {
        if (EntryName(line) == strName)
            return line.left(line.indexOf(u' '));
    }
    return u"<no %1>"_s.arg(strName);
}

// The modify and unique facts as the file system has them.
QString TimeAndIdentity(const QString& strLocalPath)
{
    struct stat info{};
    if (::stat(QFile::encodeName(strLocalPath).constData(), &info) != 0)
        return u"<no %1>"_s.arg(strLocalPath);
    const QDateTime changed = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec, Qt::UTC);
    return u"modify=%1;"_s.arg(changed.toString(u"yyyyMMddHHmmss"_s))
        + u"unique=%1U%2;"_s.arg(quint64(info.st_dev), 0, 16).arg(quint64(info.st_ino), 0, 16);
}

} // namespace

class TestListingExtensions : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TransferSession> m_pSession;

    TransferSession& Session() { return *m_pSession; }
    QString Local(const QString& strRelative) { return Session().Files().Path(strRelative); }

    // A listing command over a passive connection: the bytes, or what went
    // wrong (the first reply when it was not 150).
    QByteArray List(FtpTestClient& client, const QString& strLine)
    {
        DataChannel data;
        if (!Session().OpenPassive(client, data))
            return "no passive connection";
        const QString strFirst = client.command(strLine);
        if (strFirst != strOpening)
            return strFirst.toUtf8();
        const QByteArray bytes = data.readAll();
        const QString strLast = client.readReply();
        if (!data.closed() || !strLast.startsWith(strComplete))
            return "unexpected end: " + strLast.toUtf8();
        return bytes;
    }

    QByteArray ListAsBob(const QString& strLine)
    {
        FtpTestClient client;
        if (!Session().Login(client))
            return "no login";
        return List(client, strLine);
    }

    QString CommandAsBob(const QString& strLine)
    {
        FtpTestClient client;
        if (!Session().Login(client))
            return u"no login"_s;
        return client.command(strLine);
    }

    // home/pub configured with rights of its own (letters of
    // FileSystemHarness::Folder), under an alias of its own.
    bool GivePubRights(const QString& strRights)
    {
        return Session().ChangeAccount([&](CUser& user) {
            user.m_DirectoryArray.append(Session().Files().Folder(u"home/pub"_s, u"p"_s, strRights));
        });
    }

private slots:
    void init()
    {
        m_pSession = std::make_unique<TransferSession>();
        QVERIFY(Session().Start());
        Session().Files().Session().SetEnableExtensions(true);
    }

    void cleanup()
    {
        const bool bEnded = Session().Files().Session().AllConnectionsEnd();
        m_pSession.reset();
        QVERIFY(bEnded);
    }

    // Every fact of every entry of the root: files with size, folders
    // without, the virtual directories with the rights of their folders;
    // the hidden .profile left out.
    void mlsdOfTheRoot()
    {
        const QStringList lines = SortedLines(ListAsBob(u"MLSD"_s));
        const QStringList expected = {
            u"type=dir;"_s + TimeAndIdentity(Local(u"home/config"_s)).replace(u"unique"_s, u"perm=cdeflmp;unique"_s)
                + u" config"_s,
            u"type=dir;"_s + TimeAndIdentity(Local(u"home/pub"_s)).replace(u"unique"_s, u"perm=cdeflmp;unique"_s)
                + u" pub"_s,
            u"type=dir;"_s + TimeAndIdentity(Local(u"media/drop"_s)).replace(u"unique"_s, u"perm=c;unique"_s)
                + u" drop"_s,
            u"type=dir;"_s + TimeAndIdentity(Local(u"media/music"_s)).replace(u"unique"_s, u"perm=el;unique"_s)
                + u" music"_s,
            u"type=file;size=1000;"_s
                + TimeAndIdentity(Local(u"home/a.txt"_s)).replace(u"unique"_s, u"perm=adfrw;unique"_s) + u" a.txt"_s,
        };
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        QCOMPARE(lines, sortedExpected);
    }

    // The replies of MLSD and MLST that carry no listing, and the entry of
    // MLST, whose name is the virtual path. "{facts}" in a reply stands for
    // the facts of the local entry named, with the perm letters given.
    void replies_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("perm");
        const QString strEntry = u"250-Listing %1\r\n %2 %3\r\n250 End"_s;
        QTest::newRow("MLST file") << u"MLST a.txt"_s
                                   << strEntry.arg(u"a.txt"_s, u"type=file;size=1000;{facts}"_s, u"/a.txt"_s)
                                   << u"home/a.txt"_s << u"adfrw"_s;
        QTest::newRow("MLST in a virtual directory")
            << u"MLST music/song.mp3"_s
            << strEntry.arg(u"music/song.mp3"_s, u"type=file;size=3;{facts}"_s, u"/music/song.mp3"_s)
            << u"media/music/song.mp3"_s << u"r"_s;
        QTest::newRow("MLST virtual directory")
            << u"MLST /MUSIC"_s << strEntry.arg(u"/MUSIC"_s, u"type=dir;{facts}"_s, u"/music"_s)
            << u"media/music"_s << u"el"_s;
        QTest::newRow("MLST of the current folder")
            << u"MLST"_s << strEntry.arg(u"/"_s, u"type=dir;{facts}"_s, u"/"_s) << u"home"_s << u"cdeflmp"_s;
        const auto refused = [](const char* pszTag, const QString& strLine, const QString& strReply) {
            QTest::newRow(pszTag) << strLine << strReply << QString() << QString();
        };
        refused("MLST folder without the list right", u"MLST /drop"_s, u"550 \"/drop\": Permission denied."_s);
        refused("MLST file in a folder without the list right", u"MLST /drop/up.txt"_s,
                u"550 \"/drop/up.txt\": Permission denied."_s);
        refused("MLST outside the account", u"MLST ../other/secret.txt"_s,
                u"550 \"../other/secret.txt\": Permission denied."_s);
        refused("MLST unknown", u"MLST nothing"_s, u"550 \"nothing\": Directory or file not found."_s);
        refused("MLST hidden file", u"MLST .profile"_s, u"550 \".profile\": Directory or file not found."_s);
        refused("MLST takes no wildcard", u"MLST *.txt"_s, u"550 \"*.txt\": Directory or file not found."_s);
        refused("MLSD without the list right", u"MLSD /drop"_s, u"550 \"/drop\": Permission denied."_s);
        refused("MLSD above the root", u"MLSD /.."_s, u"550 \"/..\": Permission denied."_s);
        refused("MLSD unknown", u"MLSD nothing"_s, u"550 \"nothing\": Directory not found."_s);
        refused("MLSD of a file", u"MLSD a.txt"_s, u"501 \"a.txt\": Not a directory."_s);
        refused("MLSD takes no wildcard", u"MLSD *"_s, u"550 \"*\": Directory not found."_s);
    }

    void replies()
    {
        QFETCH(QString, line);
        QFETCH(QString, reply);
        QFETCH(QString, local);
        QFETCH(QString, perm);
        QVERIFY(Session().Files().MakeFile(u"media/drop/up.txt"_s, "up"));
        if (!local.isEmpty())
            reply.replace(u"{facts}"_s, TimeAndIdentity(Local(local)).replace(u"unique"_s, u"perm=%1;unique"_s.arg(perm)));
        QCOMPARE(CommandAsBob(line), reply);
    }

    // The perm letters of a folder (in the root's MLSD) and of a file in it
    // (MLST, with the list right added so that the file can be seen), for
    // each of the six rights alone and for all of them.
    void permissions_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("folderPerm");
        QTest::addColumn<QString>("filePerm");
        QTest::newRow("none") << QString() << QString() << QString();
        QTest::newRow("download") << u"d"_s << QString() << u"r"_s;
        QTest::newRow("upload") << u"u"_s << u"c"_s << u"aw"_s;
        QTest::newRow("rename") << u"r"_s << u"f"_s << u"f"_s;
        QTest::newRow("delete") << u"x"_s << u"dp"_s << u"d"_s;
        QTest::newRow("create directory") << u"c"_s << u"m"_s << QString();
        QTest::newRow("list") << u"l"_s << u"el"_s << QString();
        QTest::newRow("all") << u"ldurxc"_s << u"cdeflmp"_s << u"adfrw"_s;
        QTest::newRow("download and delete") << u"dx"_s << u"dp"_s << u"dr"_s;
    }

    void permissions()
    {
        QFETCH(QString, rights);
        QFETCH(QString, folderPerm);
        QFETCH(QString, filePerm);
        QVERIFY(GivePubRights(rights));
        QVERIFY(FactsOf(SortedLines(ListAsBob(u"MLSD /"_s)), u"pub"_s).contains(u";perm=%1;"_s.arg(folderPerm)));
        // The folder's own rights, not those of the root.
        QVERIFY(Session().ChangeAccount([&](CUser& user) {
            user.m_DirectoryArray.last() = Session().Files().Folder(u"home/pub"_s, u"p"_s, rights + u'l');
        }));
        const QString strReply = CommandAsBob(u"MLST /pub/readme.txt"_s);
        QVERIFY2(strReply.contains(u";perm=%1;"_s.arg(filePerm)), qPrintable(strReply));
    }

    // The server's own files in its data folder are listed, but no right
    // reaches them; another file there has the folder's rights.
    void serverFilesGrantNothing()
    {
        const QString strData = WithoutTrailingSlashes(GetAppDirectory());
        QVERIFY(QFileInfo::exists(strData + u"/users.xml"_s));
        QVERIFY(TestData::writeAll(strData + u"/notes.txt"_s, "n"));
        QVERIFY(Session().ChangeAccount([&](CUser& user) {
            CDirectory data = Session().Files().Folder(QString(), u"data"_s, u"ldurxc"_s);
            data.m_strDir = strData;
            user.m_DirectoryArray.append(data);
        }));
        const QStringList lines = SortedLines(ListAsBob(u"MLSD /data"_s));
        QVERIFY2(FactsOf(lines, u"users.xml"_s).contains(u";perm=;"_s), qPrintable(lines.join(u'\n')));
        QVERIFY2(FactsOf(lines, u"notes.txt"_s).contains(u";perm=adfrw;"_s), qPrintable(lines.join(u'\n')));
    }

    // The hidden rule and the type filter apply as for LIST; the virtual
    // directories stay.
    void entriesShown_data()
    {
        QTest::addColumn<bool>("showHidden");
        QTest::addColumn<QString>("typeFilter");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("hidden left out") << false << u"*.*"_s
                                         << QStringList{u"a.txt"_s, u"config"_s, u"drop"_s, u"music"_s, u"pub"_s};
        QTest::newRow("hidden shown") << true << u"*.*"_s
                                      << QStringList{u".profile"_s, u"a.txt"_s, u"config"_s, u"drop"_s, u"music"_s,
                                                     u"pub"_s};
        QTest::newRow("type filter") << true << u"*.txt"_s << QStringList{u"a.txt"_s, u"drop"_s, u"music"_s};
    }

    void entriesShown()
    {
        QFETCH(bool, showHidden);
        QFETCH(QString, typeFilter);
        QFETCH(QStringList, names);
        Session().Server().SetShowHiddenFiles(showHidden);
        QVERIFY(Session().ChangeAccount([&](CUser& user) { user.m_strTypeFilter = typeFilter; }));
        QStringList shown;
        for (const QString& line : SortedLines(ListAsBob(u"MLSD"_s)))
            shown.append(EntryName(line));
        shown.sort();
        QCOMPARE(shown, names);
        // MLST of a file follows the same rules; of a folder it does not
        // judge the folder's name, as LIST of a folder does not.
        const bool bProfileShown = names.contains(u".profile"_s);
        QCOMPARE(CommandAsBob(u"MLST .profile"_s).startsWith(u"250-"_s), bProfileShown);
        QVERIFY(CommandAsBob(u"MLST config"_s).startsWith(u"250-"_s));
    }

    // OPTS MLST chooses the facts, in the server's order; unknown names are
    // left out and an empty list chooses none.
    void optsMlst()
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        QCOMPARE(client.command(u"OPTS MLST size;Type;bogus;"_s), u"200 MLST OPTS type;size;"_s);
        QCOMPARE(client.command(u"MLST a.txt"_s), u"250-Listing a.txt\r\n type=file;size=1000; /a.txt\r\n250 End"_s);
        QCOMPARE(SortedLines(List(client, u"MLSD pub"_s)), (QStringList{u"type=dir; sub"_s, u"type=file;size=10; readme.txt"_s}));
        QCOMPARE(client.command(u"OPTS MLST"_s), u"200 MLST OPTS"_s);
        QCOMPARE(client.command(u"MLST a.txt"_s), u"250-Listing a.txt\r\n  /a.txt\r\n250 End"_s);
        QCOMPARE(client.command(u"OPTS MLST modify;"_s), u"200 MLST OPTS modify;"_s);
        QFile file(Local(u"home/a.txt"_s));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime(QDate(2027, 6, 1), QTime(12, 0), Qt::UTC), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(client.command(u"MLST a.txt"_s),
                 u"250-Listing a.txt\r\n modify=20270601120000; /a.txt\r\n250 End"_s);
    }

    // Names go in the session's encoding, as LIST sends them: BIG5 bytes
    // over the data connection, and MLST's reply through the same encoding
    // as every reply.
    void namesInTheSessionEncoding()
    {
        QVERIFY(SetAnsiCodePage(u"BIG5"_s));
        const auto restore = qScopeGuard([] { SetAnsiCodePage(QString()); });
        QVERIFY(QDir().mkpath(Local(u"home/wide"_s)));
        QVERIFY(Session().Files().MakeFile(u"home/wide/\u65e5\u672c.txt"_s, "x"));
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        QCOMPARE(client.command(u"OPTS MLST type;"_s), u"200 MLST OPTS type;"_s);
        QCOMPARE(List(client, u"MLSD wide"_s), QByteArray("type=file; \xa4\xe9\xa5\xbb.txt\r\n"));
    }

    // Ten thousand entries in one pass, as LIST lists them.
    void largeFolder()
    {
        QVERIFY(QDir().mkpath(Local(u"home/many"_s)));
        for (int i = 0; i < 10000; ++i)
            QVERIFY(Session().Files().MakeFile(u"home/many/entry-%1.dat"_s.arg(i, 5, 10, QChar(u'0')), "x"));
        QElapsedTimer timer;
        timer.start();
        const QStringList lines = SortedLines(ListAsBob(u"MLSD /many"_s));
        qInfo("MLSD of 10000 entries took %lld ms", timer.elapsed());
        QCOMPARE(lines.size(), 10000);
        static const QRegularExpression line(
            u"^type=file;size=1;modify=\\d{14};perm=adfrw;unique=[0-9a-f]+U[0-9a-f]+; entry-\\d{5}\\.dat$"_s);
        QCOMPARE(lines.filter(line).size(), 10000);
    }

    // NLST names follow the path of the argument, so that a client can
    // fetch each one as it is ("mget sub/*.txt"); "-a" shows hidden entries
    // whatever ShowHiddenFiles says. With the extensions off neither
    // happens.
    void nameListings_data()
    {
        QTest::addColumn<bool>("extensions");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("folder") << true << u"NLST pub"_s << QStringList{u"pub/readme.txt"_s, u"pub/sub"_s};
        QTest::newRow("folder with slash") << true << u"NLST /pub/"_s << QStringList{u"/pub/readme.txt"_s, u"/pub/sub"_s};
        QTest::newRow("pattern") << true << u"NLST pub/*.txt"_s << QStringList{u"pub/readme.txt"_s};
        QTest::newRow("pattern alone") << true << u"NLST *.txt"_s << QStringList{u"a.txt"_s};
        QTest::newRow("one file") << true << u"NLST pub/readme.txt"_s << QStringList{u"pub/readme.txt"_s};
        QTest::newRow("root") << true << u"NLST /"_s
                              << QStringList{u"/a.txt"_s, u"/config"_s, u"/drop"_s, u"/music"_s, u"/pub"_s};
        QTest::newRow("virtual directory") << true << u"NLST music"_s << QStringList{u"music/song.mp3"_s};
        QTest::newRow("-a") << true << u"NLST -a"_s
                            << QStringList{u".profile"_s, u"a.txt"_s, u"config"_s, u"drop"_s, u"music"_s, u"pub"_s};
        QTest::newRow("-A with a path") << true << u"NLST -lA /"_s
                                        << QStringList{u"/.profile"_s, u"/a.txt"_s, u"/config"_s, u"/drop"_s,
                                                       u"/music"_s, u"/pub"_s};
        QTest::newRow("off: folder") << false << u"NLST pub"_s << QStringList{u"readme.txt"_s, u"sub"_s};
        QTest::newRow("off: pattern") << false << u"NLST pub/*.txt"_s << QStringList{u"readme.txt"_s};
        QTest::newRow("off: -a") << false << u"NLST -a"_s
                                 << QStringList{u"a.txt"_s, u"config"_s, u"drop"_s, u"music"_s, u"pub"_s};
    }

    void nameListings()
    {
        QFETCH(bool, extensions);
        QFETCH(QString, line);
        QFETCH(QStringList, names);
        Session().Files().Session().SetEnableExtensions(extensions);
        QCOMPARE(SortedLines(ListAsBob(line)), names);
    }

    void listShowsHiddenWithA_data()
    {
        QTest::addColumn<bool>("extensions");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("profileShown");
        QTest::newRow("LIST -a") << true << u"LIST -a"_s << true;
        QTest::newRow("LIST -la /") << true << u"LIST -la /"_s << true;
        QTest::newRow("LIST -l") << true << u"LIST -l"_s << false;
        QTest::newRow("off: LIST -la") << false << u"LIST -la"_s << false;
    }

    void listShowsHiddenWithA()
    {
        QFETCH(bool, extensions);
        QFETCH(QString, line);
        QFETCH(bool, profileShown);
        Session().Files().Session().SetEnableExtensions(extensions);
        const QStringList lines = SortedLines(ListAsBob(line));
        QCOMPARE(lines.size(), profileShown ? 6 : 5);
        QCOMPARE(!lines.filter(u" .profile"_s).isEmpty(), profileShown);
    }
};

QTEST_GUILESS_MAIN(TestListingExtensions)
#include "tst_listingextensions.moc"
