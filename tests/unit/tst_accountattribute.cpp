/*
 * Checks what ApplyAccountAttribute does to an account in memory: the result code it returns and
 * the fields it changes. The table-driven test starts from an account with a foreign folder first
 * and the home folder second, so a change that lands on the wrong folder shows. Separate tests
 * cover passwords and an account without a home folder. The temporary directory serves the HOME
 * row, which needs a folder that exists.
 */
#include "accounts/User.h"
#include "server/AccountAttribute.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets the result code travel as a column of the test table.
Q_DECLARE_METATYPE(AttributeResult)

namespace {

// The home folder sits at index 1, behind another one; attributes() relies on these positions.
// Code that simply took the first folder would fail there.
CUser AccountWithHome(const QString& home)
{
    CUser user;
    user.m_strName = u"bob"_s;
    CDirectory other;
    other.m_strDir = u"/srv/other"_s;
    other.m_strAlias = u"other"_s;
    CDirectory homeDirectory;
    homeDirectory.m_strDir = home;
    homeDirectory.m_bIsHomeDir = true;
    user.m_DirectoryArray = {other, homeDirectory};
    return user;
}

} // namespace

class TestAccountAttribute : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to exist before attributes() runs, because HOME accepts this path only if the folder
        // is there.
        QVERIFY(QDir(m_dir.path()).mkdir(u"my files"_s));
    }

    // Each row: attribute and value, then the account after the change as
    // (disabled, may change password, the six home rights "dulrcl", home).
    void attributes_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        QTest::addColumn<AttributeResult>("result");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("allowChangePassword");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("home");
        const QString home = u"/srv/bob"_s;
        const auto ok = AttributeResult::Changed;
        // Accepted and reported as Changed, yet no field the table looks at moves.
        QTest::newRow("USER keeps all")
            << u"USER"_s << u"x"_s << ok << false << false << u"------"_s << home;
        QTest::newRow("disable") << u"ENABLE"_s << u"false"_s << ok << true << false << u"------"_s
                                 << home;
        QTest::newRow("enable, lower case")
            << u"enable"_s << u"t"_s << ok << false << false << u"------"_s << home;
        // No value at all counts as "off", not as an error.
        QTest::newRow("empty value disables")
            << u"ENABLE"_s << QString() << ok << true << false << u"------"_s << home;
        QTest::newRow("ENABLE_PSWD")
            << u"Enable_Pswd"_s << u"True"_s << ok << false << true << u"------"_s << home;
        QTest::newRow("ALLOW_DOWNLOAD")
            << u"ALLOW_DOWNLOAD"_s << u"t"_s << ok << false << false << u"d-----"_s << home;
        QTest::newRow("ALLOW_UPLOAD")
            << u"ALLOW_UPLOAD"_s << u"T"_s << ok << false << false << u"-u----"_s << home;
        // The first letter alone decides, in either case: "tx" grants the right, "yes" further
        // down does not.
        QTest::newRow("ALLOW_DELETE")
            << u"ALLOW_DELETE"_s << u"tx"_s << ok << false << false << u"--x---"_s << home;
        QTest::newRow("ALLOW_RENAME")
            << u"ALLOW_RENAME"_s << u"t"_s << ok << false << false << u"---r--"_s << home;
        QTest::newRow("ALLOW_CREATEDIR")
            << u"ALLOW_CREATEDIR"_s << u"t"_s << ok << false << false << u"----c-"_s << home;
        QTest::newRow("ALLOW_LIST")
            << u"allow_list"_s << u"t"_s << ok << false << false << u"-----l"_s << home;
        QTest::newRow("right not starting with T")
            << u"ALLOW_LIST"_s << u"yes"_s << ok << false << false << u"------"_s << home;
        // The plus sign turns into a space, so "my+files" finds the folder "my files" made in
        // initTestCase().
        QTest::newRow("HOME with + for space")
            << u"HOME"_s << m_dir.filePath(u"my+files"_s) << ok << false << false << u"------"_s
            << m_dir.filePath(u"my files"_s);
        // A refused home leaves the old one in place.
        QTest::newRow("HOME that does not exist")
            << u"HOME"_s << u"/no/such+dir"_s << AttributeResult::DirectoryNotFound << false
            << false << u"------"_s << home;
        QTest::newRow("unknown") << u"COLOR"_s << u"red"_s << AttributeResult::UnknownAttribute
                                 << false << false << u"------"_s << home;
    }

    void attributes()
    {
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        CUser user = AccountWithHome(u"/srv/bob"_s);
        // A copy from before the call, compared at the end to show that the other folder was left
        // alone.
        const CDirectory otherBefore = user.m_DirectoryArray[0];
        QTEST(ApplyAccountAttribute(user, attribute, value), "result");
        QTEST(user.m_bAccountDisabled, "disabled");
        QTEST(user.m_bAllowChangePassword, "allowChangePassword");
        const CDirectory& home = user.m_DirectoryArray[1];
        // One letter per granted right at a fixed position, delete as x: an account that may only
        // upload gives "-u----".
        const QString rights =
            QString(home.m_bAllowDownload ? u'd' : u'-') + (home.m_bAllowUpload ? u'u' : u'-') +
            (home.m_bAllowDelete ? u'x' : u'-') + (home.m_bAllowRename ? u'r' : u'-') +
            (home.m_bAllowCreateDirectory ? u'c' : u'-') + (home.m_bAllowList ? u'l' : u'-');
        QTEST(rights, "rights");
        QTEST(home.m_strDir, "home");
        QCOMPARE(user.m_DirectoryArray[0], otherBefore);
    }

    void passwordIsSetAsWritten()
    {
        CUser user = AccountWithHome(u"/srv/bob"_s);
        // The attribute name matches in any case, while the password keeps its case, as the two
        // checks below show.
        QCOMPARE(ApplyAccountAttribute(user, u"password"_s, u"Ab c"_s), AttributeResult::Changed);
        QVERIFY(user.CheckPassword(u"Ab c"_s));
        QVERIFY(!user.CheckPassword(u"ab c"_s));
    }

    // A password too long to hash must lock the account, never open it.
    void passwordTooLongToHashLocks()
    {
        CUser user = AccountWithHome(u"/srv/bob"_s);
        const QString tooLong(600, u'x');
        QCOMPARE(ApplyAccountAttribute(user, u"PASSWORD"_s, tooLong), AttributeResult::Changed);
        // The account must still count as having a password; otherwise the failed hash would look
        // like an account that needs none.
        QVERIFY(user.HasPassword());
        QVERIFY(!user.CheckPassword(tooLong));
        QVERIFY(!user.CheckPassword(QString()));
    }

    void accountWithoutHomeKeepsItsFolders()
    {
        CUser user;
        CDirectory other;
        other.m_strAlias = u"data"_s;
        user.m_DirectoryArray = {other};
        // The folder does not exist, yet the answer is Changed and not DirectoryNotFound as in the
        // table: with no home folder there is nothing to apply the value to.
        QCOMPARE(ApplyAccountAttribute(user, u"HOME"_s, u"/no/such/dir"_s),
                 AttributeResult::Changed);
        QCOMPARE(ApplyAccountAttribute(user, u"ALLOW_UPLOAD"_s, u"t"_s), AttributeResult::Changed);
        QCOMPARE(user.m_DirectoryArray, QList<CDirectory>{other});
    }
};

QTEST_GUILESS_MAIN(TestAccountAttribute)
#include "tst_accountattribute.moc"
