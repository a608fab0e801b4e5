// The listing builder: option words, the wildcard split, the folder search's
// name match, and the listing text of a small tree made in a temporary
// folder:
//
//   home/    the root: report.txt (1234 bytes, yesterday), old.bin (400
//            days old), song.mp3, .hidden, folder/, empty/, dotsonly/.a
//   songs/   virtual directory "songs"; "gone" names a missing folder and
//            a blank alias is ignored
//   locked/  virtual directory "locked" without the list right
#include "foundation/ListingDate.h"
#include "ftp/DirectoryListing.h"
#include "ftp/VirtualFileSystem.h"
#include "support/TestData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A null alias makes the entry the home directory. The test is isNull, not isEmpty, so the blank
// alias of two spaces still makes a virtual directory entry.
CDirectory Folder(const QString& strDir, const QString& strAlias, bool bAllowList)
{
    CDirectory directory;
    directory.m_strDir = strDir;
    directory.m_strAlias = strAlias;
    directory.m_bIsHomeDir = strAlias.isNull();
    directory.m_bAllowList = bAllowList;
    return directory;
}

// Splits a listing into lines without their CR LF. The terminator of the last line leaves an empty
// piece at the end, which is dropped: "a\r\nb\r\n" splits into three pieces and gives two lines.
// Empty text splits into one empty piece and so gives no lines.
QStringList Lines(const QString& strText)
{
    QStringList lines = strText.split(u"\r\n"_s);
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// The tests share one temporary tree and one account, both made in initTestCase. A test that needs
// other files puts them in a folder of its own beside home, such as zone or sizes, and points a
// copy of m_User at it. Adding anything to home itself would break the exact entry lists that
// listingOfTheRoot and listingChoosesEntries expect.
class TestDirectoryListing : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    CUser m_User;
    QDateTime m_tmReport; // report.txt, changed yesterday
    QDateTime m_tmOld;    // old.bin, changed 400 days ago

    QString Local(const QString& strRelative) const { return m_Dir.path() + u'/' + strRelative; }

    // Makes the parent folders, then the file, at the given size and time; without a valid time
    // the file keeps the moment of its creation. A failed check returns only from this helper, so
    // the caller runs on although the test is already marked as failed.
    void MakeFile(const QString& strRelative, qint64 nSize, const QDateTime& changed = {})
    {
        QVERIFY(QDir().mkpath(QFileInfo(Local(strRelative)).path()));
        QFile file(Local(strRelative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Growing the file this way writes no data, which lets sizeFieldWidth ask for terabytes.
        QVERIFY(file.resize(nSize));
        if (changed.isValid())
            QVERIFY(file.setFileTime(changed, QFileDevice::FileModificationTime));
    }

    // The listing of `argument` for `user`, checking that it can be built.
    QString Listing(const QString& strArgument, const ListingOptions& options = {}, const CUser* pUser = nullptr,
                    const QString& strCurrentDir = u"/"_s)
    {
        QByteArray text;
        const int nAccess = BuildListingText(CVirtualFileSystem(pUser ? *pUser : m_User, strCurrentDir), strArgument,
                                             options, text);
        // A refusal is logged with its access code, and the text is returned as it stands, so the
        // caller's comparison has to notice it.
        if (nAccess != ACCESS_OK)
            qWarning("listing of %s refused with %d", qPrintable(strArgument), nAccess);
        return QString::fromUtf8(text);
    }

    // Builds the line a file should have. The size is padded on the left to 14 places, so 1234
    // gets ten spaces before it. The date field brings its own separating spaces, which is why
    // none are added around it here.
    QString FileLine(const QString& strName, qint64 nSize, const QDateTime& changed, bool bUtc = false) const
    {
        return u"-rwx------ 1 user group "_s + QString::number(nSize).rightJustified(14, u' ')
            + FormatListingDate(changed, bUtc, QDateTime::currentDateTime()) + strName;
    }

    // The fixed text already holds the size 0 padded to the same 14 places. The date is read from
    // the folder on disk at the time of the call, because creating entries in a folder changes its
    // modification time.
    QString FolderLine(const QString& strName, const QString& strFolder) const
    {
        return u"drwx------ 1 user group              0"_s + FormatListingDate(QFileInfo(strFolder), false)
            + strName;
    }

private slots:
    void initTestCase()
    {
        // Eight hours ahead of UTC without daylight saving, for the date
        // test; set before any local time is computed.
        qputenv("TZ", "XST-8");
        QVERIFY(m_Dir.isValid());
        // The folders meant to stay empty need this step, as MakeFile only makes the parents of
        // files. The folder "gone" is left out on purpose.
        for (const QString& folder : {u"home/folder"_s, u"home/empty"_s, u"home/dotsonly"_s, u"songs"_s, u"locked"_s})
            QVERIFY(QDir().mkpath(Local(folder)));
        // Whole minutes, so that the expected date field cannot differ from
        // the listed one by a rounding of seconds.
        const QDateTime now = QDateTime::currentDateTime();
        // Seconds are cut off: a run at 10:20:45 dates the report 10:20:00 on the day before.
        m_tmReport = QDateTime(now.date().addDays(-1), QTime(now.time().hour(), now.time().minute()));
        m_tmOld = m_tmReport.addDays(-400);
        MakeFile(u"home/report.txt"_s, 1234, m_tmReport);
        MakeFile(u"home/old.bin"_s, 7, m_tmOld);
        MakeFile(u"home/song.mp3"_s, 0);
        MakeFile(u"home/.hidden"_s, 1);
        MakeFile(u"home/dotsonly/.a"_s, 1);
        // The order matters, since virtual directories are expected in the order of this array.
        // The blank alias points at a folder that exists, so its absence from a listing can only
        // come from the alias. The folder "locked" has no list right but still appears in the
        // root; only listing its contents is refused.
        m_User.m_DirectoryArray = {Folder(Local(u"home"_s), QString(), true),
                                   Folder(Local(u"songs"_s), u"songs"_s, true),
                                   Folder(Local(u"gone"_s), u"gone"_s, true),
                                   Folder(Local(u"songs"_s), u"  "_s, true),
                                   Folder(Local(u"locked"_s), u"locked"_s, false)};
    }

    void stripListOptions_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("options before a path") << u"-la /pub"_s << u"/pub"_s;
        QTest::newRow("options alone") << u"-l"_s << QString();
        // A dash marks an option only at the start of a word, so this name survives whole.
        QTest::newRow("dash inside a name") << u"/a-b"_s << u"/a-b"_s;
        QTest::newRow("two option words") << u"-l -a  /x "_s << u"/x"_s;
        // Option words are dropped wherever they stand, not just in front of the path.
        QTest::newRow("option after the path") << u"a -b"_s << u"a"_s;
        QTest::newRow("surrounding spaces") << u"  /pub  "_s << u"/pub"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void stripListOptions()
    {
        QFETCH(QString, argument);
        QFETCH(QString, stripped);
        QCOMPARE(StripListOptions(argument), stripped);
    }

    void listOptionsShowHidden_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("showHidden");
        QTest::newRow("-a") << u"-a"_s << true;
        QTest::newRow("-la before a path") << u"-la /pub"_s << true;
        QTest::newRow("-A") << u"-A"_s << true;
        // Every option word counts, not only the first.
        QTest::newRow("second option word") << u"-l -a"_s << true;
        QTest::newRow("-l") << u"-l /pub"_s << false;
        QTest::newRow("a in a name") << u"/a-a"_s << false;
        // The letter is looked for in option words alone; the two in "/data" must not switch
        // hidden files on.
        QTest::newRow("a in a path after an option") << u"-l /data"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void listOptionsShowHidden()
    {
        QFETCH(QString, argument);
        QFETCH(bool, showHidden);
        QCOMPARE(ListOptionsShowHidden(argument), showHidden);
    }

    void splitWildcard_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("pattern in a folder") << u"/pub/*.txt"_s << u"/pub"_s << u"*.txt"_s;
        // The path comes back empty here, not as a slash, although the argument began with one.
        QTest::newRow("pattern below the root") << u"/*.txt"_s << QString() << u"*.txt"_s;
        QTest::newRow("pattern alone") << u"a?c"_s << QString() << u"a?c"_s;
        QTest::newRow("no pattern") << u"/pub"_s << u"/pub"_s << QString();
        // Only the last step is taken as a pattern. A wildcard further up stays in the path, and
        // the pattern is empty.
        QTest::newRow("wildcard in an earlier step") << u"/p*b/x"_s << u"/p*b/x"_s << QString();
        // After C++ escaping the argument is \\pub\\*.txt; backslashes turn into slashes and runs
        // of them into one.
        QTest::newRow("backslashes and doubled slashes") << u"\\\\pub\\\\*.txt"_s << u"/pub"_s << u"*.txt"_s;
    }

    void splitWildcard()
    {
        QFETCH(QString, argument);
        QFETCH(QString, path);
        QFETCH(QString, pattern);
        QString strPath = argument;
        // Filled beforehand so that the rows without a wildcard prove that the pattern is cleared,
        // not merely left alone.
        QString strPattern = u"left over"_s;
        SplitWildcard(strPath, strPattern);
        QCOMPARE(strPath, path);
        QCOMPARE(strPattern, pattern);
    }

    void matchSearchPattern_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("*.* without a dot") << u"README"_s << u"*.*"_s << true;
        QTest::newRow("*.* with a dot") << u"a.b"_s << u"*.*"_s << true;
        // The ending .* may match nothing at all, so a dot is not required even after a prefix.
        QTest::newRow("prefix*.* without a dot") << u"abc"_s << u"a*.*"_s << true;
        QTest::newRow("ignores case") << u"A.TXT"_s << u"*.txt"_s << true;
        // The star first tries to end at the dot before "b", fails on the next letter, and has to
        // move on to the second dot.
        QTest::newRow("backtracks") << u"a.b.txt"_s << u"*.txt"_s << true;
        QTest::newRow("other extension") << u"a.txt.bak"_s << u"*.txt"_s << false;
        QTest::newRow("? needs a character") << u"a"_s << u"a?"_s << false;
        // The first star takes "x", the second "xx", and the question mark the final "x".
        QTest::newRow("several stars") << u"xaxxbx"_s << u"*a*b?"_s << true;
        QTest::newRow("brackets are plain characters") << u"[a]x"_s << u"[a]*"_s << true;
        // As a shell set, [a] would match the plain letter; here the brackets have to be in the
        // name.
        QTest::newRow("brackets are not a set") << u"ax"_s << u"[a]*"_s << false;
    }

    void matchSearchPattern()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(MatchSearchPattern(name, pattern), matches);
    }

    // The exact lines of a recent file, an old file and folders; the real
    // entries come first (in any order), then the virtual directories whose
    // folders exist, in account order.
    void listingOfTheRoot()
    {
        // Removing the option word leaves an empty argument, which lists the current folder. The
        // "a" in it has no effect here, because hidden files are governed by ListingOptions, left
        // at its defaults.
        const QStringList lines = Lines(Listing(StripListOptions(u"-la"_s)));
        // Six real entries and two virtual directories: .hidden, "gone" and the blank alias must
        // add nothing.
        QCOMPARE(lines.size(), 8);
        const QSet<QString> expected = {
            FileLine(u"report.txt"_s, 1234, m_tmReport), FileLine(u"old.bin"_s, 7, m_tmOld),
            FileLine(u"song.mp3"_s, 0, QFileInfo(Local(u"home/song.mp3"_s)).lastModified()),
            FolderLine(u"folder"_s, Local(u"home/folder"_s)), FolderLine(u"empty"_s, Local(u"home/empty"_s)),
            FolderLine(u"dotsonly"_s, Local(u"home/dotsonly"_s))};
        // Compared as a set because real entries come in no promised order; the virtual
        // directories after them are checked by position.
        QCOMPARE(QSet<QString>(lines.cbegin(), lines.cbegin() + 6), expected);
        QCOMPARE(lines.at(6), FolderLine(u"songs"_s, Local(u"songs"_s)));
        QCOMPARE(lines.at(7), FolderLine(u"locked"_s, Local(u"locked"_s)));
        // Spelled out by hand so that the column width does not rest on FileLine alone: one space
        // of fixed text plus ten of padding.
        QVERIFY(lines.join(u'\n').contains(u" 1 user group           1234 "_s));
    }

    void listingChoosesEntries_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("showHidden");
        QTest::addColumn<QString>("typeFilter");
        QTest::addColumn<QStringList>("real");
        QTest::addColumn<QStringList>("virtualDirs");

        // The entry .hidden is missing here and is added only by the row that shows hidden files.
        const QStringList root = {u"dotsonly"_s, u"empty"_s, u"folder"_s, u"old.bin"_s, u"report.txt"_s, u"song.mp3"_s};
        const QStringList virtualDirs = {u"songs"_s, u"locked"_s};
        const QString all = u"*.*"_s;
        QTest::newRow("root") << QString() << false << all << root << virtualDirs;
        QTest::newRow("root by /") << u"/"_s << false << all << root << virtualDirs;
        QTest::newRow("hidden shown") << QString() << true << all << (QStringList(root) << u".hidden"_s) << virtualDirs;
        QTest::newRow("pattern") << u"/*.txt"_s << false << all << QStringList{u"report.txt"_s} << QStringList();
        QTest::newRow("pattern * keeps virtual directories") << u"*"_s << false << all << root << virtualDirs;
        // Real folders without a dot still match this pattern, but the virtual directories go,
        // unlike with a single star.
        QTest::newRow("pattern *.* drops them") << u"*.*"_s << false << all << root << QStringList();
        QTest::newRow("pattern ignores case") << u"/*.TXT"_s << false << all << QStringList{u"report.txt"_s}
                                              << QStringList();
        // The filter applies to every real entry, so folder, empty and dotsonly vanish along with
        // the files; virtual directories are exempt.
        QTest::newRow("type filter hides folders too") << QString() << false << u"*.mp3;*.ogg"_s
                                                       << QStringList{u"song.mp3"_s} << virtualDirs;
        // An empty filter lets nothing real through; showing everything takes *.* instead.
        QTest::newRow("empty type filter") << QString() << false << QString() << QStringList() << virtualDirs;
        // Items after the blank one are not looked at, so song.mp3 stays out although *.mp3 would
        // match it.
        QTest::newRow("blank filter item ends the test") << QString() << false << u"*.txt; ;*.mp3"_s
                                                         << QStringList{u"report.txt"_s} << virtualDirs;
        QTest::newRow("one file") << u"/report.txt"_s << false << all << QStringList{u"report.txt"_s} << QStringList();
        // Naming a hidden file outright does not reveal it while hidden files are off.
        QTest::newRow("one hidden file") << u"/.hidden"_s << false << all << QStringList() << QStringList();
        QTest::newRow("empty folder") << u"/empty"_s << false << all << QStringList() << QStringList();
        // Without a leading slash the name is resolved against the current directory, here the
        // root.
        QTest::newRow("only hidden files") << u"dotsonly"_s << false << all << QStringList() << QStringList();
        QTest::newRow("only hidden files, shown") << u"dotsonly"_s << true << all << QStringList{u".a"_s}
                                                  << QStringList();
        // The folder songs is empty on disk, so no lines are right; virtual directories are added
        // to the root only.
        QTest::newRow("virtual directory") << u"/songs/"_s << false << all << QStringList() << QStringList();
    }

    void listingChoosesEntries()
    {
        QFETCH(QString, argument);
        QFETCH(bool, showHidden);
        QFETCH(QString, typeFilter);
        QFETCH(QStringList, real);
        QFETCH(QStringList, virtualDirs);
        // A copy, so the filter of one row does not reach the next.
        CUser user = m_User;
        user.m_strTypeFilter = typeFilter;
        QStringList names = Lines(Listing(argument, {.bNamesOnly = true, .bShowHiddenFiles = showHidden}, &user));
        // The virtual directories must be the last names and keep their order, so they are
        // compared before the rest is sorted.
        QCOMPARE(names.mid(names.size() - virtualDirs.size()), virtualDirs);
        names = names.mid(0, names.size() - virtualDirs.size());
        names.sort();
        // Sorted as well, because the row with hidden files appends .hidden at the end of its
        // list.
        real.sort();
        QCOMPARE(names, real);
    }

    void listingRefused_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("access");
        QTest::newRow("missing") << u"/nothing"_s << int(ACCESS_NOT_FOUND);
        QTest::newRow("below a file") << u"/report.txt/x"_s << int(ACCESS_NOT_FOUND);
        // The alias is configured, but without a folder behind it the answer is the same as for an
        // unknown name.
        QTest::newRow("virtual directory without its folder") << u"/gone"_s << int(ACCESS_NOT_FOUND);
        QTest::newRow("no list right") << u"/locked"_s << int(ACCESS_DENIED);
        // Climbing out of the root is denied, not quietly turned into the root.
        QTest::newRow("above the root") << u"/.."_s << int(ACCESS_DENIED);
        // The check has to hold for the path left once the pattern is split off, here "..".
        QTest::newRow("pattern above the root") << u"../*"_s << int(ACCESS_DENIED);
        // The folder /empty exists, so a name cut short at the NUL would be listed instead of
        // refused.
        QTest::newRow("NUL") << u"/empty"_s + QChar(u'\0') << int(ACCESS_NOT_FOUND);
    }

    void listingRefused()
    {
        QFETCH(QString, argument);
        QFETCH(int, access);
        QByteArray text = "untouched";
        QCOMPARE(BuildListingText(CVirtualFileSystem(m_User, u"/"_s), argument, {}, text), access);
        // A refused listing must leave the caller's buffer as it was, hence the marker text put in
        // above.
        QCOMPARE(text, "untouched");
    }

    // Dates in UTC or local time: the machine runs eight hours ahead of UTC
    // here (set before any time was read).
    void listingDateFollowsTimeFormat()
    {
        const QDateTime changed(QDate::currentDate().addDays(-2), QTime(14, 3), Qt::LocalTime);
        // In TZ strings a negative offset lies east of Greenwich, so XST-8 is UTC plus 28800
        // seconds. Without that zone in force the two times below could not differ by eight hours.
        QCOMPARE(changed.offsetFromUtc(), 8 * 3600);
        MakeFile(u"zone/at1403.txt"_s, 5, changed);
        CUser user = m_User;
        // With a single home folder and no virtual directories, the whole listing is one line and
        // can be compared in full.
        user.m_DirectoryArray = {Folder(Local(u"zone"_s), QString(), true)};
        const QString strLocal = Listing(QString(), {}, &user);
        const QString strUtc = Listing(QString(), {.bUtc = true}, &user);
        QCOMPARE(strLocal, FileLine(u"at1403.txt"_s, 5, changed) + u"\r\n"_s);
        QCOMPARE(strUtc, FileLine(u"at1403.txt"_s, 5, changed, true) + u"\r\n"_s);
        QVERIFY(strLocal.contains(u" 14:03 at1403.txt"_s));
        // 14:03 less eight hours, still on the same day.
        QVERIFY(strUtc.contains(u" 06:03 at1403.txt"_s));
    }

    // A file dated some months ahead shows its year, not a time that would
    // read as last year's.
    void futureDateShowsItsYear()
    {
        const QDateTime changed(QDate::currentDate().addDays(150), QTime(12, 0), Qt::LocalTime);
        MakeFile(u"ahead/next.txt"_s, 5, changed);
        CUser user = m_User;
        user.m_DirectoryArray = {Folder(Local(u"ahead"_s), QString(), true)};
        // The C locale gives English month names whatever the machine uses. A file dated 5 March
        // 2031 would have to end in " Mar 05 2031 next.txt".
        const QString strExpected = u" %1 %2 next.txt\r\n"_s.arg(QLocale::c().toString(changed.date(), u"MMM dd"_s),
                                                                QString::number(changed.date().year()));
        QCOMPARE(Listing(QString(), {}, &user).right(strExpected.size()), strExpected);
    }

    // The size field is 14 wide; a longer number follows the fixed text at
    // once. Sparse files make the sizes.
    void sizeFieldWidth()
    {
        // This size has 13 digits and gets one space of padding; the next has 14 and fills the
        // field. The file system that holds the temporary folder must accept sparse files of this
        // length.
        MakeFile(u"sizes/a13"_s, Q_INT64_C(1000000000000));
        MakeFile(u"sizes/b14"_s, Q_INT64_C(10000000000000));
        CUser user = m_User;
        user.m_DirectoryArray = {Folder(Local(u"sizes"_s), QString(), true)};
        const QString strText = Listing(QString(), {}, &user);
        // Two spaces before the number: one belongs to the fixed text, one is padding. The next
        // check has only the first.
        QVERIFY2(strText.contains(u"-rwx------ 1 user group  1000000000000 "_s), qPrintable(strText));
        QVERIFY2(strText.contains(u"-rwx------ 1 user group 10000000000000 "_s), qPrintable(strText));
    }

    // Entries as QFileInfo shows them, each alone in a folder: links are
    // followed, a broken link is a file of size 0 changed just now, and so is
    // a file dated exactly at the epoch; names that are not UTF-8 are left
    // out, a leading byte order mark is kept; times outside 1970 to 2037 are
    // shown as QDateTime shows them.
    void entriesAsQFileInfoShowsThem_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("linkTarget"); // empty: a file of 5 bytes
        QTest::addColumn<QDateTime>("changed");     // of the file
        QTest::addColumn<bool>("changedNow");       // a file line dated now is expected
        QTest::addColumn<QString>("line");          // else this line; empty: none
        const QDateTime noTime;
        // The target is relative to the link's own folder, odd/ plus the row name, so two steps up
        // reach the temporary root. The line carries the link's name with the target's size and
        // date.
        QTest::newRow("link to a file") << QByteArray("to-file") << QByteArray("../../home/report.txt") << noTime
                                        << false << FileLine(u"to-file"_s, 1234, m_tmReport);
        QTest::newRow("link to a folder") << QByteArray("to-folder") << QByteArray("../../home/folder") << noTime
                                          << false << FolderLine(u"to-folder"_s, Local(u"home/folder"_s));
        QTest::newRow("broken link") << QByteArray("broken") << QByteArray("missing") << noTime << true << QString();
        // The link can never be resolved, so it has to be treated like a broken one.
        QTest::newRow("link to itself") << QByteArray("loop") << QByteArray("loop") << noTime << true << QString();
        QTest::newRow("not UTF-8") << QByteArray("bad\xff") << QByteArray() << m_tmReport << false << QString();
        // C0 80 is an overlong form of NUL, which strict UTF-8 does not allow.
        QTest::newRow("overlong") << QByteArray("over\xc0\x80") << QByteArray() << m_tmReport << false << QString();
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf" "bom") << QByteArray() << m_tmReport << false
                                         << FileLine(u"\ufeffbom"_s, 5, m_tmReport);
        QTest::newRow("the epoch") << QByteArray("epoch") << QByteArray() << QDateTime::fromSecsSinceEpoch(0) << true
                                   << QString();
        // One second and 400 days before the epoch, the last second of 2037 and the first of 2038
        // in UTC, and the start of 2100: the edges of the 1970 to 2037 range and points well
        // outside it.
        for (const qint64 nSecond : {qint64(-1), qint64(-400) * 86400, qint64(2145916799), qint64(2145916800),
                                     qint64(4102444800)}) {
            const QByteArray name = "at" + QByteArray::number(nSecond);
            const QDateTime changed = QDateTime::fromSecsSinceEpoch(nSecond);
            QTest::newRow(name.constData()) << name << QByteArray() << changed << false
                                            << FileLine(QString::fromLatin1(name), 5, changed);
        }
    }

    void entriesAsQFileInfoShowsThem()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, linkTarget);
        QFETCH(QDateTime, changed);
        QFETCH(bool, changedNow);
        QFETCH(QString, line);
        // Each row gets its own folder, so the listing holds this one entry or nothing.
        const QString strFolder = Local(u"odd/"_s + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(strFolder));
        // Joined as raw bytes, since a QString could not carry names that are not valid UTF-8; the
        // entry is therefore made with system calls below.
        const QByteArray path = QFile::encodeName(strFolder) + '/' + name;
        // QTemporaryDir could not remove a name Qt cannot decode.
        const auto removeEntry = qScopeGuard([&] { ::unlink(path.constData()); });
        if (linkTarget.isEmpty()) {
            // Only rows without a link target make a file, and only they use the "changed" column.
            const int nFile = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
            QVERIFY(nFile >= 0);
            QCOMPARE(::write(nFile, "12345", 5), 5);
            ::close(nFile);
            // The first element is the access time, the second the modification time that the
            // listing shows.
            const timespec times[2] = {{time_t(changed.toSecsSinceEpoch()), 0}, {time_t(changed.toSecsSinceEpoch()), 0}};
            QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        } else {
            // The target is not looked up when the link is made, so missing and circular ones can
            // be created.
            QCOMPARE(::symlink(linkTarget.constData(), path.constData()), 0);
        }
        CUser user = m_User;
        user.m_DirectoryArray = {Folder(strFolder, QString(), true)};
        // The listing reads the clock itself at some point between these two moments. If the
        // minute turns over meanwhile, the line matches only one of them, so either is accepted.
        const QDateTime before = QDateTime::currentDateTime();
        const QString strText = Listing(QString(), {}, &user);
        const QDateTime after = QDateTime::currentDateTime();
        if (changedNow) {
            const QString strName = QString::fromLatin1(name);
            const qint64 nSize = linkTarget.isEmpty() ? 5 : 0; // a broken link has no size
            QVERIFY2(strText == FileLine(strName, nSize, before) + u"\r\n"_s
                         || strText == FileLine(strName, nSize, after) + u"\r\n"_s,
                     qPrintable(strText));
        } else {
            // An empty expected line means the entry is left out and the whole listing is empty.
            QCOMPARE(strText, line.isEmpty() ? QString() : line + u"\r\n"_s);
        }
    }

    // Ten thousand entries: one pass over the folder, one status read per
    // entry, the text grown in place.
    void largeFolderIsFast()
    {
        QVERIFY(QDir().mkpath(Local(u"many"_s)));
        // Numbers are padded to five digits, from file-00000.dat to file-09999.dat, so all names
        // have the same length.
        for (int i = 0; i < 10000; ++i)
            QVERIFY(TestData::writeAll(Local(u"many/file-%1.dat"_s.arg(i, 5, 10, QChar(u'0'))), "x"));
        CUser user = m_User;
        user.m_DirectoryArray = {Folder(Local(u"many"_s), QString(), true)};
        QElapsedTimer timer;
        // Started after the files are made, so only building the listing is timed.
        timer.start();
        const QString strText = Listing(QString(), {}, &user);
        const qint64 nElapsed = timer.elapsed();
        qInfo("10000 entries listed in %lld ms", nElapsed);
        // The count comes first: a listing that lost entries must not pass for being quick.
        QCOMPARE(Lines(strText).size(), 10000);
        QVERIFY2(nElapsed < 2000, qPrintable(u"%1 ms"_s.arg(nElapsed)));
    }
};

QTEST_GUILESS_MAIN(TestDirectoryListing)
#include "tst_directorylisting.moc"
