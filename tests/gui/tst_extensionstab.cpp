/*
 * Drives the extensions tab of a real administration window and checks what the operator sees,
 * what is stored and what the server takes over. Each data row opens a new window over its own
 * settings text, and cleanup tears it down, so no row depends on another. Changes are made through
 * keys, clicks and combo box choices, and the results are read back from the controls, the
 * settings and the server. Where a message or a file dialog may come up, its answer has to be
 * queued before the action, because the action runs straight through it.
 */
#include "AdminWindowFixture.h"
#include "RetypeEdit.h"
#include "admin/ExtensionsControlIds.h"
#include "admin/PageTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
namespace Id = ExtensionsControl;
constexpr QStringView kSettings = u"Settings";
constexpr QStringView kTls = u"TLS";
constexpr QStringView kRemoteIP = u"RemoteIP";
constexpr int ControlPortId = 1033;
// Given as the default when a key is read, so a key that was never written can be told from one
// stored as an empty string.
const QString kNone = u"(none)"_s;
const QString kPortClash = u"隱含式 TLS 通訊埠不可與命令連線通訊埠相同，請改用其他通訊埠。"_s;
const QString kFilesMissing =
    u"要求加密連線時，必須同時設定憑證檔案與私密金鑰檔案。\n"
    u"兩者都設定之前，伺服器無法提供 TLS，用戶端將無法依照這項要求登入。"_s;

bool ShowsRed(const QLineEdit& edit)
{
    // The colour is read from the palette, so this notices a red set there and not one that comes
    // from a style sheet.
    return edit.palette().color(QPalette::Text) == QColor(Qt::red);
}

QStringList Told()
{
    const std::deque<QString>& told = CUserPrompts::AnsweredQuestions();
    return {told.begin(), told.end()};
}
} // namespace

// The configuration page's tab for protocol extensions, IPv6 and TLS: it
// shows Tarvex.ini, saves its keys with those of the other tabs, and
// checks the implicit port and the TLS files.
class TestExtensionsTab : public QObject
{
    Q_OBJECT

private:
    AdminWindowFixture m_Fixture;

    void OpenTab(const QString& extraSettings = {})
    {
        // The extra text continues the Settings section: rows write such keys first without a
        // heading and start [TLS] themselves.
        m_Fixture.OpenNew(extraSettings).ShowPage(PageType::Configuration);
    }

    // A missing control ends the whole run with its id. QVERIFY cannot be used here, since it
    // leaves with a plain return and this method has to return a reference.
    template <typename Control> Control& Widget(int nControlId)
    {
        auto* pControl = m_Fixture.Find<Control>(nControlId);
        if (!pControl)
            qFatal("no control %d", nControlId);
        return *pControl;
    }

    QString Stored(QStringView key, QStringView section = kTls)
    {
        return m_Fixture.Settings().GetString(section, key, kNone);
    }

private slots:
    void cleanup() { m_Fixture.TearDown(); }

    // Every control as "value" in the order of the ids; a path shown in
    // red ends in " (red)".
    void tabShowsTarvexIni_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QStringList>("shown");
        // The test program itself serves as the certificate path, as it surely exists; the key
        // path surely does not. One row thus covers both the normal and the red display.
        const QString existing = QCoreApplication::applicationFilePath();
        QTest::newRow("defaults") << QString() << QStringList{u"0"_s, u"0"_s, QString(), QString(),
                                                              u"0"_s, u"0"_s, u"1"_s,    u"1"_s};
        // Each value differs from the one in the defaults row, so a control that ignored its key
        // would be noticed.
        QTest::newRow("stored") << u"EnableExtensions=1\nListenIPv6=1\n[TLS]\nCertificateFile=%1\n"
                                   u"KeyFile=/nonexistent/tarvex.key\nRequire=2\nImplicitPort=990\n"
                                   u"RequireSessionReuse=0\nKernelOffload=0\n"_s.arg(existing)
                                << QStringList{u"1"_s,   u"1"_s,
                                               existing, u"/nonexistent/tarvex.key (red)"_s,
                                               u"2"_s,   u"990"_s,
                                               u"0"_s,   u"0"_s};
    }

    void tabShowsTarvexIni()
    {
        QFETCH(QString, settings);
        QFETCH(QStringList, shown);
        OpenTab(settings);
        const auto check = [this](int nId) {
            return Widget<QCheckBox>(nId).isChecked() ? u"1"_s : u"0"_s;
        };
        const auto path = [this](int nId) {
            const auto& edit = Widget<QLineEdit>(nId);
            return edit.text() + (ShowsRed(edit) ? u" (red)"_s : QString());
        };
        const QStringList actual = {check(Id::EnableExtensions),
                                    check(Id::ListenIPv6),
                                    path(Id::CertificateFile),
                                    path(Id::KeyFile),
                                    QString::number(Widget<QComboBox>(Id::Require).currentIndex()),
                                    Widget<QLineEdit>(Id::ImplicitPort).text(),
                                    check(Id::RequireSessionReuse),
                                    check(Id::KernelOffload)};
        QCOMPARE(actual, shown);
        // Ties index 2, which is also the number stored for Require, to the strictest choice;
        // reordering the items would change the meaning of saved settings.
        QCOMPARE(Widget<QComboBox>(Id::Require).itemText(2), u"登入與所有資料連線都必須加密"_s);
    }

    // One edit on the tab writes the keys of every settings tab (the file
    // held only Port before) and has them applied to the server, which
    // reads Tarvex.ini then: the web site written behind the window's back
    // reaches it.
    void editSavesEveryTabAndApplies_data()
    {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("input"); // empty: a click
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("stored");
        QTest::newRow("extensions") << Id::EnableExtensions << QString() << u"EnableExtensions"_s
                                    << u"Settings"_s << u"1"_s;
        QTest::newRow("ipv6") << Id::ListenIPv6 << QString() << u"ListenIPv6"_s << u"Settings"_s
                              << u"1"_s;
        QTest::newRow("certificate")
            << Id::CertificateFile << u"/etc/tarvex/cert.pem"_s << u"CertificateFile"_s << u"TLS"_s
            << u"/etc/tarvex/cert.pem"_s;
        QTest::newRow("key") << Id::KeyFile << u"/etc/tarvex/key.pem"_s << u"KeyFile"_s << u"TLS"_s
                             << u"/etc/tarvex/key.pem"_s;
        QTest::newRow("implicit port")
            << Id::ImplicitPort << u"990"_s << u"ImplicitPort"_s << u"TLS"_s << u"990"_s;
        // The last two rows expect 0 because these boxes are ticked by default and the click
        // clears them, while the first two start cleared and end as 1.
        QTest::newRow("session reuse") << Id::RequireSessionReuse << QString()
                                       << u"RequireSessionReuse"_s << u"TLS"_s << u"0"_s;
        QTest::newRow("kernel offload")
            << Id::KernelOffload << QString() << u"KernelOffload"_s << u"TLS"_s << u"0"_s;
    }

    void editSavesEveryTabAndApplies()
    {
        QFETCH(int, controlId);
        QFETCH(QString, input);
        QFETCH(QString, key);
        QFETCH(QString, section);
        QFETCH(QString, stored);
        OpenTab();
        // Require must be absent at first, otherwise finding it after the edit would not prove
        // that the edit wrote it.
        QCOMPARE(Stored(u"Require"), kNone);
        QVERIFY(m_Fixture.Settings().WriteString(kRemoteIP, u"WebSite", u"http://b.example/"_s));
        if (input.isEmpty()) {
            Widget<QCheckBox>(controlId).click();
        } else {
            auto& edit = Widget<QLineEdit>(controlId);
            Retype(edit, input);
            // Typing alone stores nothing; Enter completes the edit and starts the save. A check
            // box needs no such step.
            QTest::keyClick(&edit, Qt::Key_Return);
        }
        QCOMPARE(Stored(key, section), stored);
        for (QStringView tlsKey : {u"CertificateFile", u"KeyFile", u"Require", u"ImplicitPort",
                                   u"RequireSessionReuse", u"KernelOffload"})
            QVERIFY2(Stored(tlsKey) != kNone, qPrintable(tlsKey.toString()));
        for (QStringView settingsKey : {u"EnableExtensions", u"ListenIPv6", u"Port", u"WelcomeMsg",
                                        u"DefaultHome", u"DefaultPage"})
            QVERIFY2(Stored(settingsKey, kSettings) != kNone, qPrintable(settingsKey.toString()));
        QCOMPARE(m_Fixture.Server().GetRemoteIPConfig().strWebSite, u"http://b.example/"_s);
        // Paths to files that nobody created bring no message as long as encryption is not
        // required.
        QVERIFY(Told().isEmpty());
    }

    // The port is typed over 990 while the control port is 2121, then
    // Enter: nothing is saved before Enter, a number above 65535 cannot be
    // typed, and the control port is refused with the old port shown again.
    void implicitPortChecks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("off") << u"0"_s << u"0"_s << u"0"_s << QStringList();
        QTest::newRow("highest") << u"65535"_s << u"65535"_s << u"65535"_s << QStringList();
        // The digits are typed one by one: 6553 is accepted, the last 6 would make 65536 and is
        // refused, so 6553 remains and is what Enter saves.
        QTest::newRow("above the highest") << u"65536"_s << u"6553"_s << u"6553"_s << QStringList();
        QTest::newRow("control port")
            << u"2121"_s << u"990"_s << u"990"_s << QStringList{kPortClash};
        // An empty box is refused with a message but stays empty, unlike the port clash, which
        // puts 990 back. The stored port is 990 in both cases.
        QTest::newRow("empty") << QString() << QString() << u"990"_s
                               << QStringList{u"Enter an integer."_s};
    }

    void implicitPortChecks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(QStringList, told);
        OpenTab(u"[TLS]\nImplicitPort=990\n"_s);
        Retype(Widget<QLineEdit>(ControlPortId), u"2121"_s);
        auto& edit = Widget<QLineEdit>(Id::ImplicitPort);
        // Queued for every row, though only the last two bring up a message; the comparison with
        // `told` shows whether one came.
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        Retype(edit, typed);
        QCOMPARE(Stored(u"ImplicitPort"), u"990"_s);
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(Stored(u"ImplicitPort"), stored);
        // Checked in the refused rows too: an implicit port that is turned down does not keep the
        // control port from being saved.
        QCOMPARE(Stored(u"Port", kSettings), u"2121"_s);
        QCOMPARE(Told(), told);
    }

    // The chosen file replaces the path and is saved; one that does not
    // exist is saved too, shown in red.
    void browseFillsPath_data()
    {
        QTest::addColumn<int>("buttonId");
        QTest::addColumn<int>("editId");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("chosen"); // in the data folder; empty: cancelled
        QTest::addColumn<bool>("red");
        // Tarvex.ini is chosen merely because it exists in the data folder; the colour depends on
        // the file being there, not on its content.
        QTest::newRow("certificate") << Id::BrowseCertificate << Id::CertificateFile
                                     << u"CertificateFile"_s << u"Tarvex.ini"_s << false;
        QTest::newRow("missing key")
            << Id::BrowseKey << Id::KeyFile << u"KeyFile"_s << u"gone.key"_s << true;
        QTest::newRow("cancelled")
            << Id::BrowseKey << Id::KeyFile << u"KeyFile"_s << QString() << false;
    }

    void browseFillsPath()
    {
        QFETCH(int, buttonId);
        QFETCH(int, editId);
        QFETCH(QString, key);
        QFETCH(QString, chosen);
        QFETCH(bool, red);
        OpenTab();
        // An empty name stands for a cancelled file dialog. The box then stays empty and the key
        // must still be absent, which shows that cancelling saves nothing.
        const QString path = chosen.isEmpty() ? QString() : m_Fixture.DataPath(chosen);
        CUserPrompts::QueueFileName(path);
        Widget<QPushButton>(buttonId).click();
        const auto& edit = Widget<QLineEdit>(editId);
        QCOMPARE(edit.text(), path);
        QCOMPARE(Stored(key), chosen.isEmpty() ? kNone : path);
        QCOMPARE(ShowsRed(edit), red);
        QVERIFY(Told().isEmpty());
    }

    // A protected login asked for without both files: the choice is saved
    // and the operator is warned.
    void requireWithoutFilesWarns_data()
    {
        QTest::addColumn<QString>("files");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("warned");
        const QString both =
            u"CertificateFile=/etc/tarvex/cert.pem\nKeyFile=/etc/tarvex/key.pem\n"_s;
        QTest::newRow("no files") << QString() << 1 << true;
        QTest::newRow("certificate only")
            << u"CertificateFile=/etc/tarvex/cert.pem\n"_s << 2 << true;
        // Nothing here creates these two files, so the missing warning shows that it depends on
        // both paths being set, not on the files being there.
        QTest::newRow("both files") << both << 2 << false;
        QTest::newRow("optional") << QString() << 0 << false;
    }

    void requireWithoutFilesWarns()
    {
        QFETCH(QString, files);
        QFETCH(int, chosen);
        QFETCH(bool, warned);
        // The stored value must differ from the chosen one, because a combo box signals no change
        // when its current index is set again. Choosing 0 therefore starts from 1, and choosing 1
        // or 2 starts from 0. The paths follow Require and so belong to the TLS section as well.
        OpenTab(u"[TLS]\nRequire=%1\n"_s.arg(chosen == 0 ? 1 : 0) + files);
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        Widget<QComboBox>(Id::Require).setCurrentIndex(chosen);
        QCOMPARE(Stored(u"Require"), QString::number(chosen));
        QCOMPARE(Told(), warned ? QStringList{kFilesMissing} : QStringList());
    }
};

// Creates the application object that the widgets need and runs every slot. The moc file is
// included below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestExtensionsTab)
#include "tst_extensionstab.moc"
