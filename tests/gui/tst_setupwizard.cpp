#include "admin/CommandIds.h"
#include "admin/PageTable.h"
#include "gui/AdminWindowFixture.h"
#include "gui/RetypeEdit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWizard>
#include <functional>

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kSettings = u"Settings";
constexpr int PortId = 1033;
constexpr int MappingLineId = 1104;
constexpr int AddressId = 1017;
constexpr int MinPortId = 1041;
constexpr int MaxPortId = 1042;
constexpr int RunAccountWizardId = 1140;
const QString External = u"由外部伺服器取得"_s;

QLineEdit& Edit(QWizard& wizard, int nControlId)
{
    // The control must exist in the wizard, since the result is dereferenced at once.
    return *AdminWindowFixture::FindIn<QLineEdit>(wizard, nControlId);
}

void Click(QWizard& wizard, const QString& name)
{
    wizard.findChild<QAbstractButton*>(name)->click();
}

void Press(QWizard& wizard, QWizard::WizardButton button)
{
    wizard.button(button)->click();
}

QString MappingLine(int nPort)
{
    return u"請參考您的網路設備說明書，將通訊埠 %1 對應到您的電腦。"_s.arg(nPort);
}
} // namespace

// The system setup wizard run from the window's command: its pages and
// their order, the proposals it starts from, and what Finish (and only
// Finish) leaves in Tarvex.ini, the running server and the general tab.
class TestSetupWizard : public QObject
{
    Q_OBJECT

private:
    AdminWindowFixture m_Fixture;

    // Runs the wizard; `drive` moves through it as the operator would.
    // Returns the wizard's result. The account wizard that may follow is
    // cancelled.
    int Run(const std::function<void(QWizard&)>& drive)
    {
        // The wizard ends as Rejected (0) or Accepted (1), so -1 for a wizard that never came up
        // and -2 for a command that could not be triggered cannot be taken for a real result.
        int nResult = -1;
        // Both handlers are queued before the trigger, because the wizard is run and closed before
        // Trigger returns. Their order matters: the first dialog to appear is cast to QWizard and
        // handed to the test, the second is the account wizard.
        CUserPrompts::QueueDialog([&](QDialog& dialog) {
            auto& wizard = static_cast<QWizard&>(dialog);
            drive(wizard);
            // The result is read straight after drive, so drive has to end with Finish or Cancel.
            // A QCOMPARE that fails inside drive leaves only the lambda, and the wizard is then
            // still unfinished here.
            nResult = wizard.result();
            return nResult;
        });
        CUserPrompts::QueueDialog([](QDialog&) { return int(QDialog::Rejected); });
        if (!m_Fixture.Trigger(Command::SetupWizard))
            return -2;
        return nResult;
    }

private slots:
    void cleanup() { m_Fixture.TearDown(); }

    void pagesAndResult_data()
    {
        QTest::addColumn<bool>("routed");
        QTest::addColumn<QString>("ownAddress");  // empty: the external server's
        QTest::addColumn<QString>("range");       // typed on page 4, "min-max"
        QTest::addColumn<bool>("directAfterAll"); // page 4 seen, then direct chosen
        QTest::addColumn<QList<int>>("visited");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("minPort");
        QTest::addColumn<int>("maxPort");
        // The page ids in the order of the visit; the direct way goes from 3 straight to 5.
        const QList<int> direct = {1, 2, 3, 5};
        const QList<int> routed = {1, 2, 3, 4, 5};
        QTest::newRow("direct") << false << QString() << QString() << false << direct
                                << u"default"_s << 1024 << 65535;
        QTest::newRow("routed, external address") << true << QString() << u"40000-40100"_s << false
                                                  << routed << External << 40000 << 40100;
        QTest::newRow("routed, own address")
            << true << u"203.0.113.5"_s << u"50000-50010"_s << false << routed << u"203.0.113.5"_s
            << 50000 << 50010;
        // Page 4 is filled in and then left by Back. Its address and range must be forgotten: the
        // result is the same as in the plain direct row, and page 4 is missing from the visited
        // list.
        QTest::newRow("direct after the router's page")
            << true << u"203.0.113.5"_s << u"50000-50010"_s << true << direct << u"default"_s
            << 1024 << 65535;
    }

    void pagesAndResult()
    {
        QFETCH(bool, routed);
        QFETCH(QString, ownAddress);
        QFETCH(QString, range);
        QFETCH(bool, directAfterAll);
        QFETCH(QList<int>, visited);
        QFETCH(QString, address);
        QFETCH(int, minPort);
        QFETCH(int, maxPort);
        // The range 3000-3100 differs from every expected one, so even the direct row proves that
        // Finish writes 1024 and 65535 over it.
        CApplicationDlg& window =
            m_Fixture.OpenNew(u"MinPassivePort=3000\nMaxPassivePort=3100\n"_s);
        const int nResult = Run([&](QWizard& wizard) {
            wizard.next();
            Retype(Edit(wizard, PortId), u"2121"_s);
            wizard.next();
            if (routed) {
                Click(wizard, u"routedRadio"_s);
                wizard.next();
                // With an empty ownAddress the page is left on its preset choice, the external
                // server, and the address expected later is the External text.
                if (!ownAddress.isEmpty()) {
                    Click(wizard, u"ownAddressRadio"_s);
                    Retype(Edit(wizard, AddressId), ownAddress);
                }
                // For "40000-40100", section 0 gives "40000" for the minimum and section 1 gives
                // "40100" for the maximum.
                Retype(Edit(wizard, MinPortId), range.section(u'-', 0, 0));
                Retype(Edit(wizard, MaxPortId), range.section(u'-', 1, 1));
            }
            if (directAfterAll) {
                // Back leads from page 4 to page 3, where the mode is changed; the Next below then
                // skips page 4.
                wizard.back();
                Click(wizard, u"directRadio"_s);
            }
            wizard.next();
            QCOMPARE(wizard.currentId(), 5);
            // Back from the last page returns to the page it came from.
            wizard.back();
            // The last but one id is the page before the end: 3 for {1, 2, 3, 5} and 4 for {1, 2,
            // 3, 4, 5}.
            QCOMPARE(wizard.currentId(), visited.at(visited.size() - 2));
            wizard.next();
            // Going back and forth must not lengthen the list: a page left by Back is dropped and
            // is added again by Next.
            QCOMPARE(wizard.visitedIds(), visited);
            Press(wizard, QWizard::FinishButton);
        });
        QCOMPARE(nResult, int(QDialog::Accepted));

        const CAppSettings& settings = m_Fixture.Settings();
        QCOMPARE(settings.GetInt(kSettings, u"Port"), 2121);
        QCOMPARE(settings.GetString(kSettings, u"Address"), address);
        QCOMPARE(settings.GetInt(kSettings, u"MinPassivePort"), minPort);
        QCOMPARE(settings.GetInt(kSettings, u"MaxPassivePort"), maxPort);
        // The window was open while the wizard ran, so its general tab has to show the new values
        // without a restart.
        window.ShowPage(PageType::Configuration);
        QCOMPARE(m_Fixture.Find<QLineEdit>(PortId)->text(), u"2121"_s);
        QCOMPARE(m_Fixture.Find<QComboBox>(1090)->currentText(), address);
        QCOMPARE(m_Fixture.Find<QLineEdit>(MinPortId)->text(), QString::number(minPort));

        // The running server has them, and so does a server started anew
        // from the file.
        CFTPServer restarted;
        CServerHost host(restarted, m_Fixture.Settings(), nullptr);
        host.ApplySettings();
        // The same checks run on both servers. The first was changed while the window was open;
        // the second got its values through its own host, from the stored settings.
        for (CFTPServer* pServer : {&m_Fixture.Server(), &restarted}) {
            int nMin = 0;
            int nMax = 0;
            pServer->GetPassiveRange(nMin, nMax);
            QCOMPARE(pServer->GetPort(), 2121);
            QCOMPARE(pServer->GetAddress(), address);
            QCOMPARE(QList<int>({nMin, nMax}), QList<int>({minPort, maxPort}));
        }
    }

    void mappingLineShowsTypedPort_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("line");
        // An empty port means that the box is not touched and the proposed 21 stays. "0990" must
        // appear as 990, so the line has to be built from the number and not from the typed text.
        QTest::newRow("2121") << u"2121"_s << MappingLine(2121);
        QTest::newRow("proposed") << QString() << MappingLine(21);
        QTest::newRow("leading zeros") << u"0990"_s << MappingLine(990);
    }

    void mappingLineShowsTypedPort()
    {
        QFETCH(QString, port);
        QFETCH(QString, line);
        m_Fixture.OpenNew();
        QString shown;
        QString shownAgain;
        Run([&](QWizard& wizard) {
            wizard.next();
            if (!port.isEmpty())
                Retype(Edit(wizard, PortId), port);
            wizard.next();
            Click(wizard, u"routedRadio"_s);
            wizard.next();
            auto* pLine = AdminWindowFixture::FindIn<QLabel>(wizard, MappingLineId);
            // The text is copied now, because the same label is read again after the second visit.
            // Two steps back lead from page 4 to the port page, and two steps forward return here.
            shown = pLine->text();
            // Going back for another port rebuilds the line.
            wizard.back();
            wizard.back();
            Retype(Edit(wizard, PortId), u"8021"_s);
            wizard.next();
            wizard.next();
            shownAgain = pLine->text();
            Press(wizard, QWizard::CancelButton);
        });
        QCOMPARE(shown, line);
        QCOMPARE(shownAgain, MappingLine(8021));
    }

    // Whatever the settings hold, every run proposes the same values.
    void proposalsIgnoreSettings()
    {
        m_Fixture.OpenNew(u"Address=192.0.2.1\nMinPassivePort=3000\nMaxPassivePort=3100\n"_s);
        // The port is stored as well, so that the port, the address and the range all differ from
        // what the wizard should propose.
        QVERIFY(m_Fixture.Settings().WriteInt(kSettings, u"Port", 2121));
        QStringList proposed;
        QStringList titles;
        Run([&](QWizard& wizard) {
            for (int nId : wizard.pageIds())
                titles << wizard.page(nId)->title();
            proposed << wizard.windowTitle();
            // QString::number turns the flag into "1" or "0", so states and texts fit in one list
            // that is compared in a single step.
            proposed << QString::number(wizard.button(QWizard::BackButton)->isEnabled());
            wizard.next();
            proposed << Edit(wizard, PortId).text();
            wizard.next();
            proposed << QString::number(
                AdminWindowFixture::FindIn<QAbstractButton>(wizard, 1137)->isChecked());
            Click(wizard, u"routedRadio"_s);
            wizard.next();
            proposed << QString::number(
                AdminWindowFixture::FindIn<QAbstractButton>(wizard, 1138)->isChecked());
            QLineEdit& address = Edit(wizard, AddressId);
            proposed << address.text() << QString::number(address.isEnabled());
            proposed << Edit(wizard, MinPortId).text() << Edit(wizard, MaxPortId).text();
            wizard.next();
            proposed << QString::number(
                AdminWindowFixture::FindIn<QCheckBox>(wizard, RunAccountWizardId)->isChecked());
            proposed << QString::number(wizard.button(QWizard::FinishButton)->isVisible());
            Press(wizard, QWizard::CancelButton);
        });
        QCOMPARE(titles, QStringList({u"歡迎使用 Quillon Tarvex 檔案伺服器"_s, u"設定 FTP 通訊埠"_s,
                                      u"選擇網際網路連線模式"_s, u"設定通訊埠對應"_s, u"完成"_s}));
        // In the order collected: window title, Back disabled on the first page, port 21, control
        // 1137 checked, control 1138 checked, address box empty and disabled, range 1024 to 65535,
        // account wizard box checked, Finish visible.
        QCOMPARE(proposed, QStringList({u"Tarvex 系統設定精靈"_s, u"0"_s, u"21"_s, u"1"_s, u"1"_s,
                                        QString(), u"0"_s, u"1024"_s, u"65535"_s, u"1"_s, u"1"_s}));
    }

    void ownAddressEnablesItsBox()
    {
        m_Fixture.OpenNew();
        // One entry follows each click: the box opens for an own address and closes again when the
        // external server is chosen.
        QList<bool> enabled;
        Run([&](QWizard& wizard) {
            wizard.next();
            wizard.next();
            Click(wizard, u"routedRadio"_s);
            wizard.next();
            QLineEdit& address = Edit(wizard, AddressId);
            Click(wizard, u"ownAddressRadio"_s);
            enabled << address.isEnabled();
            Click(wizard, u"externalAddressRadio"_s);
            enabled << address.isEnabled();
            Press(wizard, QWizard::CancelButton);
        });
        QCOMPARE(enabled, QList<bool>({true, false}));
    }

    // A box left without a number keeps the wizard on its page.
    void emptyNumberStaysOnPage_data()
    {
        QTest::addColumn<bool>("routed");
        QTest::addColumn<int>("controlId");
        QTest::addColumn<int>("page");
        // The page column is the page that must still be current after Next: 2 holds the port, 4
        // the range.
        QTest::newRow("port") << false << PortId << 2;
        QTest::newRow("range minimum") << true << MinPortId << 4;
        QTest::newRow("range maximum") << true << MaxPortId << 4;
    }

    void emptyNumberStaysOnPage()
    {
        QFETCH(bool, routed);
        QFETCH(int, controlId);
        QFETCH(int, page);
        m_Fixture.OpenNew();
        int nStayedOn = 0;
        // The answer has to wait in the queue before the wizard runs, because Next raises the
        // message while the lambda is still busy.
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        Run([&](QWizard& wizard) {
            wizard.next();
            if (routed) {
                // The minimum and maximum boxes are on page 4, so the routed rows first pass page
                // 3 and choose the router there.
                wizard.next();
                Click(wizard, u"routedRadio"_s);
                wizard.next();
            }
            Retype(Edit(wizard, controlId), QString());
            wizard.next();
            nStayedOn = wizard.currentId();
            Press(wizard, QWizard::CancelButton);
        });
        QCOMPARE(nStayedOn, page);
        // The list is compared whole, so exactly one message may appear, and its text must match.
        QCOMPARE(CUserPrompts::AnsweredQuestions(), std::deque<QString>{u"Enter an integer."_s});
    }

    void accountWizardFollowsWhenAsked_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::newRow("box set") << true;
        QTest::newRow("box cleared") << false;
    }

    void accountWizardFollowsWhenAsked()
    {
        QFETCH(bool, asked);
        CApplicationDlg& window = m_Fixture.OpenNew();
        // Whether or not the account wizard can run yet, its command is asked for.
        QAction* pAccountWizard = window.CommandAction(Command::AccountWizard);
        // A disabled QAction ignores trigger() and emits nothing, so the spy would count 0 even
        // when the wizard asked for the command.
        pAccountWizard->setEnabled(true);
        QSignalSpy requested(pAccountWizard, &QAction::triggered);
        Run([&](QWizard& wizard) {
            // The mode stays direct, so three steps go from page 1 over 2 and 3 to the last page,
            // 5.
            for (int i = 0; i < 3; ++i)
                wizard.next();
            auto* pBox = AdminWindowFixture::FindIn<QCheckBox>(wizard, RunAccountWizardId);
            // The box starts checked, so one click clears it.
            if (!asked)
                pBox->click();
            Press(wizard, QWizard::FinishButton);
        });
        QCOMPARE(requested.size(), asked ? 1 : 0);
        // Nothing was typed, so Finish has stored the proposed port in both rows.
        QCOMPARE(m_Fixture.Settings().GetInt(kSettings, u"Port"), 21);
    }

    // Cancel, even on the last page, leaves the file and the server alone.
    void cancelChangesNothing()
    {
        m_Fixture.OpenNew(u"Address=192.0.2.1\n"_s);
        // The file is compared byte for byte, so even a rewrite with equal values in another
        // layout would fail the test.
        const QByteArray before = TestData::readAll(m_Fixture.Settings().GetIniPath());
        const int nResult = Run([&](QWizard& wizard) {
            wizard.next();
            Retype(Edit(wizard, PortId), u"2121"_s);
            wizard.next();
            // This second step reaches the last page, where Finish could be pressed too; the typed
            // 2121 is pending at that moment.
            wizard.next();
            Press(wizard, QWizard::CancelButton);
        });
        QCOMPARE(nResult, int(QDialog::Rejected));
        QCOMPARE(TestData::readAll(m_Fixture.Settings().GetIniPath()), before);
        // The typed port must not have reached the server, whose port is still 0, and its address
        // is still the one from the settings text.
        QCOMPARE(m_Fixture.Server().GetPort(), 0);
        QCOMPARE(m_Fixture.Server().GetAddress(), u"192.0.2.1"_s);
    }
};

QTEST_MAIN(TestSetupWizard)
#include "tst_setupwizard.moc"
