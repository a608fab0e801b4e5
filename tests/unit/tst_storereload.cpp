// Reloading the stores of a running server: a file that reads whole replaces
// what the store holds, anything else leaves the store as it was, unlike the
// load at start-up, which takes what it can.
#include "accounts/SecurityManager.h"
#include "accounts/UserManager.h"
#include "accounts/UsersFile.h"
#include "foundation/AppDirectory.h"
#include "support/TestData.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Gives the names in the order GetUserList reports them, with no sorting, so the comparisons below
// check the order of the accounts as well as the set.
QStringList Names(const CUserManager& store)
{
    QList<CUser> users;
    store.GetUserList(users);
    QStringList names;
    for (const CUser& user : users)
        names.append(user.m_strName);
    return names;
}

} // namespace

class TestStoreReload : public QObject
{
    Q_OBJECT

private:
    // Replaced in init() for each test and data row, so no users.xml or iplist.xml carries over.
    // The folder outlives cleanup() and goes when the next init() assigns a new one or the test
    // object ends.
    std::unique_ptr<QTemporaryDir> m_pDir;

    QString DataFile(const QString& name) const { return m_pDir->filePath(name); }

    // users.xml as the store writes it, holding `names`.
    static QByteArray UsersFile(const QStringList& names)
    {
        QList<CUser> users;
        for (const QString& name : names) {
            CUser user;
            user.m_strName = name;
            users.append(user);
        }
        // Written in a folder of its own, because m_pDir may already hold the users.xml under
        // test. The bytes are read before the return destroys this folder; a failed write gives an
        // empty array.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"users.xml"_s);
        return WriteUsersFile(path, users) ? TestData::readAll(path) : QByteArray();
    }

private slots:
    void init()
    {
        m_pDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pDir->isValid());
        // The stores are given no path: they find their files through this override, so it must be
        // set before a test loads, reloads or updates one.
        SetAppDirectoryOverride(m_pDir->path());
    }

    void cleanup() { SetAppDirectoryOverride(QString()); }

    void accountsReload_data()
    {
        QTest::addColumn<QByteArray>("file"); // "-": no file at all
        QTest::addColumn<int>("read");
        QTest::addColumn<QStringList>("after");
        const QByteArray whole = UsersFile({u"carol"_s, u"dave"_s});
        const QStringList old = {u"alice"_s, u"bob"_s};
        QTest::newRow("whole") << whole << int(UsersFileRead::Whole)
                               << QStringList{u"carol"_s, u"dave"_s};
        // A missing file counts as a whole read with no accounts, so the reload empties the store.
        // The "empty" row below differs: there a file exists but holds nothing, and the accounts
        // stay.
        QTest::newRow("deleted: no accounts") << QByteArray("-") << int(UsersFileRead::Whole)
                                              << QStringList();
        // Half the size, rounded down to an even count so that no two-byte character is split:
        // 1002 bytes give 501, then 250 * 2 = 500. The failure then comes from the missing end and
        // not from a broken character.
        QTest::newRow("cut short") << whole.left(whole.size() / 2 / 2 * 2)
                                   << int(UsersFileRead::CutShort) << old;
        QTest::newRow("empty") << QByteArray() << int(UsersFileRead::NotAccounts) << old;
        QTest::newRow("text, no element")
            << TestData::utf16WithBom(u"carol and dave"_s) << int(UsersFileRead::NotAccounts) << old;
        // Well-formed, and with a USER inside, but under the wrong root element. If the reload
        // looked for USER without checking the root, "eve" would replace the old accounts.
        QTest::newRow("another root")
            << TestData::utf16WithBom(u"<SECURITY><USER><NAME>eve</NAME></USER></SECURITY>"_s)
            << int(UsersFileRead::NotAccounts) << old;
    }

    void accountsReload()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, read);
        QFETCH(QStringList, after);
        const QByteArray oldFile = UsersFile({u"alice"_s, u"bob"_s});
        CUserManager store;
        QVERIFY(TestData::writeAll(DataFile(u"users.xml"_s), oldFile));
        QVERIFY(store.LoadFromFile());
        // Fixes the starting point: without it, a row that expects the old accounts could not tell
        // a kept store from one that was loaded wrongly.
        QCOMPARE(Names(store), (QStringList{u"alice"_s, u"bob"_s}));

        // The marker has to differ from an empty array, which the "empty" row uses to write a file
        // of zero bytes.
        if (file == "-")
            QVERIFY(QFile::remove(DataFile(u"users.xml"_s)));
        else
            QVERIFY(TestData::writeAll(DataFile(u"users.xml"_s), file));
        QCOMPARE(int(store.ReloadFromFile()), read);
        QCOMPARE(Names(store), after);
        // The reload only reads: the file stays as the operator left it.
        QCOMPARE(TestData::readAll(DataFile(u"users.xml"_s)), file == "-" ? QByteArray() : file);
    }

    // A store that cannot read the file keeps its accounts; the start-up
    // load is left with none.
    void unreadableAccountsFileKeepsTheAccounts()
    {
        QVERIFY(TestData::writeAll(DataFile(u"users.xml"_s), UsersFile({u"alice"_s})));
        CUserManager store;
        QVERIFY(store.LoadFromFile());
        // The file has to go first, since a folder cannot be made under a name that is taken.
        QVERIFY(QFile::remove(DataFile(u"users.xml"_s)));
        QVERIFY(QDir(m_pDir->path()).mkdir(u"users.xml"_s)); // a folder cannot be read as a file
        QCOMPARE(int(store.ReloadFromFile()), int(UsersFileRead::Unreadable));
        QCOMPARE(Names(store), QStringList{u"alice"_s});
        // Comes after the reload checks because this call empties the store: the same unreadable
        // path that left "alice" in place now costs her the account.
        QVERIFY(!store.LoadFromFile());
        QCOMPARE(Names(store), QStringList());
    }

    // Two managers share one iplist.xml: `list` stands for whoever edits it and saves through
    // UpdateIPList, `running` for the server, which sees a change when it loads or reloads.
    void ipListReload()
    {
        CSecurityManager list;
        QVERIFY(list.UpdateIPList({u"10.0.0.1"_s}));
        CSecurityManager running;
        QVERIFY(running.LoadFromFile());
        QCOMPARE(running.GetIPList(), QStringList{u"10.0.0.1"_s});

        // The second entry is one string with a space between two addresses; it has to come back
        // as a single entry and not be split in two.
        QVERIFY(list.UpdateIPList({u"10.0.0.2"_s, u"192.168.1.1 192.168.1.9"_s}));
        QVERIFY(running.ReloadFromFile());
        QCOMPARE(running.GetIPList(), (QStringList{u"10.0.0.2"_s, u"192.168.1.1 192.168.1.9"_s}));

        QVERIFY(QFile::remove(DataFile(u"iplist.xml"_s)));
        QVERIFY(QDir(m_pDir->path()).mkdir(u"iplist.xml"_s));
        // This reload answers with a plain bool, so the list itself is compared afterwards to show
        // that a failed read left both entries in place.
        QVERIFY(!running.ReloadFromFile());
        QCOMPARE(running.GetIPList(), (QStringList{u"10.0.0.2"_s, u"192.168.1.1 192.168.1.9"_s}));
    }
};

QTEST_GUILESS_MAIN(TestStoreReload)
#include "tst_storereload.moc"
