// The account store and the IP filter store refuse names and entries that
// would read back from their files as something else, on every path that
// creates or renames one (the SITE commands, the command line and the
// window all go through these calls).
#include "accounts/IpFilterEntry.h"
#include "accounts/SecurityManager.h"
#include "accounts/UserManager.h"
#include "foundation/AppDirectory.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

CUser Named(const QString& name)
{
    CUser user;
    user.m_strName = name;
    return user;
}

QStringList NamesOf(const CUserManager& store)
{
    QList<CUser> users;
    store.GetUserList(users);
    QStringList names;
    for (const CUser& user : std::as_const(users))
        names.append(user.m_strName);
    return names;
}

} // namespace

class TestAccountNames : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        SetAppDirectoryOverride(m_dir->path());
    }

    void cleanup()
    {
        SetAppDirectoryOverride(QString());
        m_dir.reset();
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << u"bob"_s << true;
        QTest::newRow("inner spaces") << u"Bob Smith"_s << true;
        QTest::newRow("non-ASCII") << u"王小明 😀"_s << true;
        QTest::newRow("looks like a reply") << u"200 ok"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("leading space") << u" bob"_s << false;
        QTest::newRow("trailing space") << u"bob "_s << false;
        QTest::newRow("trailing no-break space") << u"bob\u00A0"_s << false;
        QTest::newRow("tab") << u"b\tob"_s << false;
        QTest::newRow("carriage return") << u"b\rob"_s << false;
        QTest::newRow("line feed") << u"b\nob"_s << false;
        QTest::newRow("control character") << u"b\x01ob"_s << false;
        QTest::newRow("DEL") << u"bob\x7F"_s << false;
    }

    // Adding, renaming and the window's whole-list update alike; an accepted
    // name reads back from the file as written.
    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(CUserManager::IsValidUserName(name), valid);
        CUserManager added;
        QCOMPARE(added.AddUser(name, u"pw"_s), valid);
        QCOMPARE(NamesOf(added).size(), valid ? 1 : 0);

        CUserManager renamed;
        QVERIFY(renamed.AddUser(u"carol"_s, u"pw"_s));
        QCOMPARE(renamed.UpdateUser(u"carol"_s, Named(name)), valid);
        QCOMPARE(NamesOf(renamed), QStringList{valid ? name : u"carol"_s});

        CUserManager listed;
        QCOMPARE(listed.UpdateUserList({Named(u"dave"_s), Named(name)}), valid);
        QCOMPARE(NamesOf(listed).size(), valid ? 2 : 0);
        CUserManager reloaded;
        QVERIFY(reloaded.LoadFromFile());
        QCOMPARE(NamesOf(reloaded), valid ? NamesOf(listed) : NamesOf(renamed));
    }

    // A rename may not take the name of another account; keeping the own
    // name, in any case, is no rename.
    void renameKeepsNamesUnique()
    {
        CUserManager store;
        QVERIFY(store.AddUser(u"bob"_s, u"pw"_s));
        QVERIFY(store.AddUser(u"carol"_s, u"pw"_s));
        QVERIFY(!store.UpdateUser(u"carol"_s, Named(u"BOB"_s)));
        QVERIFY(store.UpdateUser(u"carol"_s, Named(u"Carol"_s)));
        QCOMPARE(NamesOf(store), (QStringList{u"bob"_s, u"Carol"_s}));
    }

    void ipEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("valid");
        QTest::newRow("address") << u"10.0.0.1"_s << true;
        QTest::newRow("range with spaces") << u"10.0.0.1 - 10.0.0.9"_s << true;
        QTest::newRow("trailing space") << u"10.0.0.1 "_s << false;
        QTest::newRow("leading tab") << u"\t10.0.0.1"_s << false;
        QTest::newRow("line feed") << u"10.0.0.1\n10.0.0.2"_s << false;
        QTest::newRow("control character") << u"10.0.0.1\x01"_s << false;
    }

    // Entries the list holds already (from a hand-edited file) stay, so an
    // automatic block never fails because of them.
    void ipEntries()
    {
        QFETCH(QString, entry);
        QFETCH(bool, valid);
        QCOMPARE(IsValidIPEntry(entry), valid);
        CSecurityManager filter;
        QVERIFY(filter.UpdateIPList({u"10.9.9.9"_s}));
        QCOMPARE(filter.UpdateIPList({u"10.9.9.9"_s, entry}), valid);
        QCOMPARE(filter.GetIPList().contains(entry), valid);
        CSecurityManager reloaded;
        QVERIFY(reloaded.LoadFromFile());
        QCOMPARE(reloaded.GetIPList(), filter.GetIPList());
    }
};

QTEST_GUILESS_MAIN(TestAccountNames)
#include "tst_accountnames.moc"
