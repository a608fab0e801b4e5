// The path and file commands (PWD, CWD, CDUP, MKD, RMD, DELE, RNFR, RNTO,
// SIZE, MDTM, REST) over real sockets against a server in this process,
// with the folder tree of FileSystemHarness.h.
#include "FileSystemHarness.h"

#include <QFileInfo>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Being in the unnamed namespace, the type stays local to this file and does not clash with a
// struct of the same name in another test.
struct Exchange
{
    QString strLine;
    QString strReply;
};

// Built from a QChar to get a string of length one. A conversion from a zero-terminated literal
// would stop at the NUL and give an empty string.
const QString strNul = QString(QChar(u'\0'));

} // namespace

// Registers the list with Qt's meta-type system, which the "exchanges" columns and QFETCH need. It
// has to stand at global scope.
Q_DECLARE_METATYPE(QList<Exchange>)

class TestFileCommands : public QObject
{
    Q_OBJECT

private:
    // Holds the server and its folder tree for one test function or data row. A fresh one each
    // time means a deleted or renamed file is back for the next row.
    std::unique_ptr<FileSystemHarness> m_pHarness;

    FileSystemHarness& Harness() { return *m_pHarness; }

    // Logs in once and sends the lines in order, so the current folder and a pending RNFR last
    // from line to line. It stops at the first reply that differs, but a failure returns only from
    // here, so checks after the call still run.
    void Converse(const QList<Exchange>& exchanges)
    {
        FtpTestClient client;
        QVERIFY(Harness().Login(client));
        for (const Exchange& exchange : exchanges)
            QCOMPARE(client.command(exchange.strLine), exchange.strReply);
    }

    // The typed parameter is what lets the data functions pass nested braces, which operator<<
    // could not turn into a list by itself. The "exchanges" column must have been added before the
    // first call.
    void AddConversation(const char* name, const QList<Exchange>& exchanges)
    {
        QTest::newRow(name) << exchanges;
    }

    // The path is relative to the harness's root on disk, not to the user's home: "home/a.txt" is
    // what the client calls /a.txt, and "other" lies outside the home folder.
    bool Exists(const QString& strRelative) const { return QFileInfo::exists(m_pHarness->Path(strRelative)); }

private slots:
    void init()
    {
        m_pHarness = std::make_unique<FileSystemHarness>();
        QVERIFY(Harness().Start());
    }

    void cleanup()
    {
        // The harness is still needed for this check, so it runs before the reset. QVERIFY comes
        // last because it returns on failure and would skip the reset.
        const bool bEnded = Harness().Session().AllConnectionsEnd();
        m_pHarness.reset();
        QVERIFY(bEnded);
    }

    void currentDirectory_data()
    {
        QTest::addColumn<QList<Exchange>>("exchanges");
        const QString root = u"250 \"/\" is current directory."_s;
        AddConversation("PWD and XPWD", {{u"PWD"_s, u"257 \"/\" is current directory."_s},
                                         {u"XPWD"_s, u"257 \"/\" is current directory."_s}});
        // The alias is found without regard to case, and the reply uses the alias's own spelling:
        // /MUSIC leads to "/music".
        AddConversation("alias and back", {{u"CWD /music"_s, u"250 \"/music\" is current directory."_s},
                                           {u"CWD .."_s, root},
                                           {u"CWD /MUSIC"_s, u"250 \"/music\" is current directory."_s},
                                           {u"PWD"_s, u"257 \"/music\" is current directory."_s}});
        // Refused moves leave the current folder alone, which the closing PWD shows. CDUP is
        // reported as if the client had typed "..".
        AddConversation("above the root", {{u"CWD /.."_s, u"550 \"/..\": Permission denied."_s},
                                           {u"CDUP"_s, u"550 \"..\": Permission denied."_s},
                                           {u"PWD"_s, u"257 \"/\" is current directory."_s}});
        // HOME differs from the user's home folder only in case and is a separate folder, so
        // comparing paths without regard to case would let the client into it. The refusals repeat
        // the argument as typed, not the resolved path.
        AddConversation("outside folders", {{u"CWD /../other"_s, u"550 \"/../other\": Permission denied."_s},
                                            {u"CWD /../HOME"_s, u"550 \"/../HOME\": Permission denied."_s},
                                            {u"CWD pub/../../../../../.."_s,
                                             u"550 \"pub/../../../../../..\": Permission denied."_s}});
        // Each root spelling is tried from another folder, so the reply proves a move and not just
        // that the client stayed at the root. The last one is a single backslash, taken as a
        // slash.
        AddConversation("root spelt several ways", {{u"CWD pub"_s, u"250 \"/pub\" is current directory."_s},
                                                    {u"CWD /"_s, root},
                                                    {u"CWD pub"_s, u"250 \"/pub\" is current directory."_s},
                                                    {u"CWD //"_s, root},
                                                    {u"CWD pub/sub"_s, u"250 \"/pub/sub\" is current directory."_s},
                                                    {u"XCWD \\"_s, root}});
        // The argument ".config" leads to /config, without its dot. In the second line the
        // backslash separates folders and the trailing spaces are dropped before the path is
        // looked up.
        AddConversation("relative, dots and spaces", {{u"CWD .config"_s, u"250 \"/config\" is current directory."_s},
                                                      {u"CWD ../pub\\sub   "_s,
                                                       u"250 \"/pub/sub\" is current directory."_s},
                                                      {u"CDUP"_s, u"250 \"/pub\" is current directory."_s}});
        // An existing file and a missing name get the same answer, since neither is a folder to
        // change to.
        AddConversation("not a folder", {{u"CWD /nothing"_s, u"550 \"/nothing\": Directory not found."_s},
                                         {u"CWD pub/readme.txt"_s, u"550 \"pub/readme.txt\": Directory not found."_s}});
        // The line is decoded up to a NUL: what follows it never names a path.
        AddConversation("NUL ends the line", {{u"CWD pub"_s + strNul + u"/../../other"_s,
                                               u"250 \"/pub\" is current directory."_s}});
        AddConversation("no list right", {{u"CWD /drop"_s, u"550 \"/drop\": Permission denied."_s}});
        // Far longer than the 255 bytes that common file systems allow for a name. The server must
        // answer with the ordinary error and repeat the argument whole.
        const QString strLong = QString(3000, u'n');
        AddConversation("very long name", {{u"CWD "_s + strLong, u"550 \""_s + strLong + u"\": Directory not found."_s}});
    }

    void currentDirectory()
    {
        QFETCH(QList<Exchange>, exchanges);
        Converse(exchanges);
    }

    void makeAndRemoveDirectories_data()
    {
        QTest::addColumn<QList<Exchange>>("exchanges");
        const QString denied = u"550 Can't create directory. Permission denied."_s;
        // Missing parents are created in one go. After the CWD, "../d" is resolved from /a/b/c and
        // makes /a/b/d.
        AddConversation("MKD", {{u"MKD a/b/c"_s, u"257 Directory created successfully."_s},
                                {u"XMKD a/b/c"_s, u"550 Directory already exists."_s},
                                {u"CWD a/b/c"_s, u"250 \"/a/b/c\" is current directory."_s},
                                {u"MKD ../d"_s, u"257 Directory created successfully."_s},
                                {u"MKD /pub"_s, u"550 Directory already exists."_s}});
        // The denial also covers /../HOme, a spelling of the home folder that does not exist on
        // disk, so the path is judged with regard to case.
        AddConversation("MKD refused", {{u"MKD /music/new"_s, denied},
                                        {u"MKD /../escaped"_s, denied},
                                        {u"MKD /../HOme/escaped"_s, denied}});
        // Here the user has the right but the file system refuses: a file already has the name, or
        // 300 characters are too long for one. That gives 450, not the 550 of a missing right.
        AddConversation("MKD fails", {{u"MKD pub/readme.txt"_s, u"450 Internal error creating the directory."_s},
                                      {u"MKD "_s + QString(300, u'n'), u"450 Internal error creating the directory."_s}});
        // A file and the root are both answered as "not found". The second line repeats the first
        // folder, which is gone by then.
        AddConversation("RMD", {{u"RMD config"_s, u"250 Directory deleted successfully."_s},
                                {u"XRMD config"_s, u"550 Directory not found."_s},
                                {u"RMD pub"_s, u"550 Directory not empty."_s},
                                {u"RMD pub/readme.txt"_s, u"550 Directory not found."_s},
                                {u"RMD /"_s, u"550 Directory not found."_s},
                                {u"RMD /music"_s, u"550 Permission denied."_s},
                                {u"RMD /../other"_s, u"550 Permission denied."_s}});
    }

    void makeAndRemoveDirectories()
    {
        QFETCH(QList<Exchange>, exchanges);
        Converse(exchanges);
    }

    void directoriesOnDisk()
    {
        Converse({{u"MKD a/b/c"_s, u"257 Directory created successfully."_s},
                  {u"MKD /../escaped"_s, u"550 Can't create directory. Permission denied."_s},
                  {u"MKD /../HOme/escaped"_s, u"550 Can't create directory. Permission denied."_s},
                  {u"RMD config"_s, u"250 Directory deleted successfully."_s}});
        // Replies alone do not prove what happened on disk. From the home folder, /../escaped
        // would be "escaped" beside it, so that is where the refused folders are looked for.
        QVERIFY(QFileInfo(Harness().Path(u"home/a/b/c"_s)).isDir());
        QVERIFY(!Exists(u"escaped"_s));
        QVERIFY(!Exists(u"HOme"_s));
        QVERIFY(!Exists(u"home/config"_s));
    }

    void deleteFiles_data()
    {
        QTest::addColumn<QList<Exchange>>("exchanges");
        const QString notFound = u"550 File not found."_s;
        const QString denied = u"550 Permission denied."_s;
        // The reply names the full path from the root even for a relative argument. From /pub,
        // "../.profile" with its trailing spaces becomes "/.profile".
        AddConversation("DELE", {{u"DELE pub/readme.txt"_s, u"250 File \"/pub/readme.txt\" was deleted successfully."_s},
                                 {u"DELE pub/readme.txt"_s, notFound},
                                 {u"CWD pub"_s, u"250 \"/pub\" is current directory."_s},
                                 {u"DELE ../.profile  "_s, u"250 File \"/.profile\" was deleted successfully."_s}});
        AddConversation("DELE refused", {{u"DELE pub"_s, notFound},
                                         {u"DELE /music/song.mp3"_s, denied},
                                         {u"DELE /../other/secret.txt"_s, denied},
                                         {u"DELE /../HOME/x.txt"_s, denied},
                                         {u"DELE "_s + QString(300, u'n'), notFound},
                                         {u"DELE /"_s, notFound}});
    }

    void deleteFiles()
    {
        QFETCH(QList<Exchange>, exchanges);
        Converse(exchanges);
        // These lie behind the refused DELE lines and are checked after each row, so a file
        // deleted in spite of a denying reply is noticed.
        QVERIFY(Exists(u"other/secret.txt"_s));
        QVERIFY(Exists(u"HOME/x.txt"_s));
        QVERIFY(Exists(u"media/music/song.mp3"_s));
    }

    // DELE gives a user with a quota the file's size back; without a quota
    // the used figure stays as it is.
    void deleteKeepsQuota_data()
    {
        QTest::addColumn<qint64>("quota");
        QTest::addColumn<qint64>("usedBefore");
        QTest::addColumn<qint64>("usedAfter");
        // a.txt has 1000 bytes, so 3000 used becomes 2000. In the next row 400 - 1000 would be
        // -600, and the figure stops at 0. A quota of 0 means no quota, and 777 stays.
        QTest::newRow("quota") << qint64(5000) << qint64(3000) << qint64(2000);
        QTest::newRow("quota, less used than deleted") << qint64(5000) << qint64(400) << qint64(0);
        QTest::newRow("no quota") << qint64(0) << qint64(777) << qint64(777);
    }

    void deleteKeepsQuota()
    {
        QFETCH(qint64, quota);
        QFETCH(qint64, usedBefore);
        QFETCH(qint64, usedAfter);
        // The account is changed as a copy and takes effect through UpdateAccount, before Converse
        // logs in.
        CUser user = Harness().Account();
        user.m_nDiskSpaceMax = quota;
        user.m_nDiskSpaceUsed = usedBefore;
        QVERIFY(Harness().UpdateAccount(user));
        // The second DELE finds nothing and must not give space back again: with the quota row the
        // result is 2000, not 1000.
        Converse({{u"DELE a.txt"_s, u"250 File \"/a.txt\" was deleted successfully."_s},
                  {u"DELE a.txt"_s, u"550 File not found."_s}});
        QCOMPARE(Harness().Account().m_nDiskSpaceUsed, usedAfter);
    }

    void rename_data()
    {
        QTest::addColumn<QList<Exchange>>("exchanges");
        const QString denied = u"550 Permission denied."_s;
        const QString fileReady = u"350 File exists, ready for destination name."_s;
        const QString folderReady = u"350 Directory exists, ready for destination name."_s;
        // RNTO without an RNFR gives 503. A successful rename does not clear the source, so the
        // second RNTO still refers to /a.txt, which has moved away, and fails with 450 and not
        // with 503.
        AddConversation("file, then again", {{u"RNTO x"_s, u"503 Bad sequence of commands."_s},
                                             {u"RNFR a.txt"_s, fileReady},
                                             {u"RNTO b.txt"_s, u"250 File \"/a.txt\" renamed successfully."_s},
                                             {u"RNTO c.txt"_s, u"450 Internal error renaming the file: \"/a.txt\"."_s},
                                             {u"SIZE b.txt"_s, u"213 1000"_s}});
        // A refused destination keeps the source too: after the failure on pub, the next RNTO goes
        // ahead without a new RNFR.
        AddConversation("folder", {{u"RNFR config"_s, folderReady},
                                   {u"RNTO pub"_s, u"550 Directory already exists."_s},
                                   {u"RNTO pub/conf"_s, u"250 Directory \"/config\" renamed successfully."_s},
                                   {u"CWD /pub/conf"_s, u"250 \"/pub/conf\" is current directory."_s}});
        AddConversation("existing file", {{u"RNFR pub/readme.txt"_s, fileReady},
                                          {u"RNTO a.txt"_s, u"550 File already exists."_s},
                                          {u"RNTO /music/song.mp3"_s, denied}});
        // Only an existing file is reported as such when a file is renamed. A folder in the way
        // shows up as the failed rename itself, hence 450.
        AddConversation("file onto a folder", {{u"RNFR a.txt"_s, fileReady},
                                               {u"RNTO pub"_s, u"450 Internal error renaming the file: \"/a.txt\"."_s}});
        AddConversation("source refused", {{u"RNFR nothing"_s, u"550 File/directory not found."_s},
                                           {u"RNFR /"_s, u"550 File/directory not found."_s},
                                           {u"RNFR /music/song.mp3"_s, denied},
                                           {u"RNFR /music"_s, denied},
                                           {u"RNFR /../other/secret.txt"_s, denied}});
        // Destinations that resolve to the root or above it are denied, including "pub/..". The
        // second RNFR replaces the source, so the last two lines try to move the folder.
        AddConversation("destination outside", {{u"RNFR a.txt"_s, fileReady},
                                                {u"RNTO ../stolen.txt"_s, denied},
                                                {u"RNTO /../HOME/stolen.txt"_s, denied},
                                                {u"RNTO pub/.."_s, denied},
                                                {u"RNFR config"_s, folderReady},
                                                {u"RNTO /../config"_s, denied},
                                                {u"RNTO /"_s, denied}});
    }

    void rename()
    {
        QFETCH(QList<Exchange>, exchanges);
        Converse(exchanges);
        // Looks at the places the refused destinations would have reached: beside the home folder
        // and inside its case twin.
        QVERIFY(!Exists(u"stolen.txt"_s));
        QVERIFY(!Exists(u"HOME/stolen.txt"_s));
        QVERIFY(!Exists(u"config"_s));
    }

    void size_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        QTest::newRow("file") << u"SIZE a.txt"_s << u"213 1000"_s;
        QTest::newRow("trailing spaces") << u"SIZE pub/readme.txt  "_s << u"213 10"_s;
        QTest::newRow("alias") << u"SIZE /music/song.mp3"_s << u"213 3"_s;
        QTest::newRow("folder") << u"SIZE pub"_s << u"550 File not found."_s;
        QTest::newRow("missing") << u"SIZE nothing"_s << u"550 File not found."_s;
        // x does not exist, so the answer is "not found" although the user has no right here; the
        // test function asks for an existing file in the same folder and expects a denial.
        QTest::newRow("no download right") << u"SIZE /drop/x"_s << u"550 File not found."_s;
        QTest::newRow("outside") << u"SIZE /../other/secret.txt"_s << u"550 Permission denied."_s;
    }

    void size()
    {
        QFETCH(QString, line);
        QFETCH(QString, reply);
        // Makes the file for the closing exchange. With /drop/x missing and /drop/y present, the
        // two replies show that existence is checked before the right.
        QVERIFY(Harness().MakeFile(u"media/drop/y"_s, "yy"));
        Converse({{line, reply}, {u"SIZE /drop/y"_s, u"550 Permission denied."_s}});
    }

    void modificationTime_data()
    {
        QTest::addColumn<QList<Exchange>>("exchanges");
        const QString done = u"213 Command successful."_s;
        AddConversation("set and read", {{u"MDTM 20110305142233 a.txt"_s, done},
                                         {u"MDTM a.txt"_s, u"213 20110305142233.000"_s},
                                         {u"MDTM 20110305142233 pub/readme.txt"_s, done},
                                         {u"MDTM /pub/readme.txt"_s, u"213 20110305142233.000"_s}});
        // The time stops after the hour, so minutes and seconds become 0: 2011030514 is read back
        // as 14:00:00.
        AddConversation("missing parts count as 0", {{u"MDTM 2011030514 a.txt"_s, done},
                                                     {u"MDTM a.txt"_s, u"213 20110305140000.000"_s}});
        // February 2011 has 28 days, so day 31 runs three days over and becomes 3 March. Days up
        // to 31 are accepted whatever the month; day 32 is out of range.
        AddConversation("day past the month's end", {{u"MDTM 20110231120000 a.txt"_s, done},
                                                     {u"MDTM a.txt"_s, u"213 20110303120000.000"_s}});
        // Only a first word made up of digits is taken as a time. "2011x a.txt" is therefore one
        // file name, which does not exist, and the whole of "a b.txt" is the name after a valid
        // time.
        AddConversation("name with spaces", {{u"MDTM 20110305142233 a b.txt"_s, u"550 File not found."_s},
                                             {u"MDTM 2011x a.txt"_s, u"550 File not found."_s}});
        AddConversation("refused", {{u"MDTM nothing"_s, u"550 File not found."_s},
                                    {u"MDTM 20110305142233 nothing"_s, u"550 File not found."_s},
                                    {u"MDTM pub"_s, u"550 File not found."_s},
                                    {u"MDTM 20110305142233 /music/song.mp3"_s, u"550 Permission denied."_s},
                                    {u"MDTM /../other/secret.txt"_s, u"550 Permission denied."_s}});
    }

    void modificationTime()
    {
        QFETCH(QList<Exchange>, exchanges);
        Converse(exchanges);
    }

    // A time value out of range ends the connection without a reply; the
    // server goes on.
    void modificationTimeOutOfRange_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("year before 1900") << u"MDTM 18991231235959 a.txt"_s;
        QTest::newRow("month 13") << u"MDTM 20111305000000 a.txt"_s;
        // A missing part counts as 0. That is fine for minutes but not for the month, which starts
        // at 1, so a bare year is out of range.
        QTest::newRow("month missing") << u"MDTM 2011 a.txt"_s;
        QTest::newRow("day 32") << u"MDTM 20110132000000 a.txt"_s;
        QTest::newRow("hour 24") << u"MDTM 20110101240000 a.txt"_s;
        QTest::newRow("second 60") << u"MDTM 20110101000060 a.txt"_s;
        QTest::newRow("huge number") << u"MDTM 99999999999999999999999 a.txt"_s;
    }

    void modificationTimeOutOfRange()
    {
        QFETCH(QString, line);
        // Taken before the command so that the end of the test can show the file's time was not
        // touched, not even in part.
        const QDateTime before = QFileInfo(Harness().Path(u"home/a.txt"_s)).lastModified();
        FtpTestClient client;
        QVERIFY(Harness().Login(client));
        // Uses sendLine and not command, since no reply is due. The empty string read next stands
        // for a connection that ended without one.
        QVERIFY(client.sendLine(line));
        QCOMPARE(client.readReply(), QString());
        QVERIFY(client.waitForClosed());
        // Retried for a while, because the trace entry may appear only after the client has seen
        // the connection close. The entry holds the line that failed.
        QTRY_VERIFY(Harness().Session().AnyTraceContains(u"處理指令: "_s + line + u" 發生錯誤"_s));
        QCOMPARE(QFileInfo(Harness().Path(u"home/a.txt"_s)).lastModified(), before);
        // A new login and a valid MDTM on the same file show that only the one connection was
        // lost.
        FtpTestClient next;
        QVERIFY(Harness().Login(next));
        QCOMPARE(next.command(u"MDTM 20110305142233 a.txt"_s), u"213 Command successful."_s);
    }

    void restart_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("number") << u"100"_s << qint64(100);
        QTest::newRow("not a number") << u"abc"_s << qint64(0);
        // The offset is not checked for its sign at this point: REST repeats -5 as it was read.
        QTest::newRow("negative kept") << u"-5"_s << qint64(-5);
        // Leading blanks, the tab and the plus sign are skipped and reading stops at the "x", so
        // 42 remains and the 7 is lost.
        QTest::newRow("spaces, sign, stops at a letter") << u" \t+42x7"_s << qint64(42);
        // Numbers beyond 64 bits stop at the largest or smallest value instead of wrapping round
        // to an unrelated offset.
        QTest::newRow("too large") << u"99999999999999999999"_s << std::numeric_limits<qint64>::max();
        QTest::newRow("too small") << u"-99999999999999999999"_s << std::numeric_limits<qint64>::min();
    }

    void restart()
    {
        QFETCH(QString, argument);
        QFETCH(qint64, offset);
        // The reply repeats the offset as parsed, which makes the parsing visible without starting
        // a transfer.
        Converse({{u"REST "_s + argument, u"350 Restarting at %1."_s.arg(offset)}});
    }

    // A home folder that does not exist, and no home folder at all: every
    // path is missing.
    void withoutHome_data()
    {
        QTest::addColumn<bool>("keepEntry");
        QTest::newRow("home folder missing on disk") << true;
        QTest::newRow("no home entry") << false;
    }

    void withoutHome()
    {
        QFETCH(bool, keepEntry);
        CUser user = Harness().Account();
        // The first directory entry is the home folder. Either it points to a folder that was
        // never made, or it is removed and only the virtual directories are left.
        if (keepEntry)
            user.m_DirectoryArray.first().m_strDir = Harness().Path(u"gone"_s);
        else
            user.m_DirectoryArray.removeFirst();
        QVERIFY(Harness().UpdateAccount(user));
        // Both cases must give the same ordinary "not found" replies. PWD still answers "/", since
        // the current directory is reported even when no folder stands behind it.
        Converse({{u"CWD /"_s, u"550 \"/\": Directory not found."_s},
                  {u"SIZE a.txt"_s, u"550 File not found."_s},
                  {u"DELE a.txt"_s, u"550 File not found."_s},
                  {u"RNFR a.txt"_s, u"550 File/directory not found."_s},
                  {u"PWD"_s, u"257 \"/\" is current directory."_s}});
    }
};

// Runs without a display, on a QCoreApplication. The .moc include that follows supplies the
// meta-object code for the class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
