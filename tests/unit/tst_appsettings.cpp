/*
 * Checks CAppSettings against real files: typed reads with defaults, the bytes that writes leave,
 * escaping, migration of old totals, concurrent writers, failed writes and damaged input. One
 * settings object serves nearly the whole class; init() points it at a new path with no file
 * before each test and table row, so no row sees another's file. Values kept outside that file go
 * to the QSettings store, which initTestCase() moves into a temporary directory and init()
 * empties. The rows for reads() come from three helpers defined below the class.
 */
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "support/FileSizeLimit.h"
#include "support/TestData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <limits>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Picks the typed getter that Read() calls, as a column of the reads() table.
enum class Call { Int, Bool, Int64, String };

// The result of one read as text, so that one table can hold every type. A
// null `defaultText` calls the overload that takes the default from the table.
QString Read(const CAppSettings& settings, Call call, const QString& section, const QString& key,
             const QString& defaultText)
{
    // Null and empty differ here: QString() asks for the table's default, while u""_s passes an
    // empty text as the default, which the last row of addStoredValueRows() depends on.
    const bool tableDefault = defaultText.isNull();
    switch (call) {
    case Call::Int:
        return QString::number(tableDefault ? settings.GetInt(section, key)
                                            : settings.GetInt(section, key, defaultText.toInt()));
    case Call::Bool: {
        // For a bool only the text "1" stands for a default of true.
        const bool value = tableDefault ? settings.GetBool(section, key)
                                        : settings.GetBool(section, key, defaultText == u"1");
        return value ? u"true"_s : u"false"_s;
    }
    case Call::Int64:
        return QString::number(tableDefault ? settings.GetInt64(section, key)
                                            : settings.GetInt64(section, key, defaultText.toLongLong()));
    case Call::String:
        return tableDefault ? settings.GetString(section, key) : settings.GetString(section, key, defaultText);
    }
    // Not reached for the four enumerators; it gives the function a value on every path.
    return {};
}

// The bits that must be clear in a file only its owner may use: masking its permissions with this
// has to leave nothing.
constexpr QFileDevice::Permissions kGroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

class TestAppSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_profileHome; // the framework's per-user store lives here during the run
    // Replaced before each test, which deletes the previous directory together with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    CAppSettings m_settings;

    void addDefaultRows();
    void addStoredValueRows();
    void addNamingRows();

private slots:
    void initTestCase()
    {
        // Has to come before the first QSettings object, since Qt looks up the store's location
        // once. The two names below decide which file a QSettings() without arguments opens.
        qputenv("XDG_CONFIG_HOME", m_profileHome.path().toUtf8());
        QCoreApplication::setOrganizationName(u"TarvexTest"_s);
        QCoreApplication::setApplicationName(u"tst_appsettings"_s);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(u"Tarvex.ini"_s);
        // Only the path is set here; the file appears when a test writes it.
        m_settings.SetIniPath(m_path);
        // The store lives as long as the whole run, so a value such as FrameTop=120 left by one
        // test could hide the default that another expects.
        QSettings().clear();
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("defaultText"); // null: the table's default
        QTest::addColumn<QString>("expected");
        addDefaultRows();
        addStoredValueRows();
        addNamingRows();
    }

    void reads()
    {
        QFETCH(QByteArray, content);
        QFETCH(Call, call);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, defaultText);
        QFETCH(QString, expected);
        // Without content no file is made, so the default rows read from a path where nothing
        // exists.
        if (!content.isEmpty())
            QVERIFY(TestData::writeAll(m_path, content));
        QCOMPARE(Read(m_settings, call, section, key, defaultText), expected);
    }

    // The file changes behind the object's back, so the value has to follow it: 2121 as written,
    // 3000 after the edit, and the default 21 once the file is gone. A value cached without a look
    // at the file would fail here.
    void handEditIsSeenAtNextRead()
    {
        QVERIFY(m_settings.WriteInt(u"Settings", u"Port", 2121));
        QCOMPARE(m_settings.GetInt(u"Settings", u"Port"), 2121);
        QVERIFY(TestData::writeAll(m_path, "[Settings]\nPort=3000\n"));
        QCOMPARE(m_settings.GetInt(u"Settings", u"Port"), 3000);
        QVERIFY(QFile::remove(m_path));
        QCOMPARE(m_settings.GetInt(u"Settings", u"Port"), 21);
    }

    void writesStoreTheirTypes()
    {
        QVERIFY(m_settings.WriteBool(u"Settings", u"AutoActivate", true));
        QVERIFY(m_settings.WriteBool(u"Settings", u"StartInTray", false));
        QVERIFY(m_settings.WriteInt(u"Settings", u"Port", -5));
        // The smallest 64-bit number has no positive counterpart in the type, so code that drops
        // the sign first would overflow on it.
        QVERIFY(m_settings.WriteInt64(u"Statistics", u"TotalSent64", std::numeric_limits<qint64>::min()));
        // Bools are stored as 1 and 0, keys follow the order of the writes, and an empty line
        // parts the sections.
        QCOMPARE(TestData::readAll(m_path),
                 QByteArray("[Settings]\nAutoActivate=1\nStartInTray=0\nPort=-5\n\n"
                            "[Statistics]\nTotalSent64=-9223372036854775808\n"));
        QCOMPARE(m_settings.GetInt64(u"Statistics", u"TotalSent64"), std::numeric_limits<qint64>::min());
    }

    void textsReadBackUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("two lines") << u"Line1\r\nLine2"_s;
        QTest::newRow("bare line feed and carriage return") << u"a\nb\rc\n"_s;
        // Holds a backslash followed by r and by n as plain characters; they must not come back as
        // line ends.
        QTest::newRow("backslashes") << u"C:\\new\\r\\n\\\\share\\"_s;
        QTest::newRow("Chinese") << u"歡迎光臨\r\n由外部伺服器取得"_s;
        QTest::newRow("beyond the basic plane") << u"\U0001F600 x"_s;
        // A plain value loses the blanks around it on reading, as reads() shows, so writing has to
        // protect them. The same goes for the quoted rows below, where a pair of quotes would be
        // stripped.
        QTest::newRow("spaces around") << u"  padded\t"_s;
        QTest::newRow("only spaces") << u"   "_s;
        // WelcomeMsg has a default that is not empty, so this row fails if a stored empty text is
        // taken for a missing one. Null and empty strings compare equal in QCOMPARE.
        QTest::newRow("empty") << QString();
        QTest::newRow("double quotes around") << u"\"quoted\""_s;
        QTest::newRow("single quotes around") << u"'quoted'"_s;
        QTest::newRow("lone quote") << u"\""_s;
        // Written without escapes, this would add a Port line of its own and the check for 2121
        // would find 1.
        QTest::newRow("looks like a line of the file") << u"[Settings]\nPort=1\n;x=y"_s;
        QTest::newRow("equals signs") << u"a=b=c"_s;
    }

    void textsReadBackUnchanged()
    {
        QFETCH(QString, text);
        QVERIFY(m_settings.WriteString(u"Settings", u"WelcomeMsg", text));
        QVERIFY(m_settings.WriteInt(u"Settings", u"Port", 2121)); // the lines after it stay apart
        QCOMPARE(m_settings.GetString(u"Settings", u"WelcomeMsg"), text);
        QCOMPARE(m_settings.GetInt(u"Settings", u"Port"), 2121);
    }

    void longTextIsCutOnReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The limit counts UTF-16 units, not characters. In the last row the text is one unit over
        // it, and a cut right at the limit would split the pair, so the result ends one unit below
        // the limit.
        const QString limit(CAppSettings::kMaxStringLength, u'a');
        QTest::newRow("at the limit") << limit << limit;
        QTest::newRow("beyond the limit") << limit + u"bcd"_s << limit;
        // A character outside the basic plane takes two units; half of one is no text.
        const QString beforePair = limit.left(CAppSettings::kMaxStringLength - 1);
        QTest::newRow("pair across the limit") << beforePair + u"\U0001F600"_s << beforePair;
    }

    void longTextIsCutOnReading()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Writing succeeds for a text of any length in the table; the limit shows in what is read
        // back.
        QVERIFY(m_settings.WriteString(u"Settings", u"WelcomeMsg", text));
        QCOMPARE(m_settings.GetString(u"Settings", u"WelcomeMsg"), expected);
    }

    void layoutAfterWrites_data()
    {
        QTest::addColumn<QByteArray>("before"); // empty: no file
        QTest::addColumn<QByteArray>("expected");
        // With no file, the order is that of the four writes in layoutAfterWrites().
        QTest::newRow("fresh file")
            << QByteArray()
            << u"[Settings]\nWelcomeMsg=Line1\\r\\nLine2\nPort=21\nTimeout=7\n\n[RemoteIP]\nPassword=祕密\n"_s.toUtf8();
        // Added lines take over the CR LF of the lines already there. Port keeps its place at the
        // top although WelcomeMsg is written first.
        QTest::newRow("CR LF endings")
            << QByteArray("[Settings]\r\nPort=1\r\n")
            << u"[Settings]\r\nPort=21\r\nWelcomeMsg=Line1\\r\\nLine2\r\nTimeout=7\r\n\r\n[RemoteIP]\r\nPassword=祕密\r\n"_s
                   .toUtf8();
        // The last line has no end, so one must be added before WelcomeMsg can follow; otherwise
        // both keys would share a line. The mark U+FEFF is EF BB BF in UTF-8 and has to survive.
        QTest::newRow("byte-order mark, no final line ending")
            << QByteArray("\xEF\xBB\xBF[Settings]\nPort=1")
            << u"\uFEFF[Settings]\nPort=21\nWelcomeMsg=Line1\\r\\nLine2\nTimeout=7\n\n[RemoteIP]\nPassword=祕密\n"_s.toUtf8();
        // A fixture that cannot be read comes back empty; the row then fails, because the writes
        // leave a file that is not empty.
        QTest::newRow("edited by hand")
            << TestData::readAll(TestData::fixturePath(u"settings/handedited.ini"_s))
            << TestData::readAll(TestData::fixturePath(u"settings/handedited-after.ini"_s));
    }

    // Unknown lines stay where they were, byte for byte; a known key is
    // rewritten in place, a new key ends its section, a new section the file.
    void layoutAfterWrites()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, expected);
        if (!before.isEmpty())
            QVERIFY(TestData::writeAll(m_path, before));
        // Lower-case names on purpose: the expected files show them as [Settings] and WelcomeMsg,
        // also where the section or key is new.
        QVERIFY(m_settings.WriteString(u"settings", u"welcomemsg", u"Line1\r\nLine2"_s));
        QVERIFY(m_settings.WriteInt(u"Settings", u"Port", 21));
        QVERIFY(m_settings.WriteInt(u"Settings", u"Timeout", 7));
        QVERIFY(m_settings.WriteString(u"RemoteIP", u"Password", u"祕密"_s));
        QCOMPARE(TestData::readAll(m_path), expected);
    }

    void legacyTotalsMigrate_data()
    {
        QTest::addColumn<QByteArray>("before"); // empty: no file
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<QByteArray>("after");  // empty: still no file
        QTest::newRow("only the old key") << QByteArray("[Statistics]\nTotalSent=1000\n") << qint64(1000)
                                          << QByteArray("[Statistics]\nTotalSent=0\n");
        // A total of 3000000000 kept in 32 bits wraps to 3000000000 - 4294967296 = -1294967296.
        // The migration hands on the negative number as it stands.
        QTest::newRow("old key past 2^31, stored negative")
            << QByteArray("[Statistics]\nTotalSent=-1294967296\n") << qint64(-1294967296)
            << QByteArray("[Statistics]\nTotalSent=0\n");
        // The old 5 is dropped, not added to the 64-bit total.
        QTest::newRow("both keys: the 64-bit one counts")
            << QByteArray("[Statistics]\nTotalSent=5\nTotalSent64=7000000000\n") << qint64(7000000000)
            << QByteArray("[Statistics]\nTotalSent=0\nTotalSent64=7000000000\n");
        QTest::newRow("other case") << QByteArray("[statistics]\ntotalsent=1000\n") << qint64(1000)
                                    << QByteArray("[statistics]\ntotalsent=0\n");
        // Nothing to migrate, so no file may be created either.
        QTest::newRow("no file") << QByteArray() << qint64(0) << QByteArray();
    }

    void legacyTotalsMigrate()
    {
        QFETCH(QByteArray, before);
        QFETCH(qint64, expected);
        QFETCH(QByteArray, after);
        if (!before.isEmpty())
            QVERIFY(TestData::writeAll(m_path, before));
        // Returns the total and sets the old key to 0, but leaves storing the 64-bit key to the
        // caller: after the first row the file holds no TotalSent64 yet.
        QCOMPARE(m_settings.MigrateLegacyTotal(u"Statistics", u"TotalSent", u"TotalSent64"), expected);
        QCOMPARE(QFile::exists(m_path), !after.isEmpty());
        // For a missing file readAll() gives empty bytes, which match the empty column.
        QCOMPARE(TestData::readAll(m_path), after);

        QVERIFY(m_settings.WriteInt64(u"Statistics", u"TotalSent64", expected)); // the save at exit
        // A second start must give the same total: for the first row 1000 again, neither 0 from
        // the cleared old key nor 2000.
        QCOMPARE(m_settings.MigrateLegacyTotal(u"Statistics", u"TotalSent", u"TotalSent64"), expected);
    }

    void fileIsOwnerOnly()
    {
        QVERIFY(m_settings.WriteString(u"RemoteIP", u"Password", u"secret"_s));
        // This is the first write, so the file must be created with the narrow permissions.
        QCOMPARE(QFile::permissions(m_path) & kGroupOrOther, QFileDevice::Permissions());

        // Opens the file to others, as a copy or a manual change might; the next write has to take
        // that right away again.
        QVERIFY(QFile::setPermissions(m_path, QFile::permissions(m_path) | QFileDevice::ReadOther));
        QVERIFY(m_settings.WriteString(u"RemoteIP", u"Password", u"other"_s));
        QCOMPARE(QFile::permissions(m_path) & kGroupOrOther, QFileDevice::Permissions());
    }

    // Four threads write 25 keys each through one object into one file. Every write has to keep
    // what the others stored, so two writers working from the same old content would lose a key.
    void concurrentWritersKeepEveryKey()
    {
        constexpr int kThreads = 4;
        constexpr int kKeysEach = 25;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The workers do not check the result of a write, since QVERIFY would only leave the
            // lambda; a lost write shows in the loops below. Each value names its writer: thread 2
            // stores key 7 as T2K7=2007.
            threads.emplace_back(QThread::create([this, t] {
                for (int i = 0; i < kKeysEach; ++i)
                    m_settings.WriteInt(u"Load", u"T%1K%2"_s.arg(t).arg(i), t * 1000 + i);
            }));
            threads.back()->start();
        }
        for (auto& thread : threads)
            QVERIFY(thread->wait(60000));
        for (int t = 0; t < kThreads; ++t) {
            // The default -1 is not among the values written, so a missing key cannot pass for a
            // stored one.
            for (int i = 0; i < kKeysEach; ++i)
                QCOMPARE(m_settings.GetInt(u"Load", u"T%1K%2"_s.arg(t).arg(i), -1), t * 1000 + i);
        }
    }

    void failedWriteLeavesOldFileWhole()
    {
        // The long comment line brings the file to 23 + 1000 + 1 = 1024 bytes.
        const QByteArray old = "[Settings]\nPort=2121\n; " + QByteArray(1000, 'x') + '\n';
        QVERIFY(TestData::writeAll(m_path, old));
        {
            // The limit equals the old size. The new line "Timeout=7" with its line end needs 10
            // bytes more, so the new content cannot be written in full.
            ScopedFileSizeLimit limit(old.size());
            QVERIFY(!m_settings.WriteInt(u"Settings", u"Timeout", 7));
        }
        QCOMPARE(TestData::readAll(m_path), old);
        // Hidden files count too, so a temporary file left by the failed write would show as a
        // second entry.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // Nothing was stored, so the default answers, not the 7 of the failed write.
        QCOMPARE(m_settings.GetInt(u"Settings", u"Timeout"), 5);
    }

    void folderInPlaceOfFile()
    {
        // Makes a directory with the name of the settings file. Writing must fail without
        // replacing it, and reading falls back to the default.
        QVERIFY(QDir().mkpath(m_path));
        QVERIFY(!m_settings.WriteInt(u"Settings", u"Port", 2121));
        QCOMPARE(m_settings.GetInt(u"Settings", u"Port"), 21);
        QVERIFY(QFileInfo(m_path).isDir());
    }

    void damagedFilesNeverCrash_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("port");
        QByteArray random(8192, '\0');
        // A fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator generator(42);
        for (char& byte : random)
            byte = char(generator.bounded(256));
        QTest::newRow("random bytes") << random << 21;
        QTest::newRow("cut in a header") << QByteArray("[Sett") << 21;
        QTest::newRow("cut after the equals sign") << QByteArray("[Settings]\nPort=") << 21;
        // The damage sits in the last line; the Port line before it must still be read.
        QTest::newRow("cut in an escape") << QByteArray("[Settings]\nPort=2121\nWelcomeMsg=a\\") << 2121;
        // The length is given because the literal holds NUL bytes, at which a plain conversion
        // would stop: 26 bytes in all. The number ends at the NUL after the 7, just as "12abc"
        // reads as 12.
        QTest::newRow("NUL bytes") << QByteArray("\0\0\n[Settings]\nPort=7\0junk\n", 26) << 7;
        // Every ASCII character is followed by a zero byte here, so no line matches the header and
        // the default applies.
        QTest::newRow("UTF-16 is not read") << TestData::utf16WithBom(u"[Settings]\r\nPort=2121\r\n"_s) << 21;
        QTest::newRow("one megabyte line") << QByteArray(1 << 20, 'a') << 21;
        QTest::newRow("only line ends") << QByteArray("\r\r\r\n\n\r") << 21;
        QTest::newRow("brackets only") << QByteArray("[\n]\n[]\n=\n==") << 21;
    }

    void damagedFilesNeverCrash()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, port);
        QVERIFY(TestData::writeAll(m_path, content));
        QCOMPARE(m_settings.GetInt(u"Settings", u"Port"), port);
        // None of the rows holds a usable GoodbyeMsg, so the default has to come through whatever
        // the damage.
        QCOMPARE(m_settings.GetString(u"Settings", u"GoodbyeMsg"), u"Bye"_s);
        // A damaged file must still accept a new value that reads back, even where it has no
        // [Settings] header to begin with.
        QVERIFY(m_settings.WriteInt(u"Settings", u"Port", 4242));
        QCOMPARE(m_settings.GetInt(u"Settings", u"Port"), 4242);
    }

    void withoutPathTheProfileStoreIsUsed()
    {
        // No SetIniPath() call here, unlike for the shared member, so the values go to QSettings.
        CAppSettings settings;
        QVERIFY(settings.WriteInt(u"Settings", u"Port", 2121));
        // A new object without a path sees the value, so it comes from the store and not from the
        // first object's memory. The lower-case names find the entry kept as Settings/Port.
        QCOMPARE(CAppSettings().GetInt(u"settings", u"port"), 2121);
        QCOMPARE(QSettings().value(u"Settings/Port"_s).toString(), u"2121"_s);
        QCOMPARE(CAppSettings().GetInt(u"Settings", u"Timeout"), 5);
    }

    // MainWindow values bypass the settings file even though m_settings has a path; the last check
    // makes sure that writing one does not create the file.
    void windowPlacementIsKeptInTheProfileStore()
    {
        QCOMPARE(m_settings.GetInt(u"MainWindow", u"FrameTop"), -1);
        QVERIFY(m_settings.WriteInt(u"MainWindow", u"FrameTop", 120));
        QCOMPARE(m_settings.GetInt(u"mainwindow", u"frametop"), 120);
        QCOMPARE(QSettings().value(u"MainWindow/FrameTop"_s).toString(), u"120"_s);
        QVERIFY(!QFile::exists(m_path));
    }
};

// One row for each default, read with no file present. A changed default in the settings table has
// to be changed here as well.
void TestAppSettings::addDefaultRows()
{
    struct Default
    {
        Call call;
        QString section;
        QString key;
        QString expected;
    };
    const QString settings = u"Settings"_s;
    const QString remote = u"RemoteIP"_s;
    const QString statistics = u"Statistics"_s;
    const QString window = u"MainWindow"_s;
    const Default defaults[] = {
        {Call::Int, settings, u"Port"_s, u"21"_s},
        {Call::Int, settings, u"MinPassivePort"_s, u"1024"_s},
        {Call::Int, settings, u"MaxPassivePort"_s, u"65535"_s},
        {Call::String, settings, u"Address"_s, u"default"_s},
        {Call::Int, settings, u"MaxUsers"_s, u"10"_s},
        {Call::Int, settings, u"MaxIPConnections"_s, u"3"_s},
        {Call::Int, settings, u"Timeout"_s, u"5"_s},
        {Call::String, settings, u"WelcomeMsg"_s, u"Welcome to Quillon Tarvex Server"_s},
        {Call::String, settings, u"GoodbyeMsg"_s, u"Bye"_s},
        {Call::String, settings, u"DefaultHome"_s, GetAppDirectory()},
        {Call::Bool, settings, u"LaunchOnStartup"_s, u"false"_s},
        {Call::Bool, settings, u"StartInTray"_s, u"false"_s},
        {Call::Bool, settings, u"AutoActivate"_s, u"false"_s},
        {Call::Int, settings, u"LogLevel"_s, u"1"_s},
        {Call::Int, settings, u"TimeFormat"_s, u"0"_s},
        {Call::Bool, settings, u"ShowHiddenFiles"_s, u"false"_s},
        {Call::Bool, settings, u"EnableStatistics"_s, u"false"_s},
        {Call::Bool, settings, u"EnableProgress"_s, u"false"_s},
        {Call::Bool, settings, u"DisplaySpeed"_s, u"false"_s},
        {Call::Int, settings, u"StatisticsInterval"_s, u"5"_s},
        {Call::Bool, settings, u"AllowQuotaOverflow"_s, u"false"_s},
        {Call::Bool, settings, u"DeleteIncompleteUploads"_s, u"false"_s},
        {Call::Bool, settings, u"EnableUtf8Option"_s, u"false"_s},
        {Call::Int, settings, u"DefaultPage"_s, u"0"_s},
        {Call::Bool, settings, u"MaskPassword"_s, u"true"_s},
        {Call::Bool, settings, u"ShowVirtualPath"_s, u"false"_s},
        {Call::Int, settings, u"IPFilterMode"_s, u"0"_s},
        {Call::Int, settings, u"AllowForeignAddress"_s, u"0"_s},
        {Call::Int, settings, u"MaxLoginAttempts"_s, u"3"_s},
        {Call::Bool, settings, u"ConfirmExit"_s, u"true"_s},
        {Call::Bool, settings, u"SavePosition"_s, u"false"_s},
        {Call::Bool, settings, u"ShowDate"_s, u"false"_s},
        {Call::Bool, settings, u"ShowTime"_s, u"true"_s},
        {Call::Bool, settings, u"SortAscending"_s, u"false"_s},
        {Call::Int, settings, u"MaxEntries"_s, u"1000"_s},
        {Call::String, settings, u"CodePage"_s, u""_s},
        {Call::String, remote, u"WebSite"_s, u"http://checkip.dyndns.org/"_s},
        {Call::String, remote, u"Proxy"_s, u""_s},
        {Call::String, remote, u"UserName"_s, u""_s},
        {Call::String, remote, u"Password"_s, u""_s},
        {Call::Int, remote, u"Interval"_s, u"0"_s},
        {Call::Int, statistics, u"TotalConnections"_s, u"0"_s},
        {Call::Int, statistics, u"FilesDownloaded"_s, u"0"_s},
        {Call::Int, statistics, u"FilesUploaded"_s, u"0"_s},
        {Call::Int, statistics, u"FailedDownloads"_s, u"0"_s},
        {Call::Int, statistics, u"FailedUploads"_s, u"0"_s},
        {Call::Int, statistics, u"MaxConnectionCount"_s, u"0"_s},
        {Call::Int64, statistics, u"TotalReceived64"_s, u"0"_s},
        {Call::Int64, statistics, u"TotalSent64"_s, u"0"_s},
        {Call::Int, statistics, u"TotalReceived"_s, u"0"_s},
        {Call::Int, statistics, u"TotalSent"_s, u"0"_s},
        {Call::Int, window, u"FrameStatus"_s, u"-1"_s},
        {Call::Int, window, u"FrameTop"_s, u"-1"_s},
        {Call::Int, window, u"FrameLeft"_s, u"-1"_s},
        {Call::Int, window, u"FrameBottom"_s, u"-1"_s},
        {Call::Int, window, u"FrameRight"_s, u"-1"_s},
    };
    // The empty content means "no file" to reads(), and the null QString() makes Read() call the
    // getter that takes its default from the table.
    for (const Default& row : defaults) {
        QTest::addRow("default %s/%s", qPrintable(row.section), qPrintable(row.key))
            << QByteArray() << row.call << row.section << row.key << QString() << row.expected;
    }
}

void TestAppSettings::addStoredValueRows()
{
    const QString settings = u"Settings"_s;
    // Puts the line under a [Settings] header. An empty line still gives a file with that header,
    // so the "absent" rows test a missing key in a file that exists.
    const auto row = [&](const char* name, const char* content, Call call, const QString& key,
                         const QString& defaultText, const QString& expected) {
        QTest::newRow(name) << QByteArray("[Settings]\n") + content << call << settings << key << defaultText
                            << expected;
    };
    const QString table; // null: the table's default
    row("bool 1", "AutoActivate=1", Call::Bool, u"AutoActivate"_s, table, u"true"_s);
    // Only the number 1 is true. ConfirmExit is true by default, so false here must come from the
    // stored value and not from a fallback.
    row("bool 2 reads false", "ConfirmExit=2", Call::Bool, u"ConfirmExit"_s, table, u"false"_s);
    row("bool -1 reads false", "ConfirmExit=-1", Call::Bool, u"ConfirmExit"_s, table, u"false"_s);
    row("bool 01", "AutoActivate=01", Call::Bool, u"AutoActivate"_s, table, u"true"_s);
    row("bool absent, given default", "", Call::Bool, u"NotInTable"_s, u"1"_s, u"true"_s);
    row("int with blanks", "  Port \t=  2121  ", Call::Int, u"Port"_s, table, u"2121"_s);
    row("int negative", "Port=-7", Call::Int, u"Port"_s, table, u"-7"_s);
    row("int plus sign", "Port=+7", Call::Int, u"Port"_s, table, u"7"_s);
    // Text that does not start with a number gives 0, not the default; only an empty or blank
    // value, as in the rows below, falls back to 21.
    row("int not a number", "Port=abc", Call::Int, u"Port"_s, table, u"0"_s);
    row("int digits then text", "Port=12abc", Call::Int, u"Port"_s, table, u"12"_s);
    row("int empty gives default", "Port=", Call::Int, u"Port"_s, table, u"21"_s);
    row("int only spaces gives default", "Port=   ", Call::Int, u"Port"_s, table, u"21"_s);
    // Too large a number stops at 2^31 - 1 instead of wrapping around.
    row("int too large saturates", "Port=99999999999", Call::Int, u"Port"_s, table, u"2147483647"_s);
    row("int absent, given default", "", Call::Int, u"NotInTable"_s, u"-3"_s, u"-3"_s);
    row("int quoted", "Port=\"2121\"", Call::Int, u"Port"_s, table, u"2121"_s);
    row("int64 large", "Total=123456789012", Call::Int64, u"Total"_s, u"0"_s, u"123456789012"_s);
    row("int64 maximum", "Total=9223372036854775807", Call::Int64, u"Total"_s, u"0"_s, u"9223372036854775807"_s);
    row("int64 minimum", "Total=-9223372036854775808", Call::Int64, u"Total"_s, u"0"_s, u"-9223372036854775808"_s);
    row("int64 overflow saturates", "Total=99999999999999999999", Call::Int64, u"Total"_s, u"0"_s,
        u"9223372036854775807"_s);
    row("int64 absent, given default", "", Call::Int64, u"Total"_s, u"5000000000"_s, u"5000000000"_s);
    row("text with blanks", "Address =  10.0.0.1 \t", Call::String, u"Address"_s, table, u"10.0.0.1"_s);
    row("text quoted keeps blanks", "Address=\" x \"", Call::String, u"Address"_s, table, u" x "_s);
    // Text differs from numbers here: "Port=" gives the default 21, but "Address=" is a stored
    // empty text and does not give "default".
    row("text empty is not absent", "Address=", Call::String, u"Address"_s, table, u""_s);
    row("text only spaces", "Address=   ", Call::String, u"Address"_s, table, u""_s);
    // In the file the value ends in two backslashes, which read as one.
    row("text escapes", "WelcomeMsg=Line1\\r\\nLine2\\\\", Call::String, u"WelcomeMsg"_s, table,
        u"Line1\r\nLine2\\"_s);
    // Neither \t nor a single backslash at the end is an escape, so a path typed by hand survives.
    row("text unknown escape stays", "WelcomeMsg=C:\\temp\\", Call::String, u"WelcomeMsg"_s, table,
        u"C:\\temp\\"_s);
    row("text Chinese", "Address=由外部伺服器取得", Call::String, u"Address"_s, table, u"由外部伺服器取得"_s);
    row("text absent, given default", "", Call::String, u"NotInTable"_s, u"given"_s, u"given"_s);
    // DefaultHome has a default of its own, the application directory, but the empty text passed
    // by the caller goes first.
    row("text absent, given empty default", "", Call::String, u"DefaultHome"_s, u""_s, u""_s);
}

// These rows give the whole file, header included, because they test how sections and keys are
// found; each reads an int with the table's default, so 21 means "not found".
void TestAppSettings::addNamingRows()
{
    const QString settings = u"Settings"_s;
    const QString port = u"Port"_s;
    const QString table;
    const auto row = [&](const char* name, const QByteArray& content, const QString& section, const QString& key,
                         const QString& expected) {
        QTest::newRow(name) << content << Call::Int << section << key << table << expected;
    };
    row("names without regard to case", "[sETTINGS]\npORT=2121\n", u"SETTINGS"_s, u"port"_s, u"2121"_s);
    row("blanks inside brackets", "[ Settings ]\nPort=2121\n", settings, port, u"2121"_s);
    row("CR LF lines", "[Settings]\r\nPort=2121\r\n", settings, port, u"2121"_s);
    row("byte-order mark", "\xEF\xBB\xBF[Settings]\nPort=2121\n", settings, port, u"2121"_s);
    // Port stands in the second [Settings] only, and that one is not searched.
    row("first section counts", "[Settings]\nTimeout=1\n[Settings]\nPort=2121\n", settings, port, u"21"_s);
    row("first key counts", "[Settings]\nPort=2121\nPort=3000\n", settings, port, u"2121"_s);
    row("key in another section", "[Other]\nPort=2121\n", settings, port, u"21"_s);
    row("key before any section", "Port=2121\n[Settings]\n", settings, port, u"21"_s);
    row("commented out", "[Settings]\n;Port=2121\n# Port=3000\n", settings, port, u"21"_s);
    // A line without the closing bracket starts no section, so Port still belongs to [Settings].
    row("header without bracket", "[Settings]\n[Other\nPort=2121\n", settings, port, u"2121"_s);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
