/*
 * Qt Test suite for CServerHost, the piece that sits between a CFTPServer and a CAppSettings. Each
 * test gets a fresh temporary directory, server and host; many write Tarvex.ini there, call the
 * host and then check the server's getters, the settings or the recorded notifications. Server
 * events reach the host, which passes them to a recording sink that turns each one into a line of
 * text, so a whole sequence can be compared as one string list. The settings, log and sink objects
 * are shared by all tests, and the code page and application directory are process-wide, so init
 * and cleanup must put them back.
 */
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "foundation/CodePage.h"
#include "foundation/LogFile.h"
#include "server/FTPServer.h"
#include "server/ServerHost.h"
#include "support/TestData.h"

#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Records every notification the host passes on, one line each.
class CRecordingSink : public CFTPEventSink
{
public:
    QStringList m_Calls;

    void OnUserConnect(unsigned id, const QString& user, const QString& address) override
    {
        // Passing user and address in one arg() call substitutes both in a single pass, so a "%2"
        // or "%3" inside a user name stays as text and is not filled in by the next argument.
        Record(u"connect %1 %2 %3"_s.arg(id).arg(user, address));
    }
    void OnUserDisconnect(unsigned id, const QString& user) override
    {
        Record(u"disconnect %1 %2"_s.arg(id).arg(user));
    }
    void OnUserStatus(unsigned id, const QString& status) override
    {
        Record(u"status %1 %2"_s.arg(id).arg(status));
    }
    void OnTraceMessage(int level, const QString& text) override
    {
        Record(u"trace %1 %2"_s.arg(level).arg(text));
    }
    void OnTotalReceived(quint64 bytes) override { Record(u"received %1"_s.arg(bytes)); }
    void OnTotalSent(quint64 bytes) override { Record(u"sent %1"_s.arg(bytes)); }
    void OnCounterChanged(int index, int value) override
    {
        Record(u"counter %1 %2"_s.arg(index).arg(value));
    }
    void OnGuestMessage(const QString& user, const QString& address, const QString& text) override
    {
        Record(u"message %1 %2 %3"_s.arg(user, address, text));
    }
    void OnTransferProgress(unsigned id, int percent) override
    {
        Record(u"progress %1 %2"_s.arg(id).arg(percent));
    }
    void OnTransferSpeed(unsigned id, int speed) override
    {
        Record(u"speed %1 %2"_s.arg(id).arg(speed));
    }
    void OnAddressBlocked(const QString& address) override { Record(u"blocked "_s + address); }

private:
    void Record(const QString& call) { m_Calls.append(call); }
};

} // namespace

class TestServerHost : public QObject
{
    Q_OBJECT

private:
    // Replaced by init before every test, which also deletes the previous test's files.
    std::unique_ptr<QTemporaryDir> m_pDir;
    CAppSettings m_Settings;
    CLogFile m_Log;
    std::unique_ptr<CFTPServer> m_pServer;
    std::unique_ptr<CServerHost> m_pHost;
    // The host is given a pointer to this member, so the sink outlives every host that init
    // creates.
    CRecordingSink m_Forward;

    QString DataFile(const QString& name) const { return m_pDir->filePath(name); }
    // QVERIFY returns from this helper only: on a failed write the test is marked as failed, but
    // its remaining lines still run.
    void WriteSettings(const QByteArray& ini)
    {
        QVERIFY(TestData::writeAll(DataFile(u"Tarvex.ini"_s), ini));
    }
    // Reads the file on its own while m_Log may still have it open, so a test sees only what the
    // log has already written out.
    QString LogText() const
    {
        return QString::fromUtf8(TestData::readAll(DataFile(u"ftptrace.log"_s)));
    }

private slots:
    // Qt Test runs this before every test function and again before every row of a data-driven
    // one. The settings path is set before the host is built, and no ini file exists until a test
    // writes one.
    void init()
    {
        m_pDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pDir->isValid());
        SetAppDirectoryOverride(m_pDir->path());
        m_Settings.SetIniPath(DataFile(u"Tarvex.ini"_s));
        m_pServer = std::make_unique<CFTPServer>();
        m_pHost = std::make_unique<CServerHost>(*m_pServer, m_Settings, &m_Log);
        m_pHost->SetForwardSink(&m_Forward);
        // Cleared last, so lines from an earlier test, or from building the host, cannot slip into
        // exact comparisons of the list.
        m_Forward.m_Calls.clear();
    }

    // The host goes first because it was built on a reference to the server. The code page and
    // directory overrides are global, and a leftover such as BIG5 would otherwise carry over into
    // the next test.
    void cleanup()
    {
        m_pHost.reset();
        m_pServer.reset();
        m_Log.CloseAtProgramEnd();
        SetAnsiCodePage({});
        SetAppDirectoryOverride({});
    }

    // The trace line is added on the server, not the host, so its arrival in m_Forward proves the
    // whole path from server through host to forward sink.
    void hostIsTheServersSinkAndSettings()
    {
        QCOMPARE(m_pServer->GetAppSettings(), &m_Settings);
        m_pServer->AddTraceLine(0, u"hello"_s);
        QCOMPARE(m_Forward.m_Calls, QStringList{u"trace 0 hello"_s});
    }

    void applyPushesEverySetting()
    {
        // The doubled backslashes put a literal \r\n escape into the ini file; the welcome text
        // checked below has a real CR LF, so the host has to unescape it.
        WriteSettings(
            "[Settings]\nPort=2121\nMinPassivePort=50000\nMaxPassivePort=50100\nAddress=10.1.2.3\n"
            "MaxUsers=7\nMaxIPConnections=2\nTimeout=9\nWelcomeMsg=Line1\\r\\nLine2\nGoodbyeMsg="
            "Ciao\n"
            "TimeFormat=1\nShowHiddenFiles=1\nEnableStatistics=1\nEnableProgress=1\nDisplaySpeed="
            "1\n"
            "AllowQuotaOverflow=1\nDeleteIncompleteUploads=1\nStatisticsInterval=2\nMaskPassword="
            "0\n"
            "ShowVirtualPath=1\nIPFilterMode=2\nAllowForeignAddress=1\nMaxLoginAttempts="
            "4\nLogLevel=3\n"
            "CodePage=BIG5\n"
            "[RemoteIP]\nWebSite=http://example.test/ip\nProxy=proxy:3128\nUserName=u\nPassword=p\n"
            "Interval=2\n");
        QVERIFY(m_Log.Open(DataFile(u"ftptrace.log"_s)));
        m_pHost->ApplySettings();
        const CFTPServer& server = *m_pServer;
        QCOMPARE(server.GetPort(), 2121);
        int nMin = 0;
        int nMax = 0;
        server.GetPassiveRange(nMin, nMax);
        QCOMPARE(nMin, 50000);
        QCOMPARE(nMax, 50100);
        QCOMPARE(server.GetAddress(), u"10.1.2.3"_s);
        QCOMPARE(server.GetMaxUsers(), 7);
        QCOMPARE(server.GetMaxIPConnections(), 2);
        QCOMPARE(server.GetTimeout(), 9);
        QCOMPARE(server.GetWelcomeMessage(), u"Line1\r\nLine2"_s);
        QCOMPARE(server.GetGoodbyeMessage(), u"Ciao"_s);
        QCOMPARE(server.GetTimeFormat(), 1);
        QVERIFY(server.GetShowHiddenFiles());
        QVERIFY(server.GetEnableStatistics());
        QVERIFY(server.GetEnableProgress());
        QVERIFY(server.GetDisplaySpeed());
        QVERIFY(server.GetAllowQuotaOverflow());
        QVERIFY(server.GetDeleteIncompleteUploads());
        // The ini value is multiplied by 1000 on its way to the server: 2 becomes 2000 here, and
        // the default arrives as 5000 in the next test.
        QCOMPARE(server.GetStatisticsInterval(), 2000);
        QVERIFY(!server.GetMaskPassword());
        QVERIFY(server.GetShowVirtualPath());
        QCOMPARE(server.GetIPFilterMode(), 2);
        QVERIFY(server.GetAllowForeignAddress());
        QCOMPARE(server.GetMaxLoginAttempts(), 4);
        const CRemoteIPConfig remote = server.GetRemoteIPConfig();
        QCOMPARE(remote.strWebSite, u"http://example.test/ip"_s);
        QCOMPARE(remote.strProxy, u"proxy:3128"_s);
        QCOMPARE(remote.strUserName, u"u"_s);
        QCOMPARE(remote.strPassword, u"p"_s);
        QCOMPARE(remote.nInterval, 2);
        QCOMPARE(AnsiCodePage(), u"BIG5"_s);
        // Level 0 with LogLevel=3 must reach the log file, not just the forward sink.
        m_pHost->OnTraceMessage(0, u"an ordinary line"_s);
        QVERIFY(LogText().contains(u"an ordinary line"_s));
    }

    void applyWithoutFileUsesTheDefaults()
    {
        // Both flags start as the opposite of their defaults, so the checks below pass only if
        // ApplySettings really writes them when no ini file exists.
        m_pServer->SetMaskPassword(false);
        m_pServer->SetAllowForeignAddress(true);
        m_pHost->ApplySettings();
        QCOMPARE(m_pServer->GetPort(), 21);
        QCOMPARE(m_pServer->GetStatisticsInterval(), 5000);
        QCOMPARE(m_pServer->GetWelcomeMessage(), u"Welcome to Quillon Tarvex Server"_s);
        QVERIFY(m_pServer->GetMaskPassword());
        QVERIFY(!m_pServer->GetAllowForeignAddress());
        QCOMPARE(m_pServer->GetMaxLoginAttempts(), 3);
        // Applying plain defaults must be silent; a rejected value, such as an unknown code page,
        // does produce a trace.
        QVERIFY(m_Forward.m_Calls.isEmpty());
    }

    // The override beats the ini port without replacing it: with 40021 cleared, the next apply
    // goes back to 2121 from the file.
    void portOverrideWinsAtEveryApply()
    {
        WriteSettings("[Settings]\nPort=2121\n");
        m_pHost->SetPortOverride(40021);
        m_pHost->ApplySettings();
        QCOMPARE(m_pServer->GetPort(), 40021);
        m_pHost->SetPortOverride(std::nullopt);
        m_pHost->ApplySettings();
        QCOMPARE(m_pServer->GetPort(), 2121);
    }

    void unknownCodePageKeepsTheOldOne()
    {
        // Sets a known code page first, so that keeping the old one can be told apart from falling
        // back to a default.
        QVERIFY(SetAnsiCodePage(u"CP950"_s));
        WriteSettings("[Settings]\nCodePage=NO-SUCH-CHARSET\n");
        m_pHost->ApplySettings();
        QCOMPARE(AnsiCodePage(), u"CP950"_s);
        // Exactly one trace of level 3, naming the rejected charset, and nothing else.
        QCOMPARE(m_Forward.m_Calls.size(), 1);
        QVERIFY(m_Forward.m_Calls[0].startsWith(u"trace 3 ["_s));
        QVERIFY(m_Forward.m_Calls[0].contains(u"NO-SUCH-CHARSET"_s));
    }

    void statisticsLoadMigratesAndSaveWritesBack()
    {
        // TotalReceived exists only under its old key, while the sent total has both an old and a
        // 64-bit key, so the two cases of the migration are covered together.
        WriteSettings("[Statistics]\nTotalConnections=11\nFilesDownloaded=2\nFilesUploaded="
                      "3\nFailedDownloads=4\n"
                      "FailedUploads=5\nMaxConnectionCount=6\nTotalReceived=-2\nTotalSent=1000\n"
                      "TotalSent64=77\n");
        // A live value that loading must leave alone. Setting it records no notification, as the
        // list below starts with counter 0.
        m_pServer->SetCounter(COUNTER_CURRENT_CONNECTIONS, 9);
        m_pHost->LoadStatistics();
        // The old total -2 is widened with its sign and then read as unsigned, giving 2^64 - 2 =
        // 18446744073709551614. For the sent total the 64-bit value 77 wins over the old 1000.
        // Index 1 is absent because no such counter is loaded.
        QCOMPARE(m_Forward.m_Calls,
                 (QStringList{u"counter 0 11"_s, u"counter 2 2"_s, u"counter 3 3"_s,
                              u"counter 4 4"_s, u"counter 5 5"_s, u"counter 6 6"_s,
                              u"received 18446744073709551614"_s, u"sent 77"_s}));
        QCOMPARE(m_pServer->GetCounter(COUNTER_CURRENT_CONNECTIONS), 9);
        // After the load both old keys read as 0, so a later load cannot pick up the stale totals
        // again.
        QCOMPARE(m_Settings.GetInt(u"Statistics", u"TotalReceived"), 0);
        QCOMPARE(m_Settings.GetInt(u"Statistics", u"TotalSent"), 0);

        m_pServer->SetCounter(COUNTER_FILES_UPLOADED, 30);
        // Five thousand million does not fit in 32 bits, so it survives the round trip only
        // through the 64-bit key.
        m_pServer->SetTotalSent(5'000'000'000ULL);
        m_pHost->SaveStatistics();
        QCOMPARE(m_Settings.GetInt(u"Statistics", u"FilesUploaded"), 30);
        QCOMPARE(m_Settings.GetInt(u"Statistics", u"TotalConnections"), 11);
        QCOMPARE(m_Settings.GetInt64(u"Statistics", u"TotalSent64"), 5'000'000'000LL);
        // The unsigned total 2^64 - 2 is stored as signed 64-bit and so reads back as -2, with no
        // loss of bits.
        QCOMPARE(m_Settings.GetInt64(u"Statistics", u"TotalReceived64"), -2LL);
        QVERIFY(!TestData::readAll(DataFile(u"Tarvex.ini"_s)).contains("CurrentConnections"));
    }

    void blockedAddressJoinsTheFilterOnce_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        const QString address = u"10.0.0.5"_s;
        QTest::newRow("empty list") << QStringList{} << QStringList{u"10.0.0.5 10.0.0.5"_s};
        QTest::newRow("other entries") << QStringList{u"1.1.1.1 1.1.1.1"_s}
                                       << QStringList{u"1.1.1.1 1.1.1.1"_s, u"10.0.0.5 10.0.0.5"_s};
        QTest::newRow("listed already")
            << QStringList{u"10.0.0.5 10.0.0.5"_s} << QStringList{u"10.0.0.5 10.0.0.5"_s};
        QTest::newRow("a range starting there")
            << QStringList{u"10.0.0.5-10.0.0.9"_s} << QStringList{u"10.0.0.5-10.0.0.9"_s};
        QTest::newRow("a longer address with the same beginning")
            << QStringList{u"10.0.0.50 10.0.0.50"_s}
            << QStringList{u"10.0.0.50 10.0.0.50"_s, u"10.0.0.5 10.0.0.5"_s};
        QTest::newRow("inside a range is not the start")
            << QStringList{u"10.0.0.1|10.0.0.9"_s}
            << QStringList{u"10.0.0.1|10.0.0.9"_s, u"10.0.0.5 10.0.0.5"_s};
    }

    void blockedAddressJoinsTheFilterOnce()
    {
        QFETCH(QStringList, before);
        CSecurityManager& filter = m_pServer->GetSecurityManager();
        filter.UpdateIPList(before);
        // Mode 0 is set so the check below can show that blocking an address extends the list
        // without switching the filter mode.
        m_pServer->SetIPFilterMode(0);
        m_pHost->OnAddressBlocked(u"10.0.0.5"_s);
        QTEST(filter.GetIPList(), "after");
        QCOMPARE(m_pServer->GetIPFilterMode(), 0);
        QCOMPARE(m_Forward.m_Calls, QStringList{u"blocked 10.0.0.5"_s});
    }

    void everyNotificationIsPassedOn()
    {
        // Calling through the base class exercises the host as the server sees it.
        // OnAddressBlocked is left to the filter test because it also changes the list.
        CFTPEventSink& sink = *m_pHost;
        sink.OnUserConnect(1, u"bob"_s, u"1.2.3.4"_s);
        sink.OnUserDisconnect(1, u"bob"_s);
        sink.OnUserStatus(1, u"閒置"_s);
        sink.OnTraceMessage(2, u"200 OK"_s);
        sink.OnTotalReceived(10);
        sink.OnTotalSent(20);
        sink.OnCounterChanged(3, 4);
        sink.OnGuestMessage(u"bob"_s, u"1.2.3.4"_s, u"hi"_s);
        sink.OnTransferProgress(1, 50);
        sink.OnTransferSpeed(1, 12);
        QCOMPARE(m_Forward.m_Calls,
                 (QStringList{u"connect 1 bob 1.2.3.4"_s, u"disconnect 1 bob"_s, u"status 1 閒置"_s,
                              u"trace 2 200 OK"_s, u"received 10"_s, u"sent 20"_s, u"counter 3 4"_s,
                              u"message bob 1.2.3.4 hi"_s, u"progress 1 50"_s, u"speed 1 12"_s}));
    }

    // Every piece of a multi-line trace is its own line, with the level.
    void traceStreamShowsTheLevel()
    {
        std::FILE* pStream = std::tmpfile();
        QVERIFY(pStream);
        m_pHost->SetTraceStream(pStream);
        m_pHost->OnTraceMessage(3, u"[7] first\r\n錯誤"_s);
        m_pHost->OnTraceMessage(1, u"[7] USER bob"_s);
        // Gives two lines: "lone\rCR" with its CR kept, then an empty piece after the final CR LF,
        // which still gets its "L2 " prefix.
        m_pHost->OnTraceMessage(2, u"lone\rCR\r\n"_s); // only CR LF ends a line
        m_pHost->OnTraceMessage(2, u"[7] 150 Opening BINARY mode data connection for a.bin (1 Bytes)."_s);
        m_pHost->OnTraceMessage(12, u"[7] level of two digits"_s);
        m_pHost->OnTraceMessage(1, u"[7] tab\there"_s);
        // Detached before the stream is closed below, so the host never holds a closed FILE; the
        // level 0 line that follows must not show up in the result.
        m_pHost->SetTraceStream(nullptr);
        m_pHost->OnTraceMessage(0, u"not in the stream"_s);
        // Switching a stream from writing to reading needs a reposition in between, and reading
        // has to begin at the start.
        std::rewind(pStream);
        // Reads at most 255 bytes. The expected text is about 170 in UTF-8, so longer traces added
        // here may need a larger buffer.
        char buffer[256] = {};
        const std::size_t nRead = std::fread(buffer, 1, sizeof buffer - 1, pStream);
        std::fclose(pStream);
        QCOMPARE(QString::fromUtf8(buffer, qsizetype(nRead)),
                 u"L3 [7] first\nL3 錯誤\nL1 [7] USER bob\nL2 lone\rCR\nL2 \n"
                 u"L2 [7] 150 Opening BINARY mode data connection for a.bin (1 Bytes).\n"
                 u"L12 [7] level of two digits\nL1 [7] tab\there\n"_s);
    }
};

// Runs without a GUI application object. The moc include after it is needed because a Q_OBJECT
// class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestServerHost)
#include "tst_serverhost.moc"
