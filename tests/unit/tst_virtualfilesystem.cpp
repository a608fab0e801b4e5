// The path logic of one user's view of the disk, against a small tree made
// in a temporary folder:
//
//   home/           the root "/": every right
//     pub/readme.txt, pub/sub/, config/, .profile
//   media/songs/    alias "songs": list and download only
//     a.mp3, deep/, incoming/ (alias "inbox": list and upload)
//   media/shadow/   alias "pub", hidden by the real home/pub
//   other/secret.txt, HOME/x.txt   outside the account
#include "ftp/VirtualFileSystem.h"
#include "support/TestData.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Built from a QChar so that the string holds one real character. Appending it puts a NUL in the
// middle of a path without cutting off what follows.
const QString strNul = QString(QChar(u'\0'));

} // namespace

// initTestCase builds the tree and the account once, and the tests after it only read them: upload
// and create rows ask for a verdict and write nothing. A test that needs another account changes a
// copy of m_User. Most tests come as a pair, where the _data method fills the table and its
// namesake runs once per row.
class TestVirtualFileSystem : public QObject
{
    Q_OBJECT

private:
    // Root of the test tree, removed from the disk together with this object.
    QTemporaryDir m_Dir;
    CUser m_User;

    // A path below the temporary folder; "" stays "".
    QString Local(const QString& strRelative) const
    {
        return strRelative.isEmpty() ? QString() : m_Dir.path() + u'/' + strRelative;
    }
    // Each call makes a fresh view, so the current folder of one row cannot carry over into the
    // next.
    CVirtualFileSystem FileSystem(const QString& strCurrentDir = u"/"_s) const
    {
        return CVirtualFileSystem(m_User, strCurrentDir);
    }
    // A failed QVERIFY leaves just this helper, not its caller, but the failure is still recorded.
    // Recorded during initTestCase, it keeps the test methods from running.
    void MakeFile(const QString& strRelative) { QVERIFY(TestData::writeAll(Local(strRelative), "data")); }
    void MakeFolder(const QString& strRelative) { QVERIFY(QDir().mkpath(Local(strRelative))); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Dir.isValid());
        // mkpath also makes missing parents, which is why home and media/songs have no entry of
        // their own. HOME is meant to be a second folder beside home, so the case twin rows need a
        // disk that tells upper from lower case. Folders come before the files that go into them.
        for (const QString& folder : {u"home/pub/sub"_s, u"home/config"_s, u"media/songs/deep"_s,
                                      u"media/songs/incoming"_s, u"media/shadow"_s, u"other"_s, u"HOME"_s})
            MakeFolder(folder);
        for (const QString& file :
             {u"home/pub/readme.txt"_s, u"home/.profile"_s, u"media/songs/a.mp3"_s, u"other/secret.txt"_s, u"HOME/x.txt"_s})
            MakeFile(file);
        const CDirectory everyRight{.m_strDir = QString(), .m_strAlias = QString(), .m_bAllowDownload = true,
                                    .m_bAllowUpload = true, .m_bAllowRename = true, .m_bAllowDelete = true,
                                    .m_bAllowCreateDirectory = true, .m_bAllowList = true};
        CDirectory home = everyRight;
        home.m_strDir = Local(u"home"_s);
        home.m_bIsHomeDir = true;
        // The hidden alias gets every right too, so only the order of lookup, not a missing right,
        // can explain why /pub leads to home/pub.
        CDirectory shadow = everyRight;
        shadow.m_strDir = Local(u"media/shadow"_s);
        shadow.m_strAlias = u"pub"_s;
        // The order matters. withoutHomeNothingResolves drops the first entry to lose the home
        // folder, and getVirtualPath expects songs to be found before the incoming folder inside
        // it. Rights not named in an entry are expected to be refused, such as upload in songs.
        m_User.m_DirectoryArray = {
            home,
            {.m_strDir = Local(u"media/songs"_s), .m_strAlias = u"songs"_s, .m_bAllowDownload = true, .m_bAllowList = true},
            {.m_strDir = Local(u"media/songs/incoming"_s), .m_strAlias = u"inbox"_s, .m_bAllowUpload = true,
             .m_bAllowList = true},
            shadow};
    }

    void getLocalPath_data()
    {
        QTest::addColumn<QString>("currentDir");
        QTest::addColumn<QString>("virtualPath");
        // Relative to the temporary folder, with an empty value for that folder itself. Rows that
        // do not resolve also expect a path, since the text is filled in either way.
        QTest::addColumn<QString>("local");
        QTest::addColumn<bool>("resolved");

        QTest::newRow("root") << u"/"_s << u"/"_s << u"home"_s << true;
        QTest::newRow("absolute file") << u"/"_s << u"/pub/readme.txt"_s << u"home/pub/readme.txt"_s << true;
        QTest::newRow("relative to a subfolder") << u"/pub"_s << u"sub"_s << u"home/pub/sub"_s << true;
        QTest::newRow(".. to the parent") << u"/pub/sub"_s << u".."_s << u"home/pub"_s << true;
        QTest::newRow("alias") << u"/"_s << u"/songs/deep"_s << u"media/songs/deep"_s << true;
        // Only the alias is matched without case; the result has the spelling of the configured
        // folder.
        QTest::newRow("alias ignores case") << u"/"_s << u"/SONGS"_s << u"media/songs"_s << true;
        // The step up follows the virtual tree. On the disk the parent of media/songs is media,
        // which the user has no name for.
        QTest::newRow(".. from an alias leads home") << u"/songs"_s << u".."_s << u"home"_s << true;
        // The first step up stays on the disk side, from deep to media/songs. The second leaves
        // the alias and lands in home.
        QTest::newRow(".. twice from inside an alias") << u"/"_s << u"/songs/deep/../.."_s << u"home"_s << true;
        QTest::newRow("leading dots trimmed") << u"/"_s << u"/.config"_s << u"home/config"_s << true;
        QTest::newRow("trailing dots trimmed") << u"/"_s << u"/pub../sub."_s << u"home/pub/sub"_s << true;
        // A step of one dot or of three or more vanishes, while exactly two dots go up.
        QTest::newRow("dot and dots-only steps dropped") << u"/"_s << u"/./pub/.../sub/"_s << u"home/pub/sub"_s << true;
        QTest::newRow("real folder hides the alias") << u"/"_s << u"/pub"_s << u"home/pub"_s << true;
        // Below /pub the word songs is an ordinary folder name. No such folder exists, so the call
        // fails with the plain joined text.
        QTest::newRow("alias only below the root") << u"/"_s << u"/pub/songs"_s << u"home/pub/songs"_s << false;
        // The missing step makes the result false for good, yet ".." still takes it off again. The
        // text therefore ends at home/pub, which does exist: callers must look at the return
        // value, not just at the path.
        QTest::newRow("missing step, rest still applied") << u"/"_s << u"/gone/../pub"_s << u"home/pub"_s << false;
        // Resolving sets no upper bound and reports success for the parent of home. Refusing it is
        // left to the rights check, as the "above the root" row of checkDirectoryAccess shows.
        QTest::newRow(".. above home resolves on the text") << u"/"_s << u"/.."_s << QString() << true;
        QTest::newRow("NUL in a step") << u"/"_s << u"/pub"_s + strNul + u"x"_s << u"home/pub"_s + strNul + u"x"_s << false;
    }

    void getLocalPath()
    {
        QFETCH(QString, currentDir);
        QFETCH(QString, virtualPath);
        QFETCH(QString, local);
        QFETCH(bool, resolved);
        QString strLocal;
        QCOMPARE(FileSystem(currentDir).GetLocalPath(virtualPath, strLocal), resolved);
        // Local() keeps an empty string empty, so the temporary folder itself has to be named
        // here.
        QCOMPARE(strLocal, local.isEmpty() ? m_Dir.path() : Local(local));
    }

    void withoutHomeNothingResolves_data()
    {
        QTest::addColumn<bool>("homeWithoutFolder");
        QTest::newRow("no home entry") << false;
        QTest::newRow("home entry without folder") << true;
    }

    // Both forms of a missing home must act alike: no entry at all, and an entry flagged as home
    // whose folder is empty.
    void withoutHomeNothingResolves()
    {
        QFETCH(bool, homeWithoutFolder);
        // A copy, because m_User is shared with the tests that follow.
        CUser user = m_User;
        user.m_DirectoryArray.removeFirst();
        if (homeWithoutFolder)
            user.m_DirectoryArray.prepend(
                {.m_strDir = QString(), .m_strAlias = QString(), .m_bAllowList = true, .m_bIsHomeDir = true});
        const CVirtualFileSystem fileSystem(user, u"/"_s);
        QString strLocal = u"untouched"_s;
        QVERIFY(!fileSystem.GetLocalPath(u"/"_s, strLocal));
        // On this failure the output argument keeps its old value, unlike a missing step, where a
        // path is still written.
        QCOMPARE(strLocal, u"untouched"_s);
        QString strVirtual;
        QVERIFY(!fileSystem.GetVirtualPath(Local(u"home"_s), strVirtual));
        // With an empty home folder in front, a virtual path could turn into the same absolute
        // path on the disk. These names commonly exist on Unix, so a lookup that slipped through
        // would find something there.
        QCOMPARE(fileSystem.CheckFileAccess(u"/etc/passwd"_s, FTP_DOWNLOAD, strLocal), int(ACCESS_NOT_FOUND));
        QCOMPARE(fileSystem.CheckDirectoryAccess(u"/etc"_s, FTP_LIST, strLocal), int(ACCESS_DIR_NOT_FOUND));
        // The songs entry is still configured with its list right, but aliases hang below the
        // root, and without a home there is no root.
        QCOMPARE(fileSystem.CheckDirectoryAccess(u"/songs"_s, FTP_LIST, strLocal), int(ACCESS_DIR_NOT_FOUND));
    }

    void getVirtualPath_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("virtualPath");

        QTest::newRow("home") << u"home"_s << u"/"_s;
        QTest::newRow("home with trailing slash") << u"home/"_s << u"/"_s;
        QTest::newRow("below home") << u"home/pub/sub"_s << u"/pub/sub"_s;
        QTest::newRow("alias folder") << u"media/songs"_s << u"/songs"_s;
        QTest::newRow("below an alias") << u"media/songs/deep/"_s << u"/songs/deep"_s;
        // The incoming folder has its own alias inbox, but songs stands earlier in the list and
        // also holds the path. The answer is the first match, not the closest one.
        QTest::newRow("first holding entry wins") << u"media/songs/incoming/x"_s << u"/songs/incoming/x"_s;
    }

    void getVirtualPath()
    {
        QFETCH(QString, local);
        QFETCH(QString, virtualPath);
        QString strVirtual;
        QVERIFY(FileSystem().GetVirtualPath(Local(local), strVirtual));
        QCOMPARE(strVirtual, virtualPath);
    }

    // Only the leading home folder is replaced, not a repeat of its text
    // further down.
    void getVirtualPathKeepsRepeatedFolderNames()
    {
        // Local() returns an absolute path, so joining two puts the home text in twice. With the
        // temporary folder at /t this is /t/home/nest/t/home/file, and the expected result is
        // /nest/t/home/file. Nothing of that name is on the disk: the translation works on text.
        const QString strLocal = Local(u"home/nest"_s) + Local(u"home/file"_s);
        QString strVirtual;
        QVERIFY(FileSystem().GetVirtualPath(strLocal, strVirtual));
        QCOMPARE(strVirtual, u"/nest"_s + Local(u"home/file"_s));
    }

    void hasPermission_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("granted");

        QTest::newRow("home lists") << u"home"_s << int(FTP_LIST) << true;
        // The folder new does not exist. Rights are judged by the path, which lets them be asked
        // before something is created.
        QTest::newRow("below home inherits") << u"home/pub/sub/new"_s << int(FTP_CREATE_DIR) << true;
        QTest::newRow("read-only alias refuses upload") << u"media/songs/deep"_s << int(FTP_UPLOAD) << false;
        QTest::newRow("read-only alias allows download") << u"media/songs/deep/f"_s << int(FTP_DOWNLOAD) << true;
        // Rights of nested entries are not merged. For incoming/x the inner entry grants upload
        // although songs refuses it, and in the next row it refuses download although songs grants
        // it.
        QTest::newRow("nearest configured folder decides") << u"media/songs/incoming/x"_s << int(FTP_UPLOAD) << true;
        QTest::newRow("nearest folder lacks download") << u"media/songs/incoming/x"_s << int(FTP_DOWNLOAD) << false;
        // Spelled in capitals this is not the configured incoming folder, so songs becomes the
        // nearest entry and its missing upload right decides.
        QTest::newRow("configured folder keeps its case") << u"media/songs/INCOMING/x"_s << int(FTP_UPLOAD) << false;
        QTest::newRow("trailing slash") << u"home/"_s << int(FTP_DELETE) << true;
        QTest::newRow("above home") << QString() << int(FTP_LIST) << false;
        QTest::newRow("outside folder") << u"other"_s << int(FTP_DOWNLOAD) << false;
        QTest::newRow("case twin of home") << u"HOME/x.txt"_s << int(FTP_DOWNLOAD) << false;
        // The text begins with the home folder, so a plain comparison of prefixes would grant
        // this.
        QTest::newRow("dot-dot out of home") << u"home/../other"_s << int(FTP_LIST) << false;
        // A number that is no known right is refused even in home, where every right is set.
        QTest::newRow("unknown right") << u"home"_s << 7 << false;
    }

    void hasPermission()
    {
        QFETCH(QString, local);
        QFETCH(int, right);
        QFETCH(bool, granted);
        QCOMPARE(FileSystem().HasPermission(local.isEmpty() ? m_Dir.path() : Local(local), right), granted);
    }

    void isVirtualDirectoryRoot_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<bool>("root");
        QTest::newRow("alias folder") << Local(u"media/songs"_s) << true;
        QTest::newRow("with trailing slash") << Local(u"media/songs/"_s) << true;
        // Here case counts, although a lookup by alias ignores it: this compares disk folders, not
        // alias names.
        QTest::newRow("other case") << Local(u"media/SONGS"_s) << false;
        QTest::newRow("below the alias folder") << Local(u"media/songs/deep"_s) << false;
        // The home folder is the root of the whole view, but it is not reached through an alias.
        QTest::newRow("home") << Local(u"home"_s) << false;
    }

    void isVirtualDirectoryRoot()
    {
        QFETCH(QString, local);
        QFETCH(bool, root);
        QCOMPARE(FileSystem().IsVirtualDirectoryRoot(local), root);
    }

    void checkFileAccess_data()
    {
        QTest::addColumn<QString>("currentDir");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("local");

        // Plain int copies, because a value streamed into a row must have exactly the type its
        // column was declared with.
        const int ok = ACCESS_OK;
        const int notFound = ACCESS_NOT_FOUND;
        const int denied = ACCESS_DENIED;
        QTest::newRow("file") << u"/"_s << u"/pub/readme.txt"_s << int(FTP_DOWNLOAD) << ok << u"home/pub/readme.txt"_s;
        QTest::newRow("relative") << u"/pub"_s << u"readme.txt"_s << int(FTP_DOWNLOAD) << ok << u"home/pub/readme.txt"_s;
        QTest::newRow("backslashes") << u"/"_s << u"pub\\readme.txt"_s << int(FTP_DOWNLOAD) << ok << u"home/pub/readme.txt"_s;
        QTest::newRow("doubled slashes") << u"/"_s << u"//pub//readme.txt//"_s << int(FTP_DOWNLOAD) << ok
                                         << u"home/pub/readme.txt"_s;
        // Dots are trimmed from folder steps only. The last step is a file name and stays as
        // given, or .profile could not be reached.
        QTest::newRow("file name not trimmed") << u"/"_s << u".profile"_s << int(FTP_DOWNLOAD) << ok << u"home/.profile"_s;
        QTest::newRow("missing file") << u"/"_s << u"/pub/gone.txt"_s << int(FTP_DOWNLOAD) << notFound
                                      << u"home/pub/gone.txt"_s;
        // The delete right is there, but a file check accepts only files. The path is filled in
        // nevertheless.
        QTest::newRow("folder in place of a file") << u"/"_s << u"/pub/sub"_s << int(FTP_DELETE) << notFound
                                                   << u"home/pub/sub"_s;
        QTest::newRow("upload needs no file") << u"/"_s << u"/pub/new.txt"_s << int(FTP_UPLOAD) << ok
                                              << u"home/pub/new.txt"_s;
        // An upload may name a new file but not a new folder: when the folder part does not
        // resolve, the path stays empty.
        QTest::newRow("upload into a missing folder") << u"/"_s << u"/gone/new.txt"_s << int(FTP_UPLOAD) << notFound
                                                      << QString();
        QTest::newRow("alias file") << u"/"_s << u"/songs/a.mp3"_s << int(FTP_DOWNLOAD) << ok << u"media/songs/a.mp3"_s;
        QTest::newRow("alias file, relative") << u"/songs"_s << u"a.mp3"_s << int(FTP_DOWNLOAD) << ok
                                              << u"media/songs/a.mp3"_s;
        // The text would end at an existing file. The folder part has already failed at gone, and
        // that failure stands.
        QTest::newRow("file behind a missing step and ..") << u"/"_s << u"/gone/../pub/readme.txt"_s
                                                           << int(FTP_DOWNLOAD) << notFound << QString();
        QTest::newRow("alias refuses delete") << u"/"_s << u"/songs/a.mp3"_s << int(FTP_DELETE) << denied
                                              << u"media/songs/a.mp3"_s;
        QTest::newRow("alias refuses upload") << u"/songs"_s << u"new.mp3"_s << int(FTP_UPLOAD) << denied
                                              << u"media/songs/new.mp3"_s;
        // This row and the next reach one disk folder by two virtual paths. Both get the same
        // verdict, since rights hang on the disk path and not on the name used.
        QTest::newRow("configured subfolder allows upload") << u"/"_s << u"/songs/incoming/new"_s << int(FTP_UPLOAD)
                                                            << ok << u"media/songs/incoming/new"_s;
        QTest::newRow("same folder by its alias") << u"/"_s << u"/inbox/new"_s << int(FTP_UPLOAD) << ok
                                                  << u"media/songs/incoming/new"_s;
        // The file exists and its path is worked out, so the refusal comes from the missing right
        // and not from a failed lookup.
        QTest::newRow("dot-dot to an outside file") << u"/"_s << u"/../other/secret.txt"_s << int(FTP_DOWNLOAD)
                                                    << denied << u"other/secret.txt"_s;
        QTest::newRow("dot-dot from a subfolder") << u"/pub/sub"_s << u"../../../other/secret.txt"_s
                                                  << int(FTP_DOWNLOAD) << denied << u"other/secret.txt"_s;
        QTest::newRow("dot-dot to the case twin of home") << u"/"_s << u"/../HOME/x.txt"_s << int(FTP_DOWNLOAD)
                                                          << denied << u"HOME/x.txt"_s;
        QTest::newRow("upload to the case twin of home") << u"/"_s << u"/../HOME/new"_s << int(FTP_UPLOAD) << denied
                                                         << u"HOME/new"_s;
        // The last step is taken as a name and not walked, so the folder is pub and the file is
        // "..". That is a folder on the disk, hence not found.
        QTest::newRow("dot-dot as the file name") << u"/"_s << u"pub/.."_s << int(FTP_DOWNLOAD) << notFound
                                                  << u"home/pub/.."_s;
        QTest::newRow("empty") << u"/"_s << QString() << int(FTP_UPLOAD) << notFound << QString();
        QTest::newRow("only slashes") << u"/"_s << u"//"_s << int(FTP_UPLOAD) << notFound << QString();
        // Refused before a path is formed. System calls end a name at the NUL, so readme.txt would
        // be touched instead of the name that was asked for.
        QTest::newRow("NUL in the name") << u"/"_s << u"pub/readme.txt"_s + strNul + u".jpg"_s << int(FTP_UPLOAD)
                                         << notFound << QString();
        QTest::newRow("NUL in the folder") << u"/"_s << u"pub"_s + strNul + u"/x"_s << int(FTP_UPLOAD) << notFound
                                           << QString();
        // 300 letters exceed the 255 that common file systems allow for a name. The outcome must
        // be an ordinary "not found".
        QTest::newRow("very long name") << u"/"_s << u"/pub/"_s + QString(300, u'n') << int(FTP_DOWNLOAD)
                                        << notFound << u"home/pub/"_s + QString(300, u'n');
        // 6001 characters in 3001 steps, more than Linux takes as a path. The first step is
        // missing already.
        QTest::newRow("very long path") << u"/"_s << u"a/"_s.repeated(3000) + u"f"_s << int(FTP_UPLOAD) << notFound
                                        << QString();
    }

    void checkFileAccess()
    {
        QFETCH(QString, currentDir);
        QFETCH(QString, path);
        QFETCH(int, right);
        QFETCH(int, result);
        QFETCH(QString, local);
        QString strLocal;
        QCOMPARE(FileSystem(currentDir).CheckFileAccess(path, right, strLocal), result);
        // Cleaning both sides ignores doubled slashes and folds "..", so home/pub/.. is compared
        // as home. An empty column demands an empty path here, unlike in checkDirectoryAccess.
        QCOMPARE(QDir::cleanPath(strLocal), QDir::cleanPath(Local(local)));
    }

    void checkDirectoryAccess_data()
    {
        QTest::addColumn<QString>("currentDir");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("local");

        const int ok = ACCESS_OK;
        const int notFound = ACCESS_DIR_NOT_FOUND;
        const int denied = ACCESS_DENIED;
        // An empty path stands for the root, not for the current folder /pub. It does so for
        // listing alone: the next row shows that a delete without a path finds nothing.
        QTest::newRow("empty lists the root") << u"/pub"_s << QString() << int(FTP_LIST) << ok << u"home"_s;
        QTest::newRow("empty for other rights") << u"/"_s << QString() << int(FTP_DELETE) << notFound << QString();
        QTest::newRow("/") << u"/pub"_s << u"/"_s << int(FTP_LIST) << ok << u"home"_s;
        QTest::newRow("//") << u"/pub"_s << u"//"_s << int(FTP_LIST) << ok << u"home"_s;
        QTest::newRow("backslash") << u"/pub"_s << u"\\"_s << int(FTP_LIST) << ok << u"home"_s;
        QTest::newRow("relative") << u"/pub"_s << u"sub"_s << int(FTP_LIST) << ok << u"home/pub/sub"_s;
        QTest::newRow("dot-dot") << u"/pub/sub"_s << u".."_s << int(FTP_LIST) << ok << u"home/pub"_s;
        QTest::newRow("leading dot trimmed") << u"/"_s << u".config"_s << int(FTP_LIST) << ok << u"home/config"_s;
        QTest::newRow("alias") << u"/"_s << u"songs"_s << int(FTP_LIST) << ok << u"media/songs"_s;
        QTest::newRow("above the root") << u"/"_s << u"/.."_s << int(FTP_LIST) << denied << QString();
        // Forty steps are more than the temporary folder is deep. Going up stops at the top of the
        // disk, and the "/" in the column is compared as it stands.
        QTest::newRow("far above the root") << u"/pub"_s << u"../"_s.repeated(40) << int(FTP_LIST) << denied << u"/"_s;
        QTest::newRow("outside folder") << u"/"_s << u"/../other"_s << int(FTP_LIST) << denied << u"other"_s;
        QTest::newRow("case twin of home") << u"/"_s << u"/../HOME"_s << int(FTP_LIST) << denied << u"HOME"_s;
        QTest::newRow("file in place of a folder") << u"/"_s << u"/pub/readme.txt"_s << int(FTP_LIST) << notFound
                                                   << u"home/pub/readme.txt"_s;
        QTest::newRow("missing folder") << u"/"_s << u"/gone"_s << int(FTP_LIST) << notFound << u"home/gone"_s;
        // For the create right, "ok" means that the folder is already there.
        QTest::newRow("existing folder to create") << u"/"_s << u"/pub"_s << int(FTP_CREATE_DIR) << ok << u"home/pub"_s;
        // Here "not found" is the answer for a folder that may be created: the right is granted
        // and nothing is there yet. The full path is returned although three levels are missing.
        QTest::newRow("new folders to create") << u"/"_s << u"a/b/c"_s << int(FTP_CREATE_DIR) << notFound
                                               << u"home/a/b/c"_s;
        QTest::newRow("create in a read-only alias") << u"/"_s << u"/songs/new"_s << int(FTP_CREATE_DIR) << denied
                                                     << u"media/songs/new"_s;
        QTest::newRow("create above the root") << u"/"_s << u"/../new"_s << int(FTP_CREATE_DIR) << denied
                                               << u"new"_s;
        // No folder is spelled this way, so the refusal cannot depend on finding one. The spelling
        // alone keeps the path out of home.
        QTest::newRow("create in a missing case twin") << u"/"_s << u"/../HoMe/new"_s << int(FTP_CREATE_DIR)
                                                       << denied << u"HoMe/new"_s;
        QTest::newRow("NUL") << u"/"_s << u"/pub"_s + strNul << int(FTP_LIST) << notFound
                             << u"home/pub"_s + strNul;
        // Listing such a name just finds nothing, but creation must be denied: "not found" would
        // read as leave to create the folder.
        QTest::newRow("create with NUL") << u"/"_s << u"/new"_s + strNul + u"x"_s << int(FTP_CREATE_DIR) << denied
                                         << u"home/new"_s + strNul + u"x"_s;
    }

    void checkDirectoryAccess()
    {
        QFETCH(QString, currentDir);
        QFETCH(QString, path);
        QFETCH(int, right);
        QFETCH(int, result);
        QFETCH(QString, local);
        QString strLocal;
        QCOMPARE(FileSystem(currentDir).CheckDirectoryAccess(path, right, strLocal), result);
        // The column has three forms: "/" is literal, other text lies below the temporary folder,
        // and an empty value with a denial means that folder itself. Empty together with "not
        // found" leaves the path unchecked.
        if (local == u"/"_s)
            QCOMPARE(strLocal, local);
        else if (!local.isEmpty())
            QCOMPARE(strLocal, Local(local));
        else if (result == ACCESS_DENIED)
            QCOMPARE(strLocal, m_Dir.path());
    }

    // The destination check of a rename: a path is inside when it lies at
    // or below a folder of the account as the disk spells it.
    void isInsideAccountFolders_data()
    {
        // These rows hold full paths, so the empty row passes a truly empty string and not the
        // temporary folder.
        QTest::addColumn<QString>("local");
        QTest::addColumn<bool>("inside");
        QTest::newRow("home") << Local(u"home"_s) << true;
        // A rename target need not exist yet, so the answer cannot require it on the disk.
        QTest::newRow("below an alias folder") << Local(u"media/songs/new"_s) << true;
        // Two steps up from home/pub leave the account at other/x, so the steps must count before
        // the comparison with home.
        QTest::newRow("dot-dot out") << Local(u"home/pub/../../other/x"_s) << false;
        QTest::newRow("dot-dot as the last step") << Local(u"home/.."_s) << false;
        // The text starts with home, but the match has to end at a slash or at the end of the
        // path.
        QTest::newRow("prefix of a folder name") << Local(u"homework"_s) << false;
        QTest::newRow("case twin") << Local(u"HOME/new"_s) << false;
        QTest::newRow("empty") << QString() << false;
    }

    void isInsideAccountFolders()
    {
        QFETCH(QString, local);
        QFETCH(bool, inside);
        QCOMPARE(FileSystem().IsInsideAccountFolders(local), inside);
    }
};

QTEST_GUILESS_MAIN(TestVirtualFileSystem)
#include "tst_virtualfilesystem.moc"
