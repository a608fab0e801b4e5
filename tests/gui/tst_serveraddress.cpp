/*
 * Opens an application window from a settings text, triggers its server address command and checks
 * the dialog that comes up. The address check itself is first tested alone, without a window; the
 * menu test and the first fetch test leave the rest to checkDialog, which triggers the command,
 * waits for the dialog, compares its texts and closes it. The fetch tests put a small local HTTP
 * server in place of the web page, and its port has to be set after the window opens and before
 * the command runs. The fixture is shared, so it is torn down after each test.
 */
#include "admin/CommandIds.h"
#include "admin/ServerAddressCheck.h"
#include "admin/ShowIpDlg.h"
#include "controls/ReadOnlyEdit.h"
#include "foundation/NetAddress.h"
#include "gui/AdminWindowFixture.h"
#include "protocol/TinyHttpServer.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// The label text is compared whole, so the punctuation and the line break count. checkDialog also
// takes NotValid as the sign that the text must be red.
const QString Valid = u"這是有效的 IP 位址"_s;
const QString NotValid = u"這不是有效的網際網路 IP 位址！!\n詳細說明請參考操作手冊"_s;

// What "default" stands for on this host.
QString HostAddress()
{
    // The answer depends on the machine, so expected values are worked out at run time; loopback
    // stands in when no local address is found.
    QString address;
    return GetLocalIPAddress(address) ? address : u"127.0.0.1"_s;
}
} // namespace

// The server address dialog: which address it shows for each kind of
// Address setting, and whether it warns that the Internet cannot reach it.
class TestServerAddress : public QObject
{
    Q_OBJECT

private:
    AdminWindowFixture m_Fixture;

private slots:
    // A proxy of the environment would take the fetch.
    void initTestCase()
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
    }

    // This runs after each data row, also after addressForSetting, which opens no window, so
    // TearDown must cope with a fixture that was not set up.
    void cleanup() { m_Fixture.TearDown(); }

    void addressForSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("address");
        const QString host = HostAddress();
        QTest::newRow("default") << u"default"_s << host;
        QTest::newRow("DEFAULT") << u"DEFAULT"_s << host;
        QTest::newRow("empty") << QString() << host;
        QTest::newRow("public") << u"8.8.4.4"_s << u"8.8.4.4"_s;
        QTest::newRow("private") << u"192.168.1.5"_s << u"192.168.1.5"_s;
    }

    void addressForSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, address);
        QVERIFY(!IsExternalAddressSetting(setting));
        const CheckedAddress checked = CheckServerAddress(setting);
        QCOMPARE(checked.strAddress, address);
        // The expected flag comes from the expected address, so the default rows hold on a public
        // host as well as on a private one.
        QCOMPARE(checked.bPrivate, IsPrivateAddress(address));
    }

    void dialogFromMenu_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("status");
        QTest::newRow("public address typed") << u"8.8.4.4"_s << u"8.8.4.4"_s << Valid;
        QTest::newRow("private address typed") << u"10.1.2.3"_s << u"10.1.2.3"_s << NotValid;
        QTest::newRow("loopback typed") << u"127.0.0.1"_s << u"127.0.0.1"_s << NotValid;
        const QString host = HostAddress();
        QTest::newRow("default") << u"default"_s << host
                                 << (IsPrivateAddress(host) ? NotValid : Valid);
    }

    void dialogFromMenu()
    {
        QFETCH(QString, setting);
        QFETCH(QString, address);
        QFETCH(QString, status);
        checkDialog(m_Fixture.OpenNew(u"Address=%1\n"_s.arg(setting)), address, status);
    }

    void externalAddressFetchedAtOnce()
    {
        TinyHttpServer http;
        http.setPage("Your address: 198.51.100.23");
        // The page address names port 1; the fetch uses the test server's.
        CApplicationDlg& window = m_Fixture.OpenNew(
            u"Address=由外部伺服器取得\n[RemoteIP]\nWebSite=http://127.0.0.1:1/ip\n"_s);
        m_Fixture.Server().GetExternalAddressFetcher().SetHttpPortForTesting(http.port());
        checkDialog(window, u"198.51.100.23"_s, Valid);
        QCOMPARE(http.requestCount(), 1);
    }

    // The page may not answer for its whole time limit; meanwhile the window
    // (whose thread also greets the server's clients) goes on, and the
    // dialog comes once the fetch gives up.
    void silentPageFreezesNothing()
    {
        TinyHttpServer http(TinyHttpServer::Behaviour::Silent);
        CApplicationDlg& window = m_Fixture.OpenNew(
            u"Address=由外部伺服器取得\n[RemoteIP]\nWebSite=http://127.0.0.1:1/ip\n"_s);
        m_Fixture.Server().GetExternalAddressFetcher().SetHttpPortForTesting(http.port());
        m_Fixture.Server().GetExternalAddressFetcher().SetTimeLimitForTesting(3000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QElapsedTimer elapsed;
        elapsed.start();
        window.CommandAction(Command::ServerAddress)->trigger();
        // trigger() runs directly connected slots before it returns, so a fetch that blocked this
        // thread until its limit would show up here as elapsed time.
        QVERIFY2(elapsed.elapsed() < 1000, qPrintable(QString::number(elapsed.elapsed())));
        QTRY_COMPARE(http.requestCount(), 1);
        // A zero timer fires once this thread's event loop gets a turn, which shows that the
        // window stays alive while the request hangs.
        bool bTimerRan = false;
        QTimer::singleShot(0, [&bTimerRan] { bTimerRan = true; });
        QTRY_VERIFY_WITH_TIMEOUT(bTimerRan, 1000);
        QVERIFY(!window.findChild<CShowIpDlg*>());
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<CShowIpDlg*>(), 10000);
    }

private:
    // Not a slot, so Qt Test does not run it as a test. A failed check returns from here only, and
    // the calling test goes on with its next line.
    void checkDialog(CApplicationDlg& window, const QString& address, const QString& status)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.CommandAction(Command::ServerAddress)->trigger();
        QTRY_VERIFY(window.findChild<CShowIpDlg*>());
        // The pointer turns null when the dialog is destroyed, which is how the last check sees
        // that OK really got rid of it.
        QPointer<CShowIpDlg> pDialog = window.findChild<CShowIpDlg*>();
        QVERIFY(pDialog->isVisible());
        QCOMPARE(pDialog->windowTitle(), u"伺服器 IP 位址設定值"_s);
        auto* pAddress = m_Fixture.FindIn<CReadOnlyEdit>(*pDialog, 1017);
        QCOMPARE(pAddress->text(), address);
        QVERIFY(pAddress->isReadOnly());
        auto* pStatus = m_Fixture.FindIn<QLabel>(*pDialog, 1143);
        QCOMPARE(pStatus->text(), status);
        // Two booleans are compared: pure red is required with the warning and forbidden without
        // it.
        QCOMPARE(pStatus->palette().color(QPalette::WindowText) == QColor(255, 0, 0),
                 status == NotValid);
        auto* pOk = pDialog->findChild<QPushButton*>(u"okButton"_s);
        QCOMPARE(pOk->text(), u"確定(&O)"_s);
        QTest::mouseClick(pOk, Qt::LeftButton);
        QTRY_VERIFY(pDialog.isNull());
    }
};

QTEST_MAIN(TestServerAddress)
#include "tst_serveraddress.moc"
