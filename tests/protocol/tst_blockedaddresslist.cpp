// The automatic block after failed logins as the headless program runs it
// (the host without a window): the address joins iplist.xml unless an entry
// starts with it already.
#include "EngineHarness.h"
#include "accounts/SecurityManager.h"
#include "server/ServerHost.h"

using namespace Qt::StringLiterals;

// Drives a real login failure through a server and reads the block list back from disk. Each row
// seeds the file, starts the server with a limit of one failed login, lets a client fail twice,
// and compares the file with the expected entries.
class TestBlockedAddressList : public QObject
{
    Q_OBJECT

private slots:
    void blockedAddressJoinsTheFile_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("empty list") << QStringList{} << QStringList{u"127.0.0.1 127.0.0.1"_s};
        QTest::newRow("a longer address with the same beginning")
            << QStringList{u"127.0.0.10 127.0.0.10"_s}
            << QStringList{u"127.0.0.10 127.0.0.10"_s, u"127.0.0.1 127.0.0.1"_s};
        QTest::newRow("a range around it")
            << QStringList{u"127.0.0.0-127.0.0.255"_s}
            << QStringList{u"127.0.0.0-127.0.0.255"_s, u"127.0.0.1 127.0.0.1"_s};
        QTest::newRow("listed by SITE ADDIP")
            << QStringList{u"127.0.0.1"_s} << QStringList{u"127.0.0.1"_s};
        // A semicolon ends the address as a space or the end of the entry does, so this range
        // counts as listed.
        QTest::newRow("a range starting there")
            << QStringList{u"127.0.0.1;127.0.0.9"_s} << QStringList{u"127.0.0.1;127.0.0.9"_s};
    }

    void blockedAddressJoinsTheFile()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        EngineHarness harness;
        CSecurityManager seed;
        // Must come before the server starts, or the seeded entries would not be there to compare
        // against.
        QVERIFY(seed.UpdateIPList(before)); // iplist.xml, read at the start
        QVERIFY(TestData::writeAll(harness.FilePath(u"Tarvex.ini"_s),
                                   "[Settings]\nPort=0\nMaxLoginAttempts=1\nIPFilterMode=0\n"));
        CServerHost host(harness.Server(), harness.Settings(), nullptr);
        host.SetForwardSink(&harness.Sink());
        host.ApplySettings();
        QVERIFY(harness.Start());
        QVERIFY(harness.Server().GetUserManager().AddUser(u"bob"_s, u"Secret7"_s));

        FtpTestClient client;
        QVERIFY(harness.Connect(client).startsWith(u"220 "_s));
        QVERIFY(client.expectAfter(u"USER bob"_s, 331));
        QVERIFY(client.expectAfter(u"PASS wrong"_s, 530));
        QVERIFY(client.expectAfter(u"PASS wrong"_s, 530)); // a limit of 1 blocks here
        QVERIFY(client.waitForClosed());
        // Retries because the notice may arrive after the client sees the close; exactly one is
        // expected.
        QTRY_COMPARE(harness.Sink().CallsOf(u"OnAddressBlocked"_s),
                     QStringList{u"OnAddressBlocked 127.0.0.1"_s});
        // A fresh manager loads the file, so the check covers what was written and not the
        // server's memory.
        CSecurityManager reader;
        QVERIFY(reader.LoadFromFile());
        QCOMPARE(reader.GetIPList(), after);
    }
};

QTEST_MAIN(TestBlockedAddressList)
#include "tst_blockedaddresslist.moc"
