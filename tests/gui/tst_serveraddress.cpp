#include "admin/CommandIds.h"
#include "admin/ServerAddressCheck.h"
#include "admin/ShowIpDlg.h"
#include "controls/ReadOnlyEdit.h"
#include "foundation/NetAddress.h"
#include "gui/WindowFixture.h"
#include "protocol/TinyHttpServer.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString Valid = u"這是有效的 IP 位址"_s;
const QString NotValid = u"這不是有效的網際網路 IP 位址！!\n詳細說明請參考操作手冊"_s;

// What "default" stands for on this host.
QString HostAddress()
{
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
    WindowFixture m_Fixture;

private slots:
    // A proxy of the environment would take the fetch.
    void initTestCase()
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
    }

    void cleanup() { m_Fixture.Close(); }

    void addressForSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("fetched"); // what the external fetch finds
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fetches");
        const QString host = HostAddress();
        QTest::newRow("default") << u"default"_s << u"198.51.100.7"_s << host << false;
        QTest::newRow("DEFAULT") << u"DEFAULT"_s << u"198.51.100.7"_s << host << false;
        QTest::newRow("empty") << QString() << u"198.51.100.7"_s << host << false;
        QTest::newRow("public") << u"8.8.4.4"_s << u"198.51.100.7"_s << u"8.8.4.4"_s << false;
        QTest::newRow("private") << u"192.168.1.5"_s << u"198.51.100.7"_s << u"192.168.1.5"_s
                                 << false;
        QTest::newRow("from the external server")
            << u"由外部伺服器取得"_s << u"198.51.100.7"_s << u"198.51.100.7"_s << true;
        QTest::newRow("external server finds nothing")
            << u"由外部伺服器取得"_s << QString() << QString() << true;
    }

    void addressForSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, fetched);
        QFETCH(QString, address);
        QFETCH(bool, fetches);
        int nFetches = 0;
        const CheckedAddress checked = CheckServerAddress(setting, [&] {
            ++nFetches;
            return fetched;
        });
        QCOMPARE(checked.strAddress, address);
        QCOMPARE(checked.bPrivate, IsPrivateAddress(address));
        QCOMPARE(nFetches, fetches ? 1 : 0);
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
        checkDialog(m_Fixture.Open(u"Address=%1\n"_s.arg(setting)), address, status);
    }

    void externalAddressFetchedAtOnce()
    {
        TinyHttpServer http;
        http.setPage("Your address: 198.51.100.23");
        // The page address names port 1; the fetch uses the test server's.
        CApplicationDlg& window = m_Fixture.Open(
            u"Address=由外部伺服器取得\n[RemoteIP]\nWebSite=http://127.0.0.1:1/ip\n"_s);
        m_Fixture.Server().GetExternalAddressFetcher().SetHttpPortForTesting(http.port());
        checkDialog(window, u"198.51.100.23"_s, Valid);
        QCOMPARE(http.requestCount(), 1);
    }

private:
    void checkDialog(CApplicationDlg& window, const QString& address, const QString& status)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.CommandAction(Command::ServerAddress)->trigger();
        QPointer<CShowIpDlg> pDialog = window.findChild<CShowIpDlg*>();
        QVERIFY(pDialog);
        QVERIFY(pDialog->isVisible());
        QCOMPARE(pDialog->windowTitle(), u"伺服器 IP 位址設定值"_s);
        auto* pAddress = m_Fixture.Control<CReadOnlyEdit>(*pDialog, 1017);
        QCOMPARE(pAddress->text(), address);
        QVERIFY(pAddress->isReadOnly());
        auto* pStatus = m_Fixture.Control<QLabel>(*pDialog, 1143);
        QCOMPARE(pStatus->text(), status);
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
