// A client that stops reading its replies: the reply the server is stuck
// sending gives up once the connection has been idle for the timeout, and
// the connection frees its place for others.
#include "RawConnection.h"
#include "SessionHarness.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSessionStalledReader : public QObject
{
    Q_OBJECT

private slots:
    // Timeout 0: idle for any full second. Until the stuck connection ends,
    // the one place of the address is taken and a newcomer is refused.
    void stuckReplyEndsConnectionAfterTimeout()
    {
        SessionHarness harness;
        QVERIFY(harness.Start());
        harness.Server().SetMaxIPConnections(1);
        harness.Server().SetTimeout(0);

        RawConnection stalled;
        QVERIFY(stalled.Connect(harness.Port(), 4096));
        stalled.SendUntilStuck("USER " + QByteArray(4000, 'n') + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(harness.Server().GetLiveThreadCount(), 0, FtpTestClient::DefaultTimeoutMs);
        QVERIFY(harness.ConnectionTraces(2).contains(u"無法回應, 已中斷連線"_s));

        FtpTestClient newcomer;
        QVERIFY(newcomer.connect(harness.Port()));
        QVERIFY2(newcomer.expect(220), qPrintable(newcomer.lastReply()));
    }
};

QTEST_GUILESS_MAIN(TestSessionStalledReader)
#include "tst_sessionstalledreader.moc"
