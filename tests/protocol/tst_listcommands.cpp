// LIST and NLST over real control and data connections against a server in
// this process, with the folder tree of FileSystemHarness.h (root: a.txt,
// .profile, pub/, config/; virtual directories music and drop).
#include "TransferSession.h"

#include "foundation/CodePage.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString strOpening = u"150 Opening ASCII mode data connection for directory list."_s;
// The final reply after a listing that sent data. An empty listing ends with a period instead, so
// emptyListing passes its own text.
const QString strComplete = u"226 Transfer complete"_s;

// For replies in UTF-8 only. It does not notice a missing CR LF at the end; SortedByteLines is the
// stricter one.
QStringList Lines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(u"\r\n"_s);
    // A terminated last line leaves one empty piece after the split, which is dropped. Empty input
    // also splits into one empty piece and so gives an empty list. Only one piece is removed, so a
    // stray blank line still shows.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The lines of a listing as bytes, sorted; a line without its CR LF ends
// the list with "no CR LF".
QList<QByteArray> SortedByteLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    // Works on raw bytes because a BIG5 listing is not valid UTF-8. For "a\r\nb\r\n" the first
    // line ends at 1 and the next starts at 3.
    for (qsizetype nStart = 0; nStart < bytes.size();) {
        const qsizetype nEnd = bytes.indexOf("\r\n", nStart);
        if (nEnd < 0)
            return lines << "no CR LF";
        lines.append(bytes.sliced(nStart, nEnd - nStart));
        nStart = nEnd + 2;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The names of NLST lines, the real entries sorted (their order is the file
// system's), the virtual directories after them in account order.
QStringList SortedRealNames(QStringList names, qsizetype nVirtual)
{
    // names must hold at least nVirtual entries, or the end of the range would lie before its
    // start. With five names and two virtual directories, only the first three are sorted, so the
    // order of the last two is still tested.
    std::sort(names.begin(), names.end() - nVirtual);
    return names;
}

} // namespace

class TestListCommands : public QObject
{
    Q_OBJECT

private:
    // One server, folder tree and account per test function or data row, so an account change or
    // added files affect only the row that made them.
    std::unique_ptr<TransferSession> m_pSession;

    TransferSession& Session() { return *m_pSession; }

    // Runs a listing command over a passive connection: the 150 reply, the
    // bytes until the server closes, and the final reply.
    QByteArray List(FtpTestClient& client, const QString& strLine, const QString& strFinal = strComplete)
    {
        DataChannel data;
        // The passive connection has to stand before the listing command is sent. The texts
        // returned on failure are no valid listing, so the caller's comparison shows which step
        // went wrong.
        if (!Session().OpenPassive(client, data))
            return "no passive connection";
        const QString strFirst = client.command(strLine);
        // Hands back the unexpected reply itself, so that a refusal can be read in the failed
        // comparison.
        if (strFirst != strOpening)
            return strFirst.toUtf8();
        // Read up to the server's close before the final reply is fetched. The end of the data
        // connection is what marks the end of the listing.
        const QByteArray bytes = data.readAll();
        const QString strLast = client.readReply();
        if (!data.closed() || strLast != strFinal)
            return "unexpected end: " + strLast.toUtf8();
        return bytes;
    }

    // Uses a new login for the one command, so account and server settings must be changed before
    // the call.
    QByteArray ListAsBob(const QString& strLine, const QString& strFinal = strComplete)
    {
        FtpTestClient client;
        if (!Session().Login(client))
            return "no login";
        return List(client, strLine, strFinal);
    }

private slots:
    void init()
    {
        m_pSession = std::make_unique<TransferSession>();
        QVERIFY(Session().Start());
    }

    void cleanup()
    {
        // Checked while the session still exists, but verified only after the reset, because a
        // failing QVERIFY returns at once.
        const bool bEnded = Session().Files().Session().AllConnectionsEnd();
        m_pSession.reset();
        QVERIFY(bEnded);
    }

    // The lines of the root: real entries first (hidden ones left out),
    // then the virtual directories.
    void listRoot()
    {
        const QStringList lines = Lines(ListAsBob(u"LIST -la"_s));
        // Three real entries and two virtual directories: .profile is left out although the client
        // asks with -la, so the "a" does not reveal hidden files.
        QCOMPARE(lines.size(), 5);
        QStringList real;
        // The real entries come in the file system's order, so their names are cut out after the
        // last space and sorted before comparing.
        for (const QString& line : lines.mid(0, 3))
            real.append(line.mid(line.lastIndexOf(u' ') + 1));
        real.sort();
        QCOMPARE(real, (QStringList{u"a.txt"_s, u"config"_s, u"pub"_s}));
        // value(0) gives an empty string if nothing matches, so a missing line fails the checks
        // below instead of reading past the list.
        const QString strFile = lines.filter(u" a.txt"_s).value(0);
        QVERIFY2(strFile.startsWith(u"-rwx------ 1 user group           1000 "_s), qPrintable(strFile));
        QVERIFY2(strFile.endsWith(u" a.txt"_s), qPrintable(strFile));
        QVERIFY2(lines.filter(u" pub"_s).value(0).startsWith(u"drwx------ 1 user group              0 "_s),
                 qPrintable(lines.join(u'\n')));
        QVERIFY(lines.at(3).startsWith(u"drwx------ 1 user group              0 "_s));
        QVERIFY(lines.at(3).endsWith(u" music"_s));
        QVERIFY(lines.at(4).endsWith(u" drop"_s));
    }

    void nameListings_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("showHidden");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("virtualCount");

        QTest::newRow("NLST root") << u"NLST"_s << false
                                   << QStringList{u"a.txt"_s, u"config"_s, u"pub"_s, u"music"_s, u"drop"_s} << 2;
        QTest::newRow("hidden shown") << u"NLST /"_s << true
                                      << QStringList{u".profile"_s, u"a.txt"_s, u"config"_s, u"pub"_s, u"music"_s,
                                                     u"drop"_s}
                                      << 2;
        // The option is skipped and the folder after it is listed. The 0 says that no virtual
        // directories appear below the root.
        QTest::newRow("options and a folder") << u"NLST -l /pub"_s << false
                                              << QStringList{u"readme.txt"_s, u"sub"_s} << 0;
        // The upper-case pattern finds readme.txt, so patterns ignore case even though paths on
        // disk do not.
        QTest::newRow("pattern") << u"NLST /pub/*.TXT"_s << false << QStringList{u"readme.txt"_s} << 0;
        QTest::newRow("pattern * keeps virtual directories")
            << u"NLST *"_s << false << QStringList{u"a.txt"_s, u"config"_s, u"pub"_s, u"music"_s, u"drop"_s} << 2;
        // config and pub have no dot and still match "*.*", while the virtual directories are
        // dropped; a plain "*" keeps them.
        QTest::newRow("pattern *.* drops them") << u"NLST *.*"_s << false
                                                << QStringList{u"a.txt"_s, u"config"_s, u"pub"_s} << 0;
        QTest::newRow("one file") << u"NLST pub/readme.txt"_s << false << QStringList{u"readme.txt"_s} << 0;
        QTest::newRow("virtual directory") << u"NLST /music"_s << false << QStringList{u"song.mp3"_s} << 0;
    }

    void nameListings()
    {
        QFETCH(QString, line);
        QFETCH(bool, showHidden);
        QFETCH(QStringList, names);
        QFETCH(int, virtualCount);
        // Set before ListAsBob logs in, so the listing runs with the row's value.
        Session().Server().SetShowHiddenFiles(showHidden);
        QCOMPARE(SortedRealNames(Lines(ListAsBob(line)), virtualCount), names);
    }

    void listOneFile()
    {
        const QStringList lines = Lines(ListAsBob(u"LIST /pub/readme.txt"_s));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(u"-rwx------ 1 user group             10 "_s), qPrintable(lines.first()));
        QVERIFY(lines.first().endsWith(u" readme.txt"_s));
    }

    // Nothing to list: the data connection is closed at once and the final
    // reply ends with a period.
    void emptyListing_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("typeFilter");
        QTest::newRow("empty folder") << u"LIST config"_s << u"*.*"_s;
        QTest::newRow("only hidden files") << u"LIST pub/sub"_s << u"*.*"_s;
        QTest::newRow("no match") << u"NLST *.none"_s << u"*.*"_s;
        // The filter applies to folders as well: pub holds the folder sub besides readme.txt, and
        // still nothing is listed.
        QTest::newRow("type filter hides everything") << u"LIST /pub"_s << u"*.none"_s;
    }

    void emptyListing()
    {
        QFETCH(QString, line);
        QFETCH(QString, typeFilter);
        QVERIFY(Session().ChangeAccount([&](CUser& user) { user.m_strTypeFilter = typeFilter; }));
        // Gives pub/sub a hidden file, so that row tests a folder that is not empty on disk but
        // has nothing to show.
        QVERIFY(Session().Files().MakeFile(u"home/pub/sub/.only"_s, "x"));
        QCOMPARE(ListAsBob(line, u"226 Transfer complete."_s), QByteArray());
    }

    void refusedBeforeAnyConnection_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        QTest::newRow("missing") << u"LIST /nothing"_s << u"550 \"/nothing\": Directory or file not found."_s;
        QTest::newRow("options removed in the reply") << u"NLST -la nothing"_s
                                                      << u"550 \"nothing\": Directory or file not found."_s;
        QTest::newRow("no list right") << u"LIST -l /drop"_s << u"550 \"/drop\": Permission denied."_s;
        QTest::newRow("above the root") << u"NLST /.."_s << u"550 \"/..\": Permission denied."_s;
        QTest::newRow("outside folder") << u"LIST /../other"_s << u"550 \"/../other\": Permission denied."_s;
        QTest::newRow("case twin of home") << u"LIST /../HOME/*"_s << u"550 \"/../HOME/*\": Permission denied."_s;
    }

    void refusedBeforeAnyConnection()
    {
        QFETCH(QString, line);
        QFETCH(QString, reply);
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        // No data connection is prepared, so the path and the rights must be checked first: the
        // error is the very first reply, with no 150 before it.
        QCOMPARE(client.command(line), reply);
        // If the refused command had queued a second reply, NOOP would receive that one instead of
        // "200 OK".
        QCOMPARE(client.command(u"NOOP"_s), u"200 OK"_s);
    }

    void withoutDataConnection()
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        // Neither PASV nor PORT was sent. The path is valid, so 150 still comes first and the
        // missing data connection is reported afterwards with 425.
        QCOMPARE(client.command(u"LIST"_s), strOpening);
        QCOMPARE(client.readReply(), u"425 Can't open data connection."_s);
        QCOMPARE(client.command(u"NOOP"_s), u"200 OK"_s);
    }

    void activeMode()
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        DataChannel data;
        QVERIFY(Session().PrepareActive(client, data));
        QCOMPARE(client.command(u"NLST pub"_s), strOpening);
        // In active mode the server connects to the client, so the connection is accepted after
        // the 150 reply.
        QVERIFY(data.accept());
        QStringList names = Lines(data.readAll());
        names.sort();
        QCOMPARE(names, (QStringList{u"readme.txt"_s, u"sub"_s}));
        QCOMPARE(client.readReply(), strComplete);
    }

    // Names of two-, three- and four-byte characters over several send
    // blocks, in the session's encoding, with and without a speed limit: no
    // character is cut where a block ends.
    void encodedAcrossBlocks_data()
    {
        QTest::addColumn<bool>("utf8Session");
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<int>("speedLimit");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QByteArray>("encodedStem");
        // The three characters take 2, 3 and 4 bytes in UTF-8, nine in all. An odd mix like this
        // makes a block's end likely to fall inside a character.
        const QString wide = u"\u00e9\u65e5\U0001F600"_s;
        const QByteArray wideUtf8 = "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80";
        const QString big5Stem = u"\u65e5\u672c"_s;
        const QByteArray big5Bytes = "\xa4\xe9\xa5\xbb";
        // The code page is BIG5 here on purpose: after OPTS UTF8 ON the names must come in UTF-8
        // regardless of it.
        QTest::newRow("UTF-8 session") << true << u"BIG5"_s << 0 << wide << wideUtf8;
        QTest::newRow("UTF-8 session, limited") << true << u"BIG5"_s << 100 << wide << wideUtf8;
        QTest::newRow("ANSI UTF-8") << false << u"UTF-8"_s << 0 << wide << wideUtf8;
        QTest::newRow("ANSI BIG5") << false << u"BIG5"_s << 0 << big5Stem << big5Bytes;
        QTest::newRow("ANSI BIG5, limited") << false << u"BIG5"_s << 100 << big5Stem << big5Bytes;
    }

    void encodedAcrossBlocks()
    {
        QFETCH(bool, utf8Session);
        QFETCH(QString, codePage);
        QFETCH(int, speedLimit);
        QFETCH(QString, stem);
        QFETCH(QByteArray, encodedStem);
        QVERIFY(SetAnsiCodePage(codePage));
        // Allows the OPTS UTF8 ON sent further down. It is written before the client logs in, as
        // are the code page and the speed limit.
        Session().Files().Session().Settings().WriteBool(u"Settings", u"EnableUtf8Option", true);
        QVERIFY(Session().ChangeAccount([&](CUser& user) { user.m_nMaxDownloadSpeed = speedLimit; }));
        QVERIFY(QDir().mkpath(Session().Files().Path(u"home/wide"_s)));
        QList<QByteArray> expected;
        // 700 names make a listing well over one block: 9 + 4 + 2 = 15 bytes a line in UTF-8 give
        // 10500 bytes, and 10 bytes a line in BIG5 give 7000.
        for (int i = 0; i < 700; ++i) {
            const QString strNumber = u"-%1"_s.arg(i, 3, 10, QChar(u'0'));
            QVERIFY(Session().Files().MakeFile(u"home/wide/"_s + stem + strNumber, "x"));
            expected.append(encodedStem + strNumber.toLatin1());
        }
        std::sort(expected.begin(), expected.end());
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        if (utf8Session)
            QVERIFY(client.expectAfter(u"OPTS UTF8 ON"_s, 200));
        // Compared as bytes, since decoding could hide a character cut in two behind a replacement
        // character.
        QCOMPARE(SortedByteLines(List(client, u"NLST /wide"_s)), expected);
    }

    // Ten thousand entries, listed and sent whole.
    void largeFolder()
    {
        QVERIFY(QDir().mkpath(Session().Files().Path(u"home/many"_s)));
        for (int i = 0; i < 10000; ++i)
            QVERIFY(Session().Files().MakeFile(u"home/many/entry-%1.dat"_s.arg(i, 5, 10, QChar(u'0')), "x"));
        // The time is only reported. No limit is checked, so a slow machine does not fail the
        // test.
        QElapsedTimer timer;
        timer.start();
        const QStringList lines = Lines(ListAsBob(u"LIST /many"_s));
        qInfo("LIST of 10000 entries took %lld ms", timer.elapsed());
        QCOMPARE(lines.size(), 10000);
        // Each line has to match in full: one byte of size, then the date and a five-digit name. A
        // line cut or joined between blocks would lower the count below 10000.
        QVERIFY(lines.filter(QRegularExpression(u"^-rwx------ 1 user group              1 .{12,13}entry-\\d{5}\\.dat$"_s))
                    .size()
                == 10000);
    }
};

// Needs no display, as it runs on a QCoreApplication. The .moc include has to follow the class,
// whose Q_OBJECT code it holds.
QTEST_GUILESS_MAIN(TestListCommands)
#include "tst_listcommands.moc"
