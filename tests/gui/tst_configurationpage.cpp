/*
 * Works the configuration page with simulated input and checks where each value ends up. OpenPage
 * opens a window over chosen settings, Enter changes a control, and Stored and ServerValue read
 * the result back from the settings and from the running server. Answers to messages and dialogs
 * are queued before the action that raises them, since they are consumed while that action runs.
 * The start-up folder and the opening of files are redirected for the whole run, and cleanup()
 * clears what one test could leave for the next.
 */
#include "admin/AutostartEntry.h"
#include "admin/PageTable.h"
#include "foundation/LogFile.h"
#include "gui/AdminWindowFixture.h"
#include "protocol/TinyHttpServer.h"
#include "support/UrlCatcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kSettings = u"Settings";
constexpr QStringView kRemoteIP = u"RemoteIP";
// The ids are looked up within one window or dialog, so a number may mean something else in
// another: 1019 is the browse button here and the name box in the account wizard.
constexpr int PortId = 1033;
constexpr int MaxUsersId = 1036;
constexpr int MaxIPConnectionsId = 1039;
constexpr int GoodbyeId = 1040;
constexpr int LaunchOnStartupId = 1034;
constexpr int ViewLogId = 1058;
constexpr int ClearLogId = 1059;
constexpr int AddressId = 1090;
constexpr int RemoteIpId = 1115;
constexpr int DefaultHomeId = 1044;
constexpr int BrowseHomeId = 1019;
constexpr int StatisticsIntervalId = 1153;
// Both the text of a list entry and the value stored under Address when that entry is chosen.
const QString External = u"由外部伺服器取得"_s;

// Spells a flag as the settings file does, so that a server value can be compared with the stored
// text.
QString Flag(bool b)
{
    return b ? u"1"_s : u"0"_s;
}

// What the running server holds for a key of the Settings section; empty
// for a key the server is not given.
QString ServerValue(CFTPServer& server, const QString& key)
{
    // The passive range comes back through two out parameters, so it is fetched before the table
    // is built.
    int nMin = 0;
    int nMax = 0;
    server.GetPassiveRange(nMin, nMax);
    // Built anew on each call, so the values are current. The server's statistics interval is
    // divided by 1000 to match the file: 9000 reads as "9".
    const QHash<QString, QString> values = {
        {u"Port"_s, QString::number(server.GetPort())},
        {u"Timeout"_s, QString::number(server.GetTimeout())},
        {u"MaxUsers"_s, QString::number(server.GetMaxUsers())},
        {u"MaxIPConnections"_s, QString::number(server.GetMaxIPConnections())},
        {u"WelcomeMsg"_s, server.GetWelcomeMessage()},
        {u"GoodbyeMsg"_s, server.GetGoodbyeMessage()},
        {u"Address"_s, server.GetAddress()},
        {u"MinPassivePort"_s, QString::number(nMin)},
        {u"MaxPassivePort"_s, QString::number(nMax)},
        {u"DeleteIncompleteUploads"_s, Flag(server.GetDeleteIncompleteUploads())},
        {u"AllowQuotaOverflow"_s, Flag(server.GetAllowQuotaOverflow())},
        {u"ShowHiddenFiles"_s, Flag(server.GetShowHiddenFiles())},
        {u"TimeFormat"_s, QString::number(server.GetTimeFormat())},
        {u"EnableStatistics"_s, Flag(server.GetEnableStatistics())},
        {u"EnableProgress"_s, Flag(server.GetEnableProgress())},
        {u"DisplaySpeed"_s, Flag(server.GetDisplaySpeed())},
        {u"StatisticsInterval"_s, QString::number(server.GetStatisticsInterval() / 1000)},
    };
    // An unknown key yields an empty string, so a row wrongly marked as pushed fails its
    // comparison.
    return values.value(key);
}

// Key presses for every character, the Chinese ones too.
void Type(QWidget* pWidget, const QString& text)
{
    for (QChar ch : text) {
        // keyClick takes a plain char, which holds ASCII only. Other characters are sent as key
        // events that carry their text and no known key.
        if (ch.unicode() < 0x80) {
            QTest::keyClick(pWidget, char(ch.unicode()));
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, pWidget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, pWidget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Changes a control as the operator would: a click on a check box, a
// choice in a list (an item of an editable list chosen by its text), and
// otherwise the text typed over what the box held.
void Enter(QWidget& control, const QString& input)
{
    if (auto* pCheck = qobject_cast<QCheckBox*>(&control)) {
        // The click toggles the box and the input is ignored, so the result depends on the state
        // it started in.
        pCheck->click();
        return;
    }
    if (auto* pEditor = qobject_cast<QPlainTextEdit*>(&control)) {
        pEditor->selectAll();
        const QStringList lines = input.split(u'\n');
        // Return is pressed between lines but not after the last: "Hello\nthere" becomes Hello,
        // Return, there.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(pEditor, Qt::Key_Return);
            Type(pEditor, lines[i]);
        }
        return;
    }
    auto* pList = qobject_cast<QComboBox*>(&control);
    // For a fixed list the input is an index, so "3" picks the fourth entry.
    if (pList && !pList->isEditable()) {
        pList->setCurrentIndex(input.toInt());
        return;
    }
    // A text found in the editable list is chosen as an entry. Any other text falls through and is
    // typed into the list's edit box.
    if (pList && pList->findText(input) >= 0) {
        pList->setCurrentIndex(pList->findText(input));
        return;
    }
    QLineEdit* pEdit = pList ? pList->lineEdit() : qobject_cast<QLineEdit*>(&control);
    // The first key replaces the selection. An empty input sends no key and so leaves the old text
    // standing; Erase is there to empty a box.
    pEdit->selectAll();
    Type(pEdit, input);
}

// Selects everything and presses one key, so the box goes from its full text to empty in a single
// change.
void Erase(QLineEdit& edit)
{
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
}
} // namespace

// The general and advanced tabs of the configuration page: each edit goes
// to Tarvex.ini and to the running server at once; the external address
// dialog, the start-up entry, the trace log buttons and the default home.
class TestConfigurationPage : public QObject
{
    Q_OBJECT

private:
    AdminWindowFixture m_Fixture;
    // Stands in for the user's configuration folder and is deleted together with the test object.
    QTemporaryDir m_ConfigHome;
    UrlCatcher m_Catcher;

    // The extra lines follow on in the Settings section and may open another one, as the tests
    // with a [RemoteIP] part do.
    CApplicationDlg& OpenPage(const QString& extraSettings = {})
    {
        CApplicationDlg& window = m_Fixture.OpenNew(extraSettings);
        window.ShowPage(PageType::Configuration);
        return window;
    }

    QString Stored(QStringView key, QStringView section = kSettings)
    {
        // The fallback text tells a key that is absent from one stored with an empty value.
        return m_Fixture.Settings().GetString(section, key, u"(none)"_s);
    }

    template <typename Control> Control& Widget(int nControlId)
    {
        auto* pControl = m_Fixture.Find<Control>(nControlId);
        // Stops the run with the id in the message, as a reference cannot express a control that
        // was not found.
        if (!pControl)
            qFatal("no control %d", nControlId);
        return *pControl;
    }

private slots:
    void initTestCase()
    {
        // Neither the proxy of the environment nor the user's own start-up
        // entries may take part.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        // Set before the first window opens, so that start-up entries are looked up and written
        // under the temporary folder.
        qputenv("XDG_CONFIG_HOME", m_ConfigHome.path().toUtf8());
        // File links go to the catcher, which lets a test see what would be opened without
        // starting a viewer.
        QDesktopServices::setUrlHandler(u"file"_s, &m_Catcher, "Open");
    }

    // The handler refers to a member of this object and must be gone before that member is
    // destroyed.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(u"file"_s); }

    void cleanup()
    {
        m_Fixture.TearDown();
        // The catcher is shared by all tests, so links caught by one must not be counted in the
        // next.
        m_Catcher.opened.clear();
        RemoveAutostartEntry();
    }

    void fieldsShowTarvexIni()
    {
        // The doubled backslashes put a literal \r\n into the file, which keeps the message on one
        // line there. The box must show it as a real line break.
        OpenPage(
            u"WelcomeMsg=Line 1\\r\\nLine 2\nLogLevel=3\nAddress=192.0.2.4\n"
            u"ShowHiddenFiles=1\nDefaultPage=4\nStatisticsInterval=12\nMaxIPConnections=7\n"_s);
        // Port, user limit and goodbye text are not among the lines passed above, so these three
        // show what the page holds without them.
        QCOMPARE(Widget<QLineEdit>(PortId).text(), u"0"_s);
        QCOMPARE(Widget<QLineEdit>(MaxUsersId).text(), u"10"_s);
        QCOMPARE(Widget<QLineEdit>(GoodbyeId).text(), u"Bye"_s);
        QCOMPARE(Widget<QPlainTextEdit>(1038).toPlainText(), u"Line 1\nLine 2"_s);
        // The stored log level is the index of the entry: 3 shows the fourth one. The default page
        // works the same way.
        QCOMPARE(Widget<QComboBox>(2014).currentText(), u"常態追蹤"_s);
        QCOMPARE(Widget<QComboBox>(AddressId).currentText(), u"192.0.2.4"_s);
        QVERIFY(Widget<QCheckBox>(1107).isChecked());
        QVERIFY(!Widget<QCheckBox>(1150).isChecked());
        QCOMPARE(Widget<QComboBox>(1171).currentText(), u"安全設定"_s);
        QCOMPARE(Widget<QLineEdit>(StatisticsIntervalId).text(), u"12"_s);
        QCOMPARE(Widget<QLineEdit>(DefaultHomeId).text(), GetAppDirectory());
        // The box is hidden here, yet later tests can still work it, because click() also acts on
        // a hidden button.
        QVERIFY(Widget<QCheckBox>(LaunchOnStartupId).isHidden());
        const QStringList addresses = {u"default"_s, External};
        auto& list = Widget<QComboBox>(AddressId);
        QCOMPARE(QStringList({list.itemText(0), list.itemText(1)}), addresses);
    }

    // Check boxes take an empty input and are expected to go from off to "1". Fixed lists take an
    // index, and the other controls take text.
    void editReachesServerAndFile_data()
    {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("pushed"); // the server holds it too
        QTest::newRow("port") << PortId << u"2121"_s << u"Port"_s << u"2121"_s << true;
        QTest::newRow("timeout") << 1037 << u"7"_s << u"Timeout"_s << u"7"_s << true;
        QTest::newRow("max users") << MaxUsersId << u"50"_s << u"MaxUsers"_s << u"50"_s << true;
        // 4 stays below the user limit of 10 seen in fieldsShowTarvexIni, so the rule that ties
        // the two limits together does not interfere.
        QTest::newRow("per address")
            << MaxIPConnectionsId << u"4"_s << u"MaxIPConnections"_s << u"4"_s << true;
        // Typed with a bare line feed, but expected as carriage return and line feed in both the
        // file and the server.
        QTest::newRow("welcome, two lines")
            << 1038 << u"Hello\nthere"_s << u"WelcomeMsg"_s << u"Hello\r\nthere"_s << true;
        QTest::newRow("goodbye") << GoodbyeId << u"See you"_s << u"GoodbyeMsg"_s << u"See you"_s
                                 << true;
        QTest::newRow("auto start") << 1043 << QString() << u"AutoActivate"_s << u"1"_s << false;
        QTest::newRow("start in tray") << 1035 << QString() << u"StartInTray"_s << u"1"_s << false;
        QTest::newRow("log level") << 2014 << u"3"_s << u"LogLevel"_s << u"3"_s << false;
        QTest::newRow("address typed")
            << AddressId << u"192.0.2.9"_s << u"Address"_s << u"192.0.2.9"_s << true;
        // This text is already in the list, so Enter picks the entry, while the row above types an
        // address by hand.
        QTest::newRow("address external")
            << AddressId << External << u"Address"_s << External << true;
        QTest::newRow("passive minimum")
            << 1041 << u"5000"_s << u"MinPassivePort"_s << u"5000"_s << true;
        QTest::newRow("passive maximum")
            << 1042 << u"6000"_s << u"MaxPassivePort"_s << u"6000"_s << true;
        QTest::newRow("default home")
            << DefaultHomeId << u"/srv/ftp"_s << u"DefaultHome"_s << u"/srv/ftp"_s << false;
        QTest::newRow("delete incomplete")
            << 1150 << QString() << u"DeleteIncompleteUploads"_s << u"1"_s << true;
        QTest::newRow("quota overflow")
            << 1151 << QString() << u"AllowQuotaOverflow"_s << u"1"_s << true;
        QTest::newRow("utf8") << 1166 << QString() << u"EnableUtf8Option"_s << u"1"_s << false;
        QTest::newRow("hidden files")
            << 1107 << QString() << u"ShowHiddenFiles"_s << u"1"_s << true;
        QTest::newRow("time format") << 1164 << u"1"_s << u"TimeFormat"_s << u"1"_s << true;
        QTest::newRow("statistics") << 1123 << QString() << u"EnableStatistics"_s << u"1"_s << true;
        QTest::newRow("progress") << 1114 << QString() << u"EnableProgress"_s << u"1"_s << true;
        QTest::newRow("speed") << 1168 << QString() << u"DisplaySpeed"_s << u"1"_s << true;
        QTest::newRow("default page") << 1171 << u"4"_s << u"DefaultPage"_s << u"4"_s << false;
        QTest::newRow("statistics interval")
            << StatisticsIntervalId << u"9"_s << u"StatisticsInterval"_s << u"9"_s << true;
    }

    void editReachesServerAndFile()
    {
        QFETCH(int, controlId);
        QFETCH(QString, input);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(bool, pushed);
        // The starting address differs from both address rows, so each of them is a real change.
        OpenPage(u"Address=192.0.2.1\n"_s);
        Enter(Widget<QWidget>(controlId), input);
        QCOMPARE(Stored(key), stored);
        // Rows not marked as pushed are checked in the file alone, because ServerValue has no
        // entry for their keys.
        if (pushed)
            QCOMPARE(ServerValue(m_Fixture.Server(), key), stored);
        // A valid edit must be saved without any message.
        QVERIFY(CUserPrompts::AnsweredQuestions().empty());
    }

    // The box left empty keeps its last value in the file and in the
    // server, while an edit elsewhere is still saved; the operator is told
    // only about the box being edited.
    void emptyNumberKeepsItsValue_data()
    {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("port") << PortId << u"Port"_s << u"Enter an integer."_s;
        // The wording depends on the box: the user limit asks for a positive integer, the other
        // two for an integer.
        QTest::newRow("max users") << MaxUsersId << u"MaxUsers"_s << u"Enter a positive integer."_s;
        QTest::newRow("statistics interval")
            << StatisticsIntervalId << u"StatisticsInterval"_s << u"Enter an integer."_s;
    }

    void emptyNumberKeepsItsValue()
    {
        QFETCH(int, controlId);
        QFETCH(QString, key);
        QFETCH(QString, message);
        OpenPage();
        auto& edit = Widget<QLineEdit>(controlId);
        // Gives the box a known value that differs from the one it opened with, so "33" below can
        // only come from this edit.
        Enter(edit, u"33"_s);
        // Queued first, because the message comes up during the key press that empties the box.
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        Erase(edit);
        QCOMPARE(CUserPrompts::AnsweredQuestions(), std::deque<QString>{message});
        QCOMPARE(Stored(key), u"33"_s);
        // Changing another box saves the page while the number is still empty. That must neither
        // overwrite the 33 nor raise a second message.
        Enter(Widget<QLineEdit>(GoodbyeId), u"Later"_s);
        QCOMPARE(Stored(u"GoodbyeMsg"), u"Later"_s);
        QCOMPARE(m_Fixture.Server().GetGoodbyeMessage(), u"Later"_s);
        QCOMPARE(Stored(key), u"33"_s);
        QCOMPARE(ServerValue(m_Fixture.Server(), key), u"33"_s);
        QCOMPARE(CUserPrompts::AnsweredQuestions().size(), size_t(1));
    }

    void connectionLimitNeverBelowLimitPerAddress_data()
    {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("maxUsers");
        QTest::addColumn<int>("maxPerAddress");
        // Starting from 20 users and 10 per address, typing 5 users is lifted to 10. Raising the
        // limit per address to 30 pulls the user limit up to 30, while 25 users leaves both as
        // entered.
        QTest::newRow("limit typed below") << MaxUsersId << u"5"_s << 10 << 10;
        QTest::newRow("limit per address raised") << MaxIPConnectionsId << u"30"_s << 30 << 30;
        QTest::newRow("limit above") << MaxUsersId << u"25"_s << 25 << 10;
    }

    void connectionLimitNeverBelowLimitPerAddress()
    {
        QFETCH(int, controlId);
        QFETCH(QString, input);
        QFETCH(int, maxUsers);
        QFETCH(int, maxPerAddress);
        OpenPage(u"MaxUsers=20\nMaxIPConnections=10\n"_s);
        // The text arrives key by key, so 25 passes through 2 on its way. That brief value below
        // the limit per address must not stick.
        Enter(Widget<QLineEdit>(controlId), input);
        QCOMPARE(m_Fixture.Settings().GetInt(kSettings, u"MaxUsers"), maxUsers);
        QCOMPARE(m_Fixture.Settings().GetInt(kSettings, u"MaxIPConnections"), maxPerAddress);
        // The server must hold the adjusted pair, not the number as it was typed.
        QCOMPARE(m_Fixture.Server().GetMaxUsers(), maxUsers);
        QCOMPARE(m_Fixture.Server().GetMaxIPConnections(), maxPerAddress);
    }

    void externalSettingsButtonFollowsAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("external") << External << true;
        // The button depends on this one character, which the external entry also contains, and
        // not on the whole text.
        QTest::newRow("any text with 外") << u"外"_s << true;
        QTest::newRow("default") << u"default"_s << false;
        QTest::newRow("an address") << u"192.0.2.7"_s << false;
    }

    void externalSettingsButtonFollowsAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, enabled);
        // First the state read from the settings at opening, then below the state after an edit on
        // a page opened with a plain address.
        OpenPage(u"Address=%1\n"_s.arg(address));
        QCOMPARE(Widget<QPushButton>(RemoteIpId).isEnabled(), enabled);
        OpenPage(u"Address=192.0.2.1\n"_s);
        Enter(Widget<QComboBox>(AddressId), address);
        QCOMPARE(Widget<QPushButton>(RemoteIpId).isEnabled(), enabled);
        QCOMPARE(Stored(u"Address"), address);
    }

    // The stored password never reaches the dialog; a typed one replaces
    // it, an empty box keeps it, and Cancel keeps everything.
    void externalAddressDialog_data()
    {
        // The result selects the button to press. Web site, stored password and interval are what
        // the file must hold afterwards.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("webSite");
        QTest::addColumn<QString>("storedPassword");
        QTest::addColumn<int>("interval");
        QTest::newRow("new password")
            << int(QDialog::Accepted) << u"n3w"_s << u"http://b.example/"_s << u"n3w"_s << 4;
        // An empty password sends no keys, so the box stays as the dialog opened it.
        QTest::newRow("password kept")
            << int(QDialog::Accepted) << QString() << u"http://b.example/"_s << u"s3cret"_s << 4;
        QTest::newRow("cancel") << int(QDialog::Rejected) << u"n3w"_s << u"http://a.example/"_s
                                << u"s3cret"_s << 2;
    }

    void externalAddressDialog()
    {
        QFETCH(int, result);
        QFETCH(QString, password);
        QFETCH(QString, webSite);
        QFETCH(QString, storedPassword);
        QFETCH(int, interval);
        OpenPage(u"Address=%1\n[RemoteIP]\nWebSite=http://a.example/\nProxy=proxy:3128\n"
                 u"UserName=pat\nPassword=s3cret\nInterval=2\n"_s.arg(External));
        QStringList shown;
        // Captures the locals by reference, which holds because the dialog runs and closes inside
        // the click further down.
        CUserPrompts::QueueDialog([&](QDialog& dialog) {
            // The contents are noted before anything is typed, in the order of the expected list
            // below: title, four edit boxes, interval.
            shown = QStringList{dialog.windowTitle()};
            for (int nId : {1026, 1030, 1011, 1013})
                shown << AdminWindowFixture::FindIn<QLineEdit>(dialog, nId)->text();
            shown << AdminWindowFixture::FindIn<QComboBox>(dialog, 1117)->currentText();
            Enter(*AdminWindowFixture::FindIn<QLineEdit>(dialog, 1026), u"http://b.example/"_s);
            Enter(*AdminWindowFixture::FindIn<QLineEdit>(dialog, 1013), password);
            // The index is what gets stored, so choice 4 is expected as Interval 4. The initial 2
            // is the entry for every 30 minutes.
            AdminWindowFixture::FindIn<QComboBox>(dialog, 1117)->setCurrentIndex(4);
            const auto* pName = result == QDialog::Accepted ? "okButton" : "cancelButton";
            dialog.findChild<QPushButton*>(QString::fromLatin1(pName))->click();
            return dialog.result();
        });
        Widget<QPushButton>(RemoteIpId).click();
        // The fifth entry is the password box, which has to be empty although a password is
        // stored.
        QCOMPARE(shown, QStringList({u"由外部伺服器取得 IP 位址"_s, u"http://a.example/"_s,
                                     u"proxy:3128"_s, u"pat"_s, QString(), u"每 30 分鐘"_s}));
        QCOMPARE(Stored(u"WebSite", kRemoteIP), webSite);
        QCOMPARE(Stored(u"Password", kRemoteIP), storedPassword);
        QCOMPARE(m_Fixture.Settings().GetInt(kRemoteIP, u"Interval"), interval);
        // Not touched in the dialog, so it must come through both OK and Cancel unchanged.
        QCOMPARE(Stored(u"Proxy", kRemoteIP), u"proxy:3128"_s);
        // The values reach the server at the next apply.
        QCOMPARE(m_Fixture.Server().GetRemoteIPConfig().strWebSite, u"http://a.example/"_s);
        // Any edit on the page makes the server take over the stored settings, the external
        // address values included.
        Enter(Widget<QLineEdit>(GoodbyeId), u"Later"_s);
        QCOMPARE(m_Fixture.Server().GetRemoteIPConfig().strWebSite, webSite);
        QCOMPARE(m_Fixture.Server().GetRemoteIPConfig().strPassword, storedPassword);
    }

    // An interval set by hand in minutes has no choice in the list and
    // survives OK.
    void unlistedIntervalKept()
    {
        OpenPage(u"Address=%1\n[RemoteIP]\nInterval=60\n"_s.arg(External));
        int nShown = 0;
        CUserPrompts::QueueDialog([&](QDialog& dialog) {
            // QComboBox reports -1 when no entry is selected, which is how an interval of 60 must
            // appear.
            nShown = AdminWindowFixture::FindIn<QComboBox>(dialog, 1117)->currentIndex();
            dialog.findChild<QPushButton*>(u"okButton"_s)->click();
            return dialog.result();
        });
        Widget<QPushButton>(RemoteIpId).click();
        QCOMPARE(nShown, -1);
        // OK must leave the 60 in place rather than store the missing choice.
        QCOMPARE(m_Fixture.Settings().GetInt(kRemoteIP, u"Interval"), 60);
    }

    // "立即更新" refreshes the address with the values stored before the
    // dialog opened, not with those typed into it.
    void refreshNowUsesStoredValues()
    {
        // Answers the address query locally, so the test does not depend on an outside service.
        TinyHttpServer http;
        http.setPage("Current IP Address: 198.51.100.23");
        OpenPage(u"Address=%1\n[RemoteIP]\nWebSite=http://127.0.0.1:1/stored\n"_s.arg(External));
        // Sends the fetch to the local server's port. The path of the request then tells whether
        // the stored or the typed address was used.
        m_Fixture.Server().GetExternalAddressFetcher().SetHttpPortForTesting(http.port());
        CUserPrompts::QueueDialog([&](QDialog& dialog) {
            Enter(*AdminWindowFixture::FindIn<QLineEdit>(dialog, 1026),
                  u"http://127.0.0.1:1/typed"_s);
            AdminWindowFixture::FindIn<QPushButton>(dialog, 1118)->click();
            // Ends the dialog as cancelled without pressing its button, so the typed address is
            // not saved either.
            return int(QDialog::Rejected);
        });
        Widget<QPushButton>(RemoteIpId).click();
        // The fetch completes through the event loop after the dialog has closed, hence the retry.
        // The address has to be picked out of the surrounding text.
        QTRY_COMPARE(m_Fixture.Server().GetExternalAddress(), u"198.51.100.23"_s);
        QVERIFY(http.lastRequest().startsWith("GET /stored "));
        // One press on the button must lead to a single request.
        QCOMPARE(http.requestCount(), 1);
    }

    void launchOnStartupWritesAutostartEntry()
    {
        OpenPage();
        auto& check = Widget<QCheckBox>(LaunchOnStartupId);
        check.click();
        // Confirms that the entry goes to the temporary folder and not to the user's own start-up
        // entries.
        QCOMPARE(AutostartEntryPath(), m_ConfigHome.filePath(u"autostart/tarvex.desktop"_s));
        const QString entry = QString::fromUtf8(TestData::readAll(AutostartEntryPath()));
        QVERIFY(entry.startsWith(u"[Desktop Entry]\n"_s));
        QVERIFY(entry.contains(u"\nName=Quillon Tarvex\n"_s));
        // Both paths are quoted so that spaces in them do not split the command line. The data
        // folder is written in its cleaned form, without a trailing separator.
        QVERIFY2(entry.contains(u"\nExec=\"%1\" --data-dir \"%2\"\n"_s.arg(
                     QCoreApplication::applicationFilePath(), QDir::cleanPath(GetAppDirectory()))),
                 qPrintable(entry));
        QCOMPARE(Stored(u"LaunchOnStartup"), u"1"_s);
        // The second click takes the entry away again and stores "0".
        check.click();
        QVERIFY(!QFile::exists(AutostartEntryPath()));
        QCOMPARE(Stored(u"LaunchOnStartup"), u"0"_s);
        QVERIFY(CUserPrompts::AnsweredQuestions().empty());
    }

    // A file where the autostart folder belongs: the entry cannot be
    // written, the operator is told, and the setting is saved all the same.
    void autostartEntryThatCannotBeWritten()
    {
        OpenPage();
        const QString folder = m_ConfigHome.filePath(u"autostart"_s);
        // An earlier test may have left the folder, and the plain file below needs its name.
        // Removing a folder that does not exist also succeeds.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(TestData::writeAll(folder, "not a folder"));
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        Widget<QCheckBox>(LaunchOnStartupId).click();
        // Removed before the checks, because a failing check leaves the function at once and the
        // file would then block later tests.
        QFile::remove(folder);
        QCOMPARE(CUserPrompts::AnsweredQuestions(),
                 std::deque<QString>{u"無法將捷徑加入到啟動功能表！"_s});
        QCOMPARE(Stored(u"LaunchOnStartup"), u"1"_s);
    }

    void viewLogWithoutLogFile()
    {
        OpenPage();
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        Widget<QPushButton>(ViewLogId).click();
        // The file name is appended directly, so the program's folder already ends in a separator.
        QCOMPARE(CUserPrompts::AnsweredQuestions(),
                 std::deque<QString>{u"找不到'%1'！"_s.arg(GetAppDirectory() + u"ftptrace.log"_s)});
        QVERIFY(m_Catcher.opened.isEmpty());
    }

    // With the program's trace log: view opens it, clear empties it down
    // to the clearing marker.
    void viewAndClearTraceLog()
    {
        // Sets up the data folder without opening a window, because this test builds its own
        // server, host and window around a log.
        QVERIFY(m_Fixture.SetUp());
        CLogFile log;
        const QString path = m_Fixture.DataPath(u"ftptrace.log"_s);
        QVERIFY(log.Open(path));
        // Level 3 lets the line below be written. Without it there would be nothing for the
        // clearing to remove.
        log.SetLogLevel(3);
        log.WriteTrace(3, u"an error before the clearing"_s);
        CFTPServer server;
        // Declared in order of use: window, host, server and log are destroyed in the reverse
        // order, so none outlives what it refers to.
        CServerHost host(server, m_Fixture.Settings(), &log);
        CApplicationDlg window(server, host, m_Fixture.Settings());
        AdminWindowFixture::FindIn<QPushButton>(window, ViewLogId)->click();
        QCOMPARE(m_Catcher.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        AdminWindowFixture::FindIn<QPushButton>(window, ClearLogId)->click();
        const QByteArray bytes = TestData::readAll(path);
        const QString text = QString::fromUtf8(bytes);
        QVERIFY2(text.endsWith(u" *** 清除紀錄檔 ***\r\n"_s), qPrintable(text));
        // One line end in the whole file means that the marker is alone and the earlier error is
        // gone.
        QCOMPARE(text.count(u"\r\n"_s), 1);
        QVERIFY(CUserPrompts::AnsweredQuestions().empty());
    }

    void browseForDefaultHome_data()
    {
        QTest::addColumn<QString>("chosen"); // relative to the data folder; "-": cancelled
        QTest::addColumn<bool>("taken");
        // The messages expected from the choice, in order; an empty list means that none may
        // appear.
        QTest::addColumn<QStringList>("told");
        QTest::newRow("existing folder") << u"homes"_s << true << QStringList();
        QTest::newRow("cancelled") << u"-"_s << false << QStringList();
        QTest::newRow("missing folder")
            << u"missing"_s << false << QStringList{u"請輸入有效的根目錄位置。"_s};
    }

    void browseForDefaultHome()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, taken);
        QFETCH(QStringList, told);
        OpenPage();
        // Creates the one folder that counts as existing; "missing" is deliberately left out.
        QVERIFY(QDir(m_Fixture.DataPath({})).mkdir(u"homes"_s));
        // A cancelled file dialog returns an empty name.
        const QString folder = chosen == u"-" ? QString() : m_Fixture.DataPath(chosen);
        CUserPrompts::QueueFileName(folder);
        // Queued for each row, though the missing folder is the one case expected to ask for it.
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        Widget<QPushButton>(BrowseHomeId).click();
        // A choice that is not taken must leave the former folder both in the box and in the file.
        const QString expected = taken ? folder : GetAppDirectory();
        QCOMPARE(Widget<QLineEdit>(DefaultHomeId).text(), expected);
        QCOMPARE(m_Fixture.Settings().GetString(kSettings, u"DefaultHome"), expected);
        const std::deque<QString>& asked = CUserPrompts::AnsweredQuestions();
        QCOMPARE(QStringList(asked.begin(), asked.end()), told);
    }
};

QTEST_MAIN(TestConfigurationPage)
#include "tst_configurationpage.moc"
