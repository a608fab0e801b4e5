// What connection threads tell the server and what the server makes of it:
// byte totals, trace lines, fault reports, file events with their counters,
// transfer records and events, status texts and guest messages, and the
// periodic statistics refresh.
#include "EngineHarness.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Posts notifications straight to the server, as a connection thread would, and checks what
// reaches the sink, the counters, the event list and the reports file. Posted messages are queued,
// so a test posts its batch, calls WaitForEarlierNotifications() and only then compares.
// Comparisons cover whole lists where possible, so an extra call or a changed counter fails as
// surely as a missing one. The statistics test instead waits for the server's own periodic
// refresh.
const QString strGreeting = u"220 Welcome to Quillon Tarvex Server"_s;
const QString strMarker = u"-- marker --"_s;
// No connection thread of the server can have the id of init.
constexpr unsigned kUnknownThreadId = 1;

// Posted after the notifications under test: once it has been traced, the
// server has handled everything posted before it.
void WaitForEarlierNotifications(EngineHarness& harness)
{
    // The marker becomes a trace line itself, which callers counting traces must allow for. An
    // earlier marker still in the sink would end the wait at once, so call this once per test or
    // clear the sink first. A timeout returns only from this function, though the test is marked
    // as failed.
    harness.Server().PostThreadMessage(THREADMSG_TRACE, 0, strMarker);
    QTRY_VERIFY(harness.Sink().HasTrace(0, strMarker));
}

QString ReadReports(const QString& path)
{
    const QByteArray bytes = TestData::readAll(path);
    // The file must begin with the UTF-16 little-endian byte order mark, or the result is empty.
    // The mark's two bytes are skipped and the rest halved into code units: 10 bytes give 4.
    if (!bytes.startsWith("\xFF\xFE"))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// Takes all counters at once, so that a test also notices a change in one it did not mean to
// touch.
QList<int> Counters(const CFTPServer& server)
{
    QList<int> counters;
    for (int i = 0; i < COUNTER_COUNT; ++i)
        counters.append(server.GetCounter(i));
    return counters;
}

} // namespace

class TestEngineNotifications : public QObject
{
    Q_OBJECT

private slots:
    void threadMessages()
    {
        EngineHarness harness;
        QVERIFY(harness.Start());
        CFTPServer& server = harness.Server();
        // 65535 and 1 add up to 65536, which no longer fits in 16 bits.
        server.PostThreadMessage(THREADMSG_SENT, 65535);
        server.PostThreadMessage(THREADMSG_SENT, 1);
        server.PostThreadMessage(THREADMSG_RECEIVED, 10);
        // The text goes through a format step that halves doubled percent signs: "100%%" becomes
        // "100%" and "%%%%d" becomes "%%d".
        server.PostThreadMessage(THREADMSG_TRACE, 2, u"[7] 100%% done, %%%%d"_s);
        // Traced at level 3 with the thread id in front and a full stop behind, as "[4242] the
        // report."
        server.PostThreadMessage(THREADMSG_EXCEPTION, 4242, u"the report"_s);
        server.PostThreadMessage(9, 1, u"of no known type"_s);
        // Nothing posted above has been handled yet. The three traces counted later are the text,
        // the fault report and the marker; the message of type 9 adds none.
        const qsizetype nTraces = harness.Sink().Traces().size();
        WaitForEarlierNotifications(harness);

        QCOMPARE(server.GetTotalSent(), quint64(65536));
        QCOMPARE(server.GetTotalReceived(), quint64(10));
        const QList<EngineTrace> traces = harness.Sink().Traces().mid(nTraces);
        QCOMPARE(traces.size(), 3);
        QCOMPARE(traces[0].nLevel, 2);
        QCOMPARE(traces[0].strText, u"[7] 100% done, %%d"_s);
        QCOMPARE(traces[1].nLevel, 3);
        QCOMPARE(traces[1].strText, u"[4242] the report."_s);
        // The byte totals reach the sink only with the statistics refresh.
        QVERIFY(harness.Sink().CallsOf(u"OnTotal"_s).isEmpty());
    }

    void fileEvents_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("statistics");
        QTest::addColumn<int>("counter"); // raised by one; -1: none
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("event");

        // For codes 2 to 5 the code is also the index of the counter it raises.
        QTest::newRow("download ok") << 2 << true << 2 << u"DOWNLOADRECORD"_s << u"Successful"_s << u"DOWNLOAD_OK"_s;
        QTest::newRow("upload ok") << 3 << true << 3 << u"UPLOADRECORD"_s << u"Successful"_s << u"UPLOAD_OK"_s;
        QTest::newRow("download failed") << 4 << true << 4 << u"DOWNLOADRECORD"_s << u"Failed"_s << u"DOWNLOAD_FAILED"_s;
        QTest::newRow("upload failed") << 5 << true << 5 << u"UPLOADRECORD"_s << u"Failed"_s << u"UPLOAD_FAILED"_s;
        // Switching statistics off suppresses only the record in the reports file; the counter and
        // the event stay.
        QTest::newRow("download ok, statistics off") << 2 << false << 2 << QString() << QString() << u"DOWNLOAD_OK"_s;
        // Codes 6 to 9 raise an event but touch neither a counter nor the reports file.
        QTest::newRow("file deleted") << 6 << true << -1 << QString() << QString() << u"FILE_DELETED"_s;
        QTest::newRow("file renamed") << 7 << true << -1 << QString() << QString() << u"FILE_RENAMED"_s;
        QTest::newRow("directory created") << 8 << true << -1 << QString() << QString() << u"DIRECTORY_CREATED"_s;
        QTest::newRow("directory deleted") << 9 << true << -1 << QString() << QString() << u"DIRECTORY_DELETED"_s;
        QTest::newRow("unknown code") << 10 << true << -1 << QString() << QString() << QString();
    }

    void fileEvents()
    {
        QFETCH(int, code);
        QFETCH(bool, statistics);
        QFETCH(int, counter);
        QFETCH(QString, record);
        QFETCH(QString, status);
        QFETCH(QString, event);

        EngineHarness harness;
        harness.RecordEvents();
        CFTPServer& server = harness.Server();
        server.SetEnableStatistics(statistics);
        QVERIFY(harness.Start());
        // Taken after the start, so the comparison shows only what the one file event changes.
        QList<int> counters = Counters(server);
        // A local path may hold an asterisk itself.
        server.PostThreadMessage(THREADMSG_FILEEVENT, code, u"bob*10.0.0.5*/srv/in/a*b.txt"_s);
        WaitForEarlierNotifications(harness);

        // With -1 the list stays as it was, and the comparison then demands that no counter moved.
        if (counter >= 0)
            ++counters[counter];
        QCOMPARE(Counters(server), counters);
        QCOMPARE(harness.Events(), event.isEmpty() ? QStringList() : QStringList{event});
        const QString reportsPath = CFTPServer::ReportsFilePath();
        QCOMPARE(QFile::exists(reportsPath), !record.isEmpty());
        if (record.isEmpty())
            return;
        const QString reports = ReadReports(reportsPath);
        for (const QString& part : {u"<%1>\r\n"_s.arg(record), u"\t<USER>bob</USER>\r\n"_s,
                                    u"\t<IPADDRESS>10.0.0.5</IPADDRESS>\r\n"_s,
                                    u"\t<FILENAME>/srv/in/a*b.txt</FILENAME>\r\n"_s,
                                    u"\t<STATUS>%1</STATUS>\r\n"_s.arg(status)})
            QVERIFY2(reports.contains(part), qPrintable(reports));
        QVERIFY(server.DeleteReportsFile());
        QVERIFY(!QFile::exists(reportsPath));
    }

    // Notifications about a connection reach the sink only while the
    // connection is known.
    void connectionNotifications()
    {
        EngineHarness harness;
        harness.RecordEvents();
        CFTPServer& server = harness.Server();
        QVERIFY(harness.Start());
        FtpTestClient client;
        QCOMPARE(harness.Connect(client), strGreeting);
        const unsigned id = harness.Sink().ConnectedIds().constFirst();
        const QStringList eventsBefore = harness.Events();
        // Drops the calls made by the connect itself. The id has to be read before this, since it
        // comes from the sink.
        harness.Sink().Clear();

        // The unknown id goes first, so anything it caused would show up ahead of the expected
        // calls.
        for (unsigned target : {kUnknownThreadId, id}) {
            server.PostUserStatus(target, u"下載中"_s);
            server.PostIncomingMessage(target, u"hello there"_s);
            server.PostUserConnected(target);
        }
        WaitForEarlierNotifications(harness);

        // PostUserConnected() accounts for the last two calls: the connect and a status reset to
        // idle.
        const QStringList expected = {
            u"OnUserStatus %1 下載中"_s.arg(id),
            u"OnGuestMessage <未知帳號> 127.0.0.1 hello there"_s,
            u"OnUserConnect %1 <未知帳號> 127.0.0.1"_s.arg(id),
            u"OnUserStatus %1 閒置"_s.arg(id),
        };
        QCOMPARE(harness.Sink().Calls(), expected);
        QCOMPARE(harness.Events(), eventsBefore); // naming a user is not logging in
    }

    void statisticsRefresh()
    {
        EngineHarness harness;
        CFTPServer& server = harness.Server();
        server.SetEnableProgress(true);
        server.SetDisplaySpeed(true);
        QVERIFY(harness.Start());
        FtpTestClient client;
        QCOMPARE(harness.Connect(client), strGreeting);
        const unsigned id = harness.Sink().ConnectedIds().constFirst();
        // The greeting's bytes must be counted before the total is overwritten, or they would be
        // added to the 1000 later.
        QTRY_VERIFY(server.GetTotalSent() > 0); // the greeting
        server.SetTotalSent(1000);
        server.SetTotalReceived(5);
        server.SetCounter(COUNTER_FILES_DOWNLOADED, 7);
        server.SetCounter(COUNTER_FAILED_UPLOADS, 3);
        // COUNTER_COUNT is one past the last valid index: setting it is ignored, and reading it or
        // -1 gives 0.
        server.SetCounter(COUNTER_COUNT, 9);
        QCOMPARE(server.GetCounter(COUNTER_COUNT), 0);
        QCOMPARE(server.GetCounter(-1), 0);

        // Re-armed while running.
        server.SetStatisticsInterval(100);
        // The speed is the last call of a refresh round, so once it is there the whole round has
        // been recorded.
        QTRY_VERIFY(!harness.Sink().CallsOf(u"OnTransferSpeed"_s).isEmpty());
        const QStringList calls = harness.Sink().Calls();
        const qsizetype nFirst = calls.indexOf(u"OnTotalSent 1000"_s);
        QVERIFY(nFirst >= 0);
        // One round in its fixed order: totals, every counter, then each connection. Counters 2
        // and 5 show the 7 and 3 set above, and a connection without a transfer reports progress
        // -1 and speed 0.
        const QStringList expected = {
            u"OnTotalSent 1000"_s, u"OnTotalReceived 5"_s,
            u"OnCounterChanged 0 1"_s, u"OnCounterChanged 1 1"_s, u"OnCounterChanged 2 7"_s,
            u"OnCounterChanged 3 0"_s, u"OnCounterChanged 4 0"_s, u"OnCounterChanged 5 3"_s,
            u"OnCounterChanged 6 1"_s,
            u"OnTransferProgress %1 -1"_s.arg(id), u"OnTransferSpeed %1 0"_s.arg(id),
        };
        QCOMPARE(calls.mid(nFirst, expected.size()), expected);

        // An interval of 0 turns the refresh off; the wait leaves time for several rounds at the
        // former interval.
        server.SetStatisticsInterval(0);
        harness.Sink().Clear();
        QTest::qWait(400);
        QVERIFY(harness.Sink().CallsOf(u"OnTotalSent"_s).isEmpty());

        // The refresh is armed again so that only Stop() can be what silences it.
        server.SetStatisticsInterval(100);
        QVERIFY(server.Stop());
        harness.Sink().Clear();
        QTest::qWait(400);
        QVERIFY(harness.Sink().CallsOf(u"OnTotalSent"_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEngineNotifications)
#include "tst_enginenotifications.moc"
