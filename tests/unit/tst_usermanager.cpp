/*
 * Exercises the account store end to end: a test fills a CUserManager or its file, makes some
 * calls, and then checks the accounts in memory, the bytes of users.xml or the notifications sent.
 * init gives each test a fresh temporary folder and points the application directory at it, so a
 * second CUserManager built inside a test reads the same file that m_store wrote. That second
 * store is the usual proof that a change was saved. cleanup takes this down in reverse order.
 * Names are matched without regard to case, so tests often spell a name differently from the
 * stored one.
 */
#include "accounts/UserManager.h"
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "support/FileSizeLimit.h"
#include "support/TestData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The login test of the store: the password opens the account.
bool Opens(const CUserManager& store, const QString& name, const QString& password)
{
    CUser user;
    return store.Authenticate(name, password, user);
}

using Notification = std::pair<QString, AccountChange>;

CDirectory Folder(const QString& path, const QString& alias, bool bHome)
{
    CDirectory dir;
    dir.m_strDir = path;
    dir.m_strAlias = alias;
    dir.m_bIsHomeDir = bHome;
    return dir;
}

// The accounts behind tests/fixtures/accounts/written_two_users.xml.
QList<CUser> TwoUsers()
{
    // Each call hashes the password afresh, so the lists from two calls need not hold the same
    // hash for bob. A test that compares bob must keep one list and compare with that; anonymous
    // has no password and compares equal across calls.
    CUser bob;
    bob.m_strName = u"bob"_s;
    bob.SetPassword(u"s3cret"_s);
    bob.m_bIsAdministrator = true;
    bob.m_bAllowChangePassword = true;
    bob.m_nMaxDownloadSpeed = 250;
    bob.m_nMaxUploadSpeed = 64;
    bob.m_nDiskSpaceMax = 10737418240;
    bob.m_nDiskSpaceUsed = 4096;
    bob.m_strTypeFilter = u"*.txt;*.jpg"_s;
    bob.m_strFullName = u"王小明"_s;
    bob.m_strNotes = u"Tom & Jerry <\"friends\"> 'ok'"_s;
    CDirectory home = Folder(u"/srv/ftp/bob"_s, QString(), true);
    home.m_bAllowCreateDirectory = home.m_bAllowDownload = home.m_bAllowUpload = home.m_bAllowList = true;
    CDirectory shared = Folder(u"/data/共用"_s, u"shared docs"_s, false);
    shared.m_bAllowDownload = shared.m_bAllowList = true;
    bob.m_DirectoryArray = {home, shared};

    CUser anonymous;
    anonymous.m_strName = u"anonymous"_s;
    anonymous.m_bAccountDisabled = true;
    return {bob, anonymous};
}

// The file with each hash replaced by HASH, the one part that differs from
// one save to the next.
QByteArray MaskHashes(const QByteArray& file)
{
    // Without the mark the bytes are returned as they are, so a store that wrote another encoding
    // fails the comparison and is not helped along by the conversion below.
    if (!file.startsWith("\xFF\xFE"))
        return file;
    const QByteArray units = file.mid(2);
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(units.constData()),
                                      units.size() / 2);
    // Matches a filled element whose text starts with $y$. An empty PASSWORD element stays as it
    // is, so a hash written where none belongs, or a missing one, still shows as a difference.
    static const QRegularExpression hash(u"<PASSWORD>\\$y\\$[./0-9A-Za-z$]+</PASSWORD>"_s);
    text.replace(hash, u"<PASSWORD>HASH</PASSWORD>"_s);
    return TestData::utf16WithBom(text);
}

QByteArray Fixture(const QString& name)
{
    return TestData::readAll(TestData::fixturePath(u"accounts/"_s + name));
}

// GetUserList appends, so the list has to start empty for the result to equal the store's
// accounts.
QList<CUser> UsersOf(const CUserManager& store)
{
    QList<CUser> users;
    store.GetUserList(users);
    return users;
}

} // namespace

// QtTest runs init and cleanup around each test function and also around each data row, so a row
// of diskSpace or damagedFilesLoadEmpty starts with an empty folder and leaves nothing to the
// next.
class TestUserManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CUserManager> m_store;
    // Filled in the order of the changes. The string is the name as the caller spelled it, not as
    // the store holds it.
    std::vector<Notification> m_notifications;

    QString UsersPath() const { return m_dir->filePath(u"users.xml"_s); }

    // The listener captures this and writes to m_notifications, so it must not run after the test
    // object is gone. cleanup drops the store, and the listener with it, long before that.
    void ListenForChanges()
    {
        m_store->SetChangeListener([this](const QString& name, AccountChange change) {
            m_notifications.emplace_back(name, change);
        });
    }

    // A store holding `users`, saved, with its notifications recorded.
    void StartWith(const QList<CUser>& users)
    {
        m_store->UpdateUserList(users);
        ListenForChanges();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The override has to be in place before a store touches its file, or FilePath would lead
        // to the real application directory.
        SetAppDirectoryOverride(m_dir->path());
        m_store = std::make_unique<CUserManager>();
        m_notifications.clear();
    }

    void cleanup()
    {
        m_store.reset();
        SetAppDirectoryOverride(QString());
        m_dir.reset();
    }

    void writesTheFixedLayoutOwnerOnly()
    {
        m_store->UpdateUserList(TwoUsers());
        QCOMPARE(CUserManager::FilePath(), UsersPath());
        // The fixture is compared unmasked, so it must itself contain the word HASH where bob's
        // hash would be. Everything else, from the order of the elements to the line ends, has to
        // match byte for byte.
        QCOMPARE(MaskHashes(TestData::readAll(UsersPath())), Fixture(u"written_two_users.xml"_s));
        const auto permissions = QFileInfo(UsersPath()).permissions();
        // testFlags asks for both owner bits, while the next check masks the four group and other
        // bits and wants none of them: one bit that lets the group read is enough to fail.
        QVERIFY(permissions.testFlags(QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(!(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
    }

    void savedStoreLoadsBackUnchanged()
    {
        QList<CUser> users = TwoUsers();
        // An XML reader turns a literal CR LF in text into a single LF, so this value would come
        // back shorter if it were written as it is.
        users[0].m_strNotes = u"line one\r\n\tline two"_s;
        m_store->UpdateUserList(users);

        CUserManager reloaded;
        QVERIFY(reloaded.LoadFromFile());
        // Tabs and line breaks survive too: they are written as references.
        QCOMPARE(UsersOf(reloaded), users);
        QVERIFY(Opens(reloaded, u"BOB"_s, u"s3cret"_s));
        QVERIFY(!Opens(reloaded, u"bob"_s, u"S3cret"_s));
    }

    void deletingTheLastAccountLeavesAnEmptyRoot()
    {
        QVERIFY(m_store->AddUser(u"solo"_s, u"pw"_s));
        QVERIFY(m_store->DeleteUser(u"solo"_s));
        // No SaveToFile is called: AddUser and DeleteUser write the file on their own. No masking
        // is needed, as no account and so no hash is left.
        QCOMPARE(TestData::readAll(UsersPath()), Fixture(u"written_empty.xml"_s));
        QVERIFY(m_store->LoadFromFile());
        QVERIFY(UsersOf(*m_store).isEmpty());
    }

    void addUserGivesOneHomeFolderWithDownloadOnly()
    {
        CAppSettings settings;
        settings.SetIniPath(m_dir->filePath(u"Tarvex.ini"_s));
        QVERIFY(settings.WriteString(u"Settings", u"DefaultHome", u"/srv/ftp/"_s));
        m_store->SetSettings(&settings);
        ListenForChanges();

        QVERIFY(m_store->AddUser(u"bob"_s, u"pw"_s));
        QVERIFY(!m_store->AddUser(u"Bob"_s, u"other"_s));
        QCOMPARE(m_notifications, (std::vector<Notification>{{u"bob"_s, ACCOUNT_ADDED}}));

        CUser bob;
        QVERIFY(m_store->GetUser(u"BOB"_s, bob));
        QCOMPARE(bob.m_strName, u"bob"_s);
        QVERIFY(bob.CheckPassword(u"pw"_s));
        CDirectory home = Folder(u"/srv/ftp/"_s, QString(), true);
        home.m_bAllowDownload = true;
        QCOMPARE(bob.m_DirectoryArray, QList<CDirectory>{home});
        // Takes over the three values AddUser is expected to set and leaves the rest at CUser's
        // defaults. If AddUser changed another field that the comparison covers, such as a quota
        // or a flag, the two would differ.
        CUser defaults;
        defaults.m_strName = bob.m_strName;
        defaults.SetPasswordHash(bob.GetPasswordHash());
        defaults.m_DirectoryArray = bob.m_DirectoryArray;
        QCOMPARE(bob, defaults);

        CUserManager reloaded;
        QVERIFY(reloaded.LoadFromFile());
        QCOMPARE(UsersOf(reloaded), QList<CUser>{bob});
    }

    void addUserWithoutSettingsOrPassword()
    {
        QVERIFY(m_store->AddUser(u"guest"_s, QString()));
        CUser guest;
        QVERIFY(m_store->GetUser(u"guest"_s, guest));
        QCOMPARE(guest.m_DirectoryArray.size(), 1);
        QVERIFY(guest.m_DirectoryArray[0].m_strDir.isEmpty());
        QVERIFY(!guest.HasPassword());
        // An account without a password accepts whatever is given, empty text included.
        QVERIFY(Opens(*m_store, u"guest"_s, u"whatever"_s));
        QVERIFY(Opens(*m_store, u"GUEST"_s, QString()));
    }

    void getUserFindsTheFirstMatchIgnoringCase()
    {
        QList<CUser> users = TwoUsers();
        // The copy differs from bob in the case of its name and in its upload speed, 1 against 64,
        // so the comparison below tells which of the two GetUser returned.
        users.append(users[0]);
        users[2].m_strName = u"BOB"_s; // only a hand-edited file can hold both
        users[2].m_nMaxUploadSpeed = 1;
        m_store->UpdateUserList(users);

        CUser found;
        QVERIFY(m_store->GetUser(u"Bob"_s, found));
        QCOMPARE(found, users[0]);

        CUser untouched;
        untouched.m_strNotes = u"keep"_s;
        QVERIFY(!m_store->GetUser(u"nobody"_s, untouched));
        QCOMPARE(untouched.m_strNotes, u"keep"_s);
        // An unknown name is not treated like an account without a password: even the empty
        // password is refused.
        QVERIFY(!Opens(*m_store, u"nobody"_s, QString()));
    }

    void getUserListAppendsInStoreOrder()
    {
        m_store->UpdateUserList(TwoUsers());
        QList<CUser> users{CUser()};
        m_store->GetUserList(users);
        QCOMPARE(users.size(), 3);
        QCOMPARE(users[1].m_strName, u"bob"_s);
        QCOMPARE(users[2].m_strName, u"anonymous"_s);
    }

    void updateUserReplacesAndRenames()
    {
        StartWith(TwoUsers());
        CUser robert = TwoUsers()[0];
        robert.m_strName = u"robert"_s;
        robert.m_DirectoryArray.removeLast();
        QVERIFY(robert.SetPassword(u"new"_s));
        // The first argument finds the account and the object replaces it whole, so a rename is no
        // more than a different m_strName. The listener is told BOB, the name given to find the
        // account, and not robert.
        QVERIFY(m_store->UpdateUser(u"BOB"_s, robert));

        CUser found;
        QVERIFY(!m_store->GetUser(u"bob"_s, found));
        QVERIFY(m_store->GetUser(u"robert"_s, found));
        QCOMPARE(found, robert);
        QCOMPARE(UsersOf(*m_store).indexOf(robert), 0); // keeps its place
        QCOMPARE(m_notifications, (std::vector<Notification>{{u"BOB"_s, ACCOUNT_CHANGED}}));

        CUserManager reloaded;
        QVERIFY(reloaded.LoadFromFile());
        QCOMPARE(UsersOf(reloaded), UsersOf(*m_store));
        QVERIFY(Opens(reloaded, u"robert"_s, u"new"_s));
        QVERIFY(!Opens(reloaded, u"robert"_s, u"s3cret"_s));
    }

    void deleteUserRemovesOnlyThatAccount()
    {
        StartWith(TwoUsers());
        QVERIFY(m_store->DeleteUser(u"BOB"_s));
        QVERIFY(!m_store->DeleteUser(u"bob"_s));
        QCOMPARE(UsersOf(*m_store), QList<CUser>{TwoUsers()[1]});
        QCOMPARE(m_notifications, (std::vector<Notification>{{u"BOB"_s, ACCOUNT_DELETED}}));
        CUserManager reloaded;
        QVERIFY(reloaded.LoadFromFile());
        QCOMPARE(UsersOf(reloaded).size(), 1);
    }

    void unknownNamesChangeNothing()
    {
        StartWith(TwoUsers());
        const QByteArray before = TestData::readAll(UsersPath());
        QFile::remove(UsersPath()); // any write would bring the file back

        CUser someone;
        someone.m_strName = u"ghost"_s;
        QVERIFY(!m_store->UpdateUser(u"ghost"_s, someone));
        QVERIFY(!m_store->DeleteUser(u"ghost"_s));
        QVERIFY(!m_store->AddUser(u"ANONYMOUS"_s, QString()));
        m_store->AddDiskSpaceUsed(u"ghost"_s, 10);
        m_store->SubtractDiskSpaceUsed(u"ghost"_s, 10);

        QVERIFY(!QFile::exists(UsersPath()));
        QVERIFY(m_notifications.empty());
        // Saving accounts that did not change gives the same bytes without masking, because a save
        // writes the stored hash and does not hash the password again.
        QVERIFY(m_store->SaveToFile());
        QCOMPARE(TestData::readAll(UsersPath()), before);
    }

    // The values carry LL because QtTest checks the type of each value against its column, and a
    // plain int is not qint64. Each row sets either added or subtracted and leaves the other 0, so
    // diskSpace makes one call per row and expects one notification.
    void diskSpace_data()
    {
        QTest::addColumn<qint64>("quota");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("added");
        QTest::addColumn<qint64>("subtracted");
        QTest::addColumn<qint64>("expected");
        const qint64 max = std::numeric_limits<qint64>::max();
        QTest::newRow("within the quota") << 1000LL << 100LL << 50LL << 0LL << 150LL;
        // 900 + 500 is 1400, cut to the quota of 1000.
        QTest::newRow("stops at the quota") << 1000LL << 900LL << 500LL << 0LL << 1000LL;
        // A quota of 0 keeps the counter at 0, yet the call still counts as a change and is
        // notified.
        QTest::newRow("no quota stays 0") << 0LL << 0LL << 500LL << 0LL << 0LL;
        // The sum max - 1 + 10 does not fit in qint64; the expected result is the quota, here max
        // itself.
        QTest::newRow("no overflow at the top") << max << max - 1 << 10LL << 0LL << max;
        QTest::newRow("subtract") << 1000LL << 300LL << 0LL << 100LL << 200LL;
        QTest::newRow("subtract more than used") << 1000LL << 300LL << 0LL << 400LL << 0LL;
    }

    void diskSpace()
    {
        QFETCH(qint64, quota);
        QFETCH(qint64, used);
        QFETCH(qint64, added);
        QFETCH(qint64, subtracted);
        QFETCH(qint64, expected);
        QList<CUser> users = TwoUsers();
        users[0].m_nDiskSpaceMax = quota;
        users[0].m_nDiskSpaceUsed = used;
        StartWith(users);

        if (added)
            m_store->AddDiskSpaceUsed(u"Bob"_s, added);
        if (subtracted)
            m_store->SubtractDiskSpaceUsed(u"Bob"_s, subtracted);

        CUserManager reloaded;
        QVERIFY(reloaded.LoadFromFile());
        CUser bob;
        QVERIFY(reloaded.GetUser(u"bob"_s, bob));
        QCOMPARE(bob.m_nDiskSpaceUsed, expected);
        QCOMPARE(m_notifications, (std::vector<Notification>{{u"Bob"_s, ACCOUNT_CHANGED}}));
    }

    void readsHandEditedFile()
    {
        QVERIFY(QFile::copy(TestData::fixturePath(u"accounts/hand_edited_users.xml"_s), UsersPath()));
        QVERIFY(m_store->LoadFromFile());
        const QList<CUser> users = UsersOf(*m_store);
        QCOMPARE(users.size(), 2); // GROUP is not an account

        const CUser& flags = users[0];
        QCOMPARE(flags.m_strName, u"Flags"_s);
        QVERIFY(flags.CheckPassword(u"plain text"_s));
        QVERIFY(!flags.CheckPassword(u"plain"_s));
        // The text behind each check is what the file holds. Of the values used here 1 counts as
        // true, while true, 01 and yes load as false.
        QVERIFY(!flags.m_bAccountDisabled);     // "true"
        QVERIFY(!flags.m_bIsAdministrator);     // "01"
        QVERIFY(flags.m_bAllowChangePassword);  // "1"
        // Numbers are read from their leading digits: 12abc gives 12, and abc, which has none,
        // gives 0. A minus sign is kept, as the quota of -7 shows.
        QCOMPARE(flags.m_nMaxDownloadSpeed, 12); // "12abc"
        QCOMPARE(flags.m_nMaxUploadSpeed, 0);    // "abc"
        QCOMPARE(flags.m_nDiskSpaceMax, -7);
        QCOMPARE(flags.m_nDiskSpaceUsed, std::numeric_limits<qint64>::max());
        QCOMPARE(flags.m_strTypeFilter, u"*.*"_s);
        QCOMPARE(flags.m_DirectoryArray.size(), 2);
        CDirectory first = Folder(u"/a"_s, QString(), true);
        first.m_bAllowUpload = true; // ALLOW_LIST "yes" is false
        QCOMPARE(flags.m_DirectoryArray[0], first);
        CDirectory second = Folder(u"/b"_s, u"b"_s, false);
        second.m_bAllowDownload = true;
        QCOMPARE(flags.m_DirectoryArray[1], second);

        const CUser& other = users[1];
        QCOMPARE(other.m_strName, u"Second"_s);
        QVERIFY(!other.HasPassword()); // no PASSWORD element
        QCOMPARE(other.m_nMaxUploadSpeed, std::numeric_limits<int>::max());
        QCOMPARE(other.m_strNotes, u"firstsecond"_s);
        QVERIFY(other.m_DirectoryArray.isEmpty());
    }

    void olderPasswordFormsLoadAndAreHashedAtTheNextSave()
    {
        const QByteArray legacy = Fixture(u"legacy_users.xml"_s);
        QVERIFY(TestData::writeAll(UsersPath(), legacy));
        QVERIFY(m_store->LoadFromFile());
        QCOMPARE(TestData::readAll(UsersPath()), legacy); // loading writes nothing

        // QVERIFY returns from the lambda and not from the test, which is why the first call is
        // followed by a look at currentTestFailed. The names stand for three filled passwords, an
        // empty one and a missing one.
        const auto checkPasswords = [](const CUserManager& store) {
            QVERIFY(Opens(store, u"alice"_s, u"secret"_s));
            QVERIFY(!Opens(store, u"alice"_s, u"Secret"_s));
            QVERIFY(Opens(store, u"bob"_s, u"Passw0rd!"_s));
            QVERIFY(!Opens(store, u"bob"_s, u"passw0rd!"_s));
            QVERIFY(Opens(store, u"carol"_s, u"open sesame"_s));
            QVERIFY(!Opens(store, u"carol"_s, u"open"_s));
            QVERIFY(Opens(store, u"dave"_s, u"anything"_s)); // empty
            QVERIFY(Opens(store, u"erin"_s, u"anything"_s)); // no element
        };
        checkPasswords(*m_store);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(m_store->SaveToFile());
        const QByteArray saved = TestData::readAll(UsersPath());
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(saved.constData() + 2),
                                                (saved.size() - 2) / 2);
        QVERIFY(!text.contains(u"encrypted"_s));
        // Three hashes for alice, bob and carol; the two empty elements counted below belong to
        // dave and erin. An empty and a missing password are thus saved in the same form.
        QCOMPARE(text.count(u"<PASSWORD>$y$"_s), 3);
        QVERIFY(!text.contains(u"open sesame"_s));
        QCOMPARE(text.count(u"\t\t<PASSWORD>\r\n\t\t</PASSWORD>\r\n"_s), 2);

        CUserManager reloaded;
        QVERIFY(reloaded.LoadFromFile());
        QCOMPARE(UsersOf(reloaded), UsersOf(*m_store)); // hashes are read as they are
        checkPasswords(reloaded);
        CUser alice;
        QVERIFY(reloaded.GetUser(u"alice"_s, alice));
        QCOMPARE(alice.m_DirectoryArray.size(), 1);
        QCOMPARE(alice.m_DirectoryArray[0].m_strDir, u"/home/alice"_s);
    }

    void damagedFilesLoadEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray complete = Fixture(u"written_two_users.xml"_s);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("byte-order mark only") << "\xFF\xFE"_ba;
        QTest::newRow("cut inside the first account") << complete.left(complete.size() / 3);
        QTest::newRow("cut inside a tag") << complete.left(complete.size() - 120);
        // A fixed formula and not a random source, so a failure can be repeated. For value 8, 296
        // ^ 1 is 297, and the cast keeps the low byte, 41.
        QByteArray garbage;
        for (int value = 0; value < 1024; ++value)
            garbage.append(char((value * 37) ^ (value >> 3)));
        QTest::newRow("garbage") << garbage;
        QTest::newRow("not xml") << "USER bob PASSWORD <<< >>> </ > <USER"_ba;
    }

    void damagedFilesLoadEmpty()
    {
        QFETCH(QByteArray, content);
        // Two accounts are put in memory first, so an empty list afterwards shows that loading
        // dropped them. Damaged content still counts as a successful load: the result is true,
        // with no accounts at all.
        m_store->UpdateUserList(TwoUsers());
        QVERIFY(TestData::writeAll(UsersPath(), content));
        QVERIFY(m_store->LoadFromFile());
        QCOMPARE(UsersOf(*m_store), QList<CUser>());
    }

    void missingFileLoadsEmpty()
    {
        m_store->UpdateUserList(TwoUsers());
        QVERIFY(QFile::remove(UsersPath()));
        // Serialize(false) loads and Serialize(true) saves. A missing file is a success with no
        // accounts, unlike the unreadable one in the next test.
        QVERIFY(m_store->Serialize(false));
        QVERIFY(UsersOf(*m_store).isEmpty());
    }

    void unreadableFileFailsAndLoadsEmpty()
    {
        m_store->UpdateUserList(TwoUsers());
        QVERIFY(QFile::remove(UsersPath()));
        QVERIFY(QDir(m_dir->path()).mkdir(u"users.xml"_s)); // cannot be read, even by root
        // The load fails and still empties the list, so a caller that ignores the result goes on
        // with no accounts.
        QVERIFY(!m_store->LoadFromFile());
        QVERIFY(UsersOf(*m_store).isEmpty());
    }

    void failedSaveKeepsTheOldFileWhole()
    {
        StartWith(TwoUsers());
        const QByteArray before = TestData::readAll(UsersPath());
        CUser bob = TwoUsers()[0];
        // 4096 characters make the new file far larger than the limit of 256 set below, so the
        // save has to break off.
        bob.m_strNotes = QString(4096, u'n');
        {
            // The inner braces end the limit before the checks that follow, among them the last
            // SaveToFile, which must succeed again.
            ScopedFileSizeLimit limit(256);
            QVERIFY(m_store->UpdateUser(u"bob"_s, bob)); // the change itself succeeds
            QVERIFY(!m_store->SaveToFile());
            QVERIFY(!m_store->Serialize(true));
        }
        QCOMPARE(TestData::readAll(UsersPath()), before);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"users.xml"_s});
        CUser inMemory;
        QVERIFY(m_store->GetUser(u"bob"_s, inMemory));
        QCOMPARE(inMemory.m_strNotes, bob.m_strNotes);
        // The change counts as made although its write failed, so the listener is told once; the
        // two failed saves add nothing.
        QCOMPARE(m_notifications.size(), size_t(1));
        QVERIFY(m_store->SaveToFile());
    }

    void listenerHearsEachChangeOnceAfterTheWrite()
    {
        // The listener reads the store and the file: the lock is free and the
        // change is on disk by the time it runs.
        std::vector<Notification> heard;
        // The captures are by reference and m_store outlives this function, so nothing may trigger
        // the listener once heard is gone.
        m_store->SetChangeListener([&](const QString& name, AccountChange change) {
            heard.emplace_back(name, change);
            CUser user;
            const bool exists = m_store->GetUser(name, user);
            QCOMPARE(exists, change != ACCOUNT_DELETED);
            CUserManager fromFile;
            QVERIFY(fromFile.LoadFromFile());
            QCOMPARE(UsersOf(fromFile), UsersOf(*m_store));
        });

        QVERIFY(m_store->AddUser(u"Bob"_s, u"pw"_s));
        CUser bob;
        QVERIFY(m_store->GetUser(u"bob"_s, bob));
        // With a quota of 0 the used space would stay 0 and the next two calls would leave it
        // unchanged. With 100 it goes to 10 and then to 5.
        bob.m_nDiskSpaceMax = 100;
        QVERIFY(m_store->UpdateUser(u"bob"_s, bob));
        m_store->AddDiskSpaceUsed(u"BOB"_s, 10);
        m_store->SubtractDiskSpaceUsed(u"bob"_s, 5);
        m_store->UpdateUserList(UsersOf(*m_store)); // the page's own edits: silent
        QVERIFY(m_store->SaveToFile());
        QVERIFY(m_store->LoadFromFile());
        QVERIFY(m_store->DeleteUser(u"bob"_s));

        const std::vector<Notification> expected{{u"Bob"_s, ACCOUNT_ADDED},
                                                 {u"bob"_s, ACCOUNT_CHANGED},
                                                 {u"BOB"_s, ACCOUNT_CHANGED},
                                                 {u"bob"_s, ACCOUNT_CHANGED},
                                                 {u"bob"_s, ACCOUNT_DELETED}};
        QCOMPARE(heard, expected);

        // An empty function switches notification off: the next add and delete leave heard at five
        // entries.
        m_store->SetChangeListener({});
        QVERIFY(m_store->AddUser(u"carol"_s, QString()));
        QVERIFY(m_store->DeleteUser(u"carol"_s));
        QCOMPARE(heard.size(), expected.size());
    }

    void concurrentReadsAndWrites()
    {
        constexpr int writers = 4;
        constexpr int rounds = 40;
        m_store->UpdateUserList(TwoUsers());
        std::atomic<int> notifications{0};
        m_store->SetChangeListener([&](const QString&, AccountChange) { ++notifications; });
        std::atomic<int> writersLeft{writers};
        std::atomic<int> failures{0};
        std::vector<std::unique_ptr<QThread>> threads;

        for (int t = 0; t < writers; ++t) {
            // t is copied because the loop has moved on by the time the thread runs; the other
            // variables are shared by reference.
            threads.emplace_back(QThread::create([&, t] {
                const QString name = u"user%1"_s.arg(t);
                // Failures are counted, not asserted: QVERIFY would return from the lambda before
                // writersLeft falls, and the readers would loop without end.
                if (!m_store->AddUser(name, name))
                    ++failures;
                CUser user;
                if (!m_store->GetUser(name, user))
                    ++failures;
                // The quota must not be 0 and must not be reached: usage peaks at 2 * 39 + 3 = 81.
                user.m_nDiskSpaceMax = 1 << 30;
                m_store->UpdateUser(name, user);
                for (int i = 0; i < rounds; ++i) {
                    // Three up and one down nets 2 per round, so 40 rounds end at 80 if no update
                    // is lost to another thread. The upper-case name finds the same account.
                    m_store->AddDiskSpaceUsed(name.toUpper(), 3);
                    m_store->SubtractDiskSpaceUsed(name, 1);
                }
                if (!Opens(*m_store, name, name))
                    ++failures;
                --writersLeft;
            }));
        }
        // The readers run for as long as a writer is active. New accounts go after the first two,
        // so whatever moment a reader catches, it must see bob in first place and at least two
        // accounts.
        for (int t = 0; t < 2; ++t) {
            threads.emplace_back(QThread::create([&] {
                while (writersLeft > 0) {
                    const QList<CUser> users = UsersOf(*m_store);
                    if (users.size() < 2 || users[0].m_strName != u"bob")
                        ++failures;
                    if (!Opens(*m_store, u"bob"_s, u"s3cret"_s))
                        ++failures;
                }
            }));
        }
        for (auto& thread : threads)
            thread->start();
        // Waits up to 60 seconds for each thread, which turns a deadlock into a failure.
        for (auto& thread : threads)
            QVERIFY(thread->wait(60000));

        QCOMPARE(failures.load(), 0);
        const QList<CUser> users = UsersOf(*m_store);
        QCOMPARE(users.size(), 2 + writers);
        for (int t = 0; t < writers; ++t) {
            CUser user;
            QVERIFY(m_store->GetUser(u"user%1"_s.arg(t), user));
            QCOMPARE(user.m_nDiskSpaceUsed, qint64(2 * rounds));
        }
        // Every change reached the file, the last one last.
        CUserManager reloaded;
        QVERIFY(reloaded.LoadFromFile());
        QCOMPARE(UsersOf(reloaded), users);
        // One notification per change: add, update and two per round.
        QCOMPARE(notifications.load(), writers * (2 + 2 * rounds));
    }
};

QTEST_GUILESS_MAIN(TestUserManager)
#include "tst_usermanager.moc"
