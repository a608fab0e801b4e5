#include "AdminWindowFixture.h"
#include "accounts/SecurityManager.h"
#include "admin/AddIPDlg.h"
#include "admin/IPPartEdit.h"
#include "admin/PageTable.h"
#include "admin/SecurityPage.h"
#include "support/IPv6Loopback.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {
// Only the beginning of a greeting is compared, while a refusal has to match as a whole.
const QString strGreeting = u"220 "_s;
const QString strDenied = u"421 Access denied, IP address was rejected by the server."_s;

template <typename Control> Control& Child(const QObject& parent, const QString& name)
{
    // Searches all descendants by type and object name. A missing control ends the whole run
    // through qFatal, so callers can use the reference without a check.
    auto* pControl = parent.findChild<Control*>(name);
    if (!pControl)
        qFatal("no control %s", qPrintable(name));
    return *pControl;
}

// Types "a.b.c.d" into the four boxes of an address, one part per box;
// "-" between two addresses first turns the range on, then types the end.
void TypeEntry(QDialog& dialog, const QString& text)
{
    const QStringList addresses = text.split(u'-');
    for (qsizetype nAddress = 0; nAddress < addresses.size(); ++nAddress) {
        // The click toggles the range, so an entry with two addresses needs a dialog that opened
        // with the range off.
        if (nAddress == 1)
            Child<QCheckBox>(dialog, u"rangeCheck"_s).click();
        const QString prefix = nAddress == 0 ? u"startPart"_s : u"endPart"_s;
        const QStringList parts = addresses[nAddress].split(u'.');
        for (qsizetype nPart = 0; nPart < parts.size(); ++nPart) {
            // The boxes are named startPart1 to startPart4 and endPart1 to endPart4. Each is
            // addressed directly, so no "." has to be typed to move on.
            auto& box = Child<CIPPartEdit>(dialog, prefix + QString::number(nPart + 1));
            // The box may already hold a part, from the entry being edited or copied from the
            // start address; without clearing, the keys would be added to it.
            box.clear();
            QTest::keyClicks(&box, parts[nPart]);
        }
    }
}

// Qt 6.4's QTest::mouseDClick delivers no double click to an item view: a
// press, then the double click as the platform reports it.
void DoubleClick(QWidget& widget, QPoint point)
{
    QTest::mousePress(&widget, Qt::LeftButton, {}, point);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, point, widget.mapToGlobal(point),
                            Qt::LeftButton, Qt::LeftButton, {});
    // sendEvent returns only after the event is handled, so a dialog opened by the double click
    // has run to its end before the button is released.
    QApplication::sendEvent(&widget, &doubleClick);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, point);
}

// The next address dialog gets `text` typed in and is confirmed.
void QueueTypedEntry(const QString& text)
{
    CUserPrompts::QueueDialog([text](QDialog& dialog) {
        TypeEntry(dialog, text);
        return int(QDialog::Accepted);
    });
}

// Chooses IPv6, types `text` into its box and clicks "確定(&O)", which keeps
// the dialog open while the text is no IPv6 entry.
void TypeIPv6Entry(QDialog& dialog, const QString& text)
{
    Child<QRadioButton>(dialog, u"ipv6Choice"_s).click();
    auto& box = Child<QLineEdit>(dialog, u"ipv6Edit"_s);
    box.clear();
    QTest::keyClicks(&box, text);
    Child<QPushButton>(dialog, u"okButton"_s).click();
}

void QueueTypedIPv6Entry(const QString& text)
{
    CUserPrompts::QueueDialog([text](QDialog& dialog) {
        TypeIPv6Entry(dialog, text);
        return dialog.result();
    });
}
} // namespace

// The security page in the window over a real server: its settings reach
// the server and Tarvex.ini, the address dialog fills the IP filter, and
// changes of the filter made over FTP or by the automatic block show at once.
class TestSecurityPage : public QObject
{
    Q_OBJECT

private:
    AdminWindowFixture m_Fixture;

    CSecurityPage& page() { return Child<CSecurityPage>(m_Fixture.Window(), u"securityPage"_s); }
    QTreeView& list() { return Child<QTreeView>(page(), u"ipList"_s); }
    QStringList rows() { return AdminWindowFixture::Rows(list()); }
    CSecurityManager& filter() { return m_Fixture.Server().GetSecurityManager(); }
    // The list as the next start of the server reads it from iplist.xml.
    static QStringList storedEntries()
    {
        // A separate manager loads the file, so a change that the server holds only in memory
        // would not appear here.
        CSecurityManager reader;
        reader.LoadFromFile();
        return reader.GetIPList();
    }

    void startServer(const QString& extraSettings = {})
    {
        QVERIFY(m_Fixture.SetUp(u"AutoActivate=1\n"_s + extraSettings));
        CApplicationDlg& window = m_Fixture.Open();
        // The page must be on screen, because the tests send real clicks and keys to its controls.
        window.ShowPage(PageType::Security);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(m_Fixture.Server().IsActive());
    }

    QString greeting(FtpTestClient& client)
    {
        // A failed connection gives an empty string, which matches neither the greeting nor the
        // refusal. Unlike expect(), this returns the text, so a test can tell the two apart.
        if (!client.connect(quint16(m_Fixture.Server().GetListeningPort())))
            return {};
        return client.readReply();
    }

    // Sets the current index and not just a selection; the tests for adding and editing read the
    // same index back.
    void selectRow(int nRow) { list().setCurrentIndex(list().model()->index(nRow, 0)); }

    void typeMaxLoginAttempts(int nAttempts)
    {
        // Selecting the old number first makes the digits replace it. Neither Enter nor a change
        // of focus follows, so the setting has to take effect while it is typed.
        auto& box = Child<QSpinBox>(page(), u"maxLoginAttempts"_s);
        box.selectAll();
        QTest::keyClicks(&box, QString::number(nAttempts));
    }

private slots:
    void cleanup() { m_Fixture.TearDown(); }

    void settingReachesServerAndIni_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // The value before always differs from the one after, so a control that does nothing fails
        // the test.
        QTest::newRow("refuse the listed") << u"IPFilterMode"_s << 0 << 1;
        QTest::newRow("admit only the listed") << u"IPFilterMode"_s << 1 << 2;
        QTest::newRow("no restriction") << u"IPFilterMode"_s << 2 << 0;
        QTest::newRow("FXP allowed") << u"AllowForeignAddress"_s << 0 << 1;
        QTest::newRow("FXP refused") << u"AllowForeignAddress"_s << 1 << 0;
        QTest::newRow("failed logins 5") << u"MaxLoginAttempts"_s << 3 << 5;
        QTest::newRow("no failed login limit") << u"MaxLoginAttempts"_s << 3 << 0;
    }

    void settingReachesServerAndIni()
    {
        QFETCH(QString, key);
        QFETCH(int, before);
        QFETCH(int, after);
        // The old value is written to the settings before the window opens, so the first check of
        // each branch shows that the page loaded it.
        startServer(u"%1=%2\n"_s.arg(key).arg(before));
        CFTPServer& server = m_Fixture.Server();
        // A value that no data row expects.
        int nServerValue = -1;
        if (key == u"IPFilterMode"_s) {
            // The radio buttons carry the number of their mode in their names, filterMode0 to
            // filterMode2.
            QVERIFY(Child<QRadioButton>(page(), u"filterMode%1"_s.arg(before)).isChecked());
            QTest::mouseClick(&Child<QRadioButton>(page(), u"filterMode%1"_s.arg(after)),
                              Qt::LeftButton);
            nServerValue = server.GetIPFilterMode();
        } else if (key == u"AllowForeignAddress"_s) {
            auto& box = Child<QCheckBox>(page(), u"allowForeignAddress"_s);
            QCOMPARE(box.isChecked(), before != 0);
            QTest::mouseClick(&box, Qt::LeftButton);
            nServerValue = server.GetAllowForeignAddress() ? 1 : 0;
        } else {
            QCOMPARE(Child<QSpinBox>(page(), u"maxLoginAttempts"_s).value(), before);
            typeMaxLoginAttempts(after);
            nServerValue = server.GetMaxLoginAttempts();
        }
        QCOMPARE(nServerValue, after);
        // Read right after the input without waiting: the change must already be stored, with no
        // button to apply it.
        QCOMPARE(m_Fixture.Settings().GetInt(u"Settings", key), after);
    }

    // Without a word in Tarvex.ini, PORT may name the client's own address
    // only.
    void fxpIsOffByDefault()
    {
        startServer();
        QVERIFY(!Child<QCheckBox>(page(), u"allowForeignAddress"_s).isChecked());
        QVERIFY(!m_Fixture.Server().GetAllowForeignAddress());
    }

    void typedEntriesStored_data()
    {
        QTest::addColumn<QStringList>("typed"); // one dialog each
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("one address twice")
            << QStringList{u"10.0.0.1"_s, u"10.0.0.1"_s} << QStringList{u"10.0.0.1|10.0.0.1"_s}
            << QStringList{u"10.0.0.1 10.0.0.1"_s};
        QTest::newRow("range") << QStringList{u"10.0.0.1-10.0.0.9"_s}
                               << QStringList{u"10.0.0.1|10.0.0.9"_s}
                               << QStringList{u"10.0.0.1 10.0.0.9"_s};
        QTest::newRow("range twice, then its start alone")
            << QStringList{u"10.0.0.1-10.0.0.9"_s, u"10.0.0.1-10.0.0.9"_s, u"10.0.0.1"_s}
            << QStringList{u"10.0.0.1|10.0.0.9"_s, u"10.0.0.1|10.0.0.1"_s}
            << QStringList{u"10.0.0.1 10.0.0.9"_s, u"10.0.0.1 10.0.0.1"_s};
        // The asterisks are kept as typed, not turned into a range.
        QTest::newRow("wildcard") << QStringList{u"192.168.*.*"_s}
                                  << QStringList{u"192.168.*.*|192.168.*.*"_s}
                                  << QStringList{u"192.168.*.* 192.168.*.*"_s};
    }

    void typedEntriesStored()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, stored);
        startServer();
        for (const QString& text : typed) {
            // Queued first, because RunCommand opens the dialog and returns only when it is
            // closed.
            QueueTypedEntry(text);
            QVERIFY(m_Fixture.Window().RunCommand(SecurityCommand::AddAddress));
        }
        QCOMPARE(rows(), shown);
        QCOMPARE(filter().GetIPList(), stored);
        QCOMPARE(storedEntries(), stored);
        // The entry typed last is the selected one, even when it was a duplicate: one address
        // typed twice leaves a single row, and row 0 is current.
        QCOMPARE(list().currentIndex().row(), shown.size() - 1);
    }

    // An IPv6 entry is stored in the server's spelling, so that the page's
    // duplicate rule holds for every spelling of one address; a prefix is a
    // row of its own.
    void typedIPv6EntriesStored_data()
    {
        QTest::addColumn<QStringList>("typed"); // one dialog each
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("one address in two spellings")
            << QStringList{u"2001:DB8:0::1"_s, u"2001:db8::1"_s}
            << QStringList{u"2001:db8::1|2001:db8::1"_s}
            << QStringList{u"2001:db8::1 2001:db8::1"_s};
        QTest::newRow("range") << QStringList{u" 2001:db8::1-2001:db8::FF "_s}
                               << QStringList{u"2001:db8::1|2001:db8::ff"_s}
                               << QStringList{u"2001:db8::1 2001:db8::ff"_s};
        QTest::newRow("prefix, then its address")
            << QStringList{u"2001:db8::/32"_s, u"2001:db8::"_s}
            << QStringList{u"2001:db8::/32|2001:db8::/32"_s, u"2001:db8::|2001:db8::"_s}
            << QStringList{u"2001:db8::/32 2001:db8::/32"_s, u"2001:db8:: 2001:db8::"_s};
    }

    void typedIPv6EntriesStored()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, stored);
        startServer();
        for (const QString& text : typed) {
            QueueTypedIPv6Entry(text);
            QVERIFY(m_Fixture.Window().RunCommand(SecurityCommand::AddAddress));
        }
        QCOMPARE(rows(), shown);
        QCOMPARE(storedEntries(), stored);
        for (const QString& entry : stored) // as stored, each matches its own low end
            QVERIFY(filter().IsIPInList(entry.section(u' ', 0, 0).section(u'/', 0, 0)));
    }

    // What the filter would not take as an IPv6 entry is said, and the
    // dialog stays open to be mended.
    void malformedIPv6EntryIsSaid_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("prefix too long") << u"2001:db8::/129"_s;
        QTest::newRow("reversed range") << u"2001:db8::9-2001:db8::1"_s;
        QTest::newRow("not an address") << u"2001:db8::g"_s;
        QTest::newRow("IPv4 in the IPv6 box") << u"10.0.0.1"_s;
        QTest::newRow("empty") << QString();
    }

    void malformedIPv6EntryIsSaid()
    {
        QFETCH(QString, typed);
        startServer();
        bool bStayedOpen = false;
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        CUserPrompts::QueueDialog([&](QDialog& dialog) {
            TypeIPv6Entry(dialog, typed);
            bStayedOpen = dialog.isVisible() && dialog.result() == 0;
            TypeIPv6Entry(dialog, u"::1"_s);
            return dialog.result();
        });
        QVERIFY(m_Fixture.Window().RunCommand(SecurityCommand::AddAddress));
        QVERIFY(bStayedOpen);
        QCOMPARE(CUserPrompts::AnsweredQuestions().size(), size_t(1));
        QVERIFY(CUserPrompts::AnsweredQuestions().front().startsWith(u"IPv6 位址格式不正確。"_s));
        QCOMPARE(storedEntries(), QStringList{u"::1 ::1"_s});
    }

    // A row of either family opens with its own choice; switching shows
    // only that family's boxes.
    void dialogFamily_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<QString>("box"); // the IPv6 box
        QTest::newRow("IPv6 address") << u"2001:db8::1 2001:db8::1"_s << true << u"2001:db8::1"_s;
        QTest::newRow("IPv6 range")
            << u"2001:db8::1 2001:db8::ff"_s << true << u"2001:db8::1-2001:db8::ff"_s;
        QTest::newRow("IPv6 prefix")
            << u"2001:db8::/32 2001:db8::/32"_s << true << u"2001:db8::/32"_s;
        QTest::newRow("IPv4 address") << u"10.0.0.1 10.0.0.1"_s << false << QString();
    }

    void dialogFamily()
    {
        QFETCH(QString, entry);
        QFETCH(bool, ipv6);
        QFETCH(QString, box);
        startServer();
        QVERIFY(filter().UpdateIPList({entry}));
        selectRow(0);
        struct Seen
        {
            bool bIPv6Chosen = false, bIPv6BoxShown = false, bPartsShown = false;
            bool bPartsShownAfter = false, bIPv6BoxShownAfter = false;
            QString box;
        } seen;
        CUserPrompts::QueueDialog([&seen](QDialog& dialog) {
            auto& ipv6Box = Child<QLineEdit>(dialog, u"ipv6Edit"_s);
            auto& part = Child<CIPPartEdit>(dialog, u"startPart1"_s);
            seen.bIPv6Chosen = Child<QRadioButton>(dialog, u"ipv6Choice"_s).isChecked();
            seen.bIPv6BoxShown = ipv6Box.isVisible();
            seen.bPartsShown = part.isVisible();
            seen.box = ipv6Box.text();
            Child<QRadioButton>(dialog, seen.bIPv6Chosen ? u"ipv4Choice"_s : u"ipv6Choice"_s)
                .click();
            seen.bPartsShownAfter = part.isVisible();
            seen.bIPv6BoxShownAfter = ipv6Box.isVisible();
            return int(QDialog::Rejected);
        });
        QVERIFY(m_Fixture.Window().RunCommand(SecurityCommand::EditAddress));
        QCOMPARE(seen.bIPv6Chosen, ipv6);
        QCOMPARE(seen.bIPv6BoxShown, ipv6);
        QCOMPARE(seen.bPartsShown, !ipv6);
        QCOMPARE(seen.box, box);
        QCOMPARE(seen.bPartsShownAfter, ipv6);
        QCOMPARE(seen.bIPv6BoxShownAfter, !ipv6);
        QCOMPARE(filter().GetIPList(), QStringList{entry}); // cancelled
    }

    // With ListenIPv6 the window's server takes IPv6 clients, and an IPv6
    // entry typed on the page refuses them in mode 1, but not IPv4 clients.
    void ipv6EntryRefusesIPv6Clients()
    {
        if (!HasIPv6Loopback())
            QSKIP("no IPv6 loopback address");
        startServer(u"ListenIPv6=1\n"_s);
        QTest::mouseClick(&Child<QRadioButton>(page(), u"filterMode1"_s), Qt::LeftButton);
        QueueTypedIPv6Entry(u"::/64"_s);
        QVERIFY(m_Fixture.Window().RunCommand(SecurityCommand::AddAddress));
        const quint16 nPort = quint16(m_Fixture.Server().GetListeningPort());
        FtpTestClient ipv6;
        QVERIFY(ipv6.connectIPv6(nPort));
        QCOMPARE(ipv6.readReply(), strDenied);
        FtpTestClient ipv4;
        QVERIFY2(greeting(ipv4).startsWith(strGreeting), qPrintable(ipv4.lastReply()));
    }

    // A blocked IPv6 address is listed already when a row starts with it in
    // any spelling.
    void blockedIPv6AddressInAnySpelling()
    {
        startServer();
        QVERIFY(filter().UpdateIPList({u"2001:DB8:0::1 2001:db8::1"_s}));
        page().AddIPAddress(u"2001:db8::1"_s);
        page().AddIPAddress(u"2001:db8::2"_s);
        QCOMPARE(filter().GetIPList(),
                 (QStringList{u"2001:DB8:0::1 2001:db8::1"_s, u"2001:db8::2 2001:db8::2"_s}));
    }

    // In mode 1 a typed wildcard refuses the clients it matches, and only
    // those.
    void wildcardRefusesMatchingClients_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("inside");
        QTest::addColumn<QString>("outside");
        QTest::addColumn<bool>("loopbackRefused");
        QTest::newRow("192.168 network")
            << u"192.168.*.*"_s << u"192.168.40.7"_s << u"192.169.0.1"_s << false;
        QTest::newRow("loopback network")
            << u"127.*.*.*"_s << u"127.0.0.1"_s << u"128.0.0.1"_s << true;
    }

    void wildcardRefusesMatchingClients()
    {
        QFETCH(QString, typed);
        QFETCH(QString, inside);
        QFETCH(QString, outside);
        QFETCH(bool, loopbackRefused);
        startServer();
        // Mode 1 refuses the listed addresses; the entry is added afterwards and must count for
        // the next client without a restart.
        QTest::mouseClick(&Child<QRadioButton>(page(), u"filterMode1"_s), Qt::LeftButton);
        QueueTypedEntry(typed);
        QVERIFY(m_Fixture.Window().RunCommand(SecurityCommand::AddAddress));
        // The matching is asked of the list itself, as no real client can connect from these other
        // addresses.
        QVERIFY(filter().IsIPInList(inside));
        QVERIFY(!filter().IsIPInList(outside));
        FtpTestClient client;
        const QString reply = greeting(client);
        if (loopbackRefused)
            QCOMPARE(reply, strDenied);
        else
            QVERIFY2(reply.startsWith(strGreeting), qPrintable(reply));
    }

    // Failed logins from a real client put its address on the page's list
    // as soon as the server blocks it; a limit of 0 never blocks.
    void failedLoginsBlockTheAddress_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("limit 2") << 2 << 2 << QStringList{u"127.0.0.1|127.0.0.1"_s};
        QTest::newRow("limit 0") << 0 << 4 << QStringList{};
    }

    void failedLoginsBlockTheAddress()
    {
        QFETCH(int, limit);
        QFETCH(int, failures);
        QFETCH(QStringList, shown);
        startServer();
        // The limit is typed into the page while the server runs, so the block also proves that a
        // changed limit applies to the clients that follow.
        typeMaxLoginAttempts(limit);
        QVERIFY(m_Fixture.AddAccount(u"bob"_s));
        FtpTestClient client;
        QVERIFY(greeting(client).startsWith(strGreeting));
        // One USER serves all the attempts. With a limit of 2 the second wrong password still gets
        // its 530, and only then is the connection closed.
        QVERIFY(client.expectAfter(u"USER bob"_s, 331));
        for (int i = 0; i < failures; ++i)
            QVERIFY(client.expectAfter(u"PASS wrong"_s, 530));
        if (shown.isEmpty()) {
            // Each failure is counted before the next reply goes out.
            QVERIFY(client.expectAfter(u"USER bob"_s, 331));
            // With a limit of 0 the failures are not even remembered, so there is nothing left
            // that could block the address later.
            QVERIFY(m_Fixture.Server().GetLoginAttempts().isEmpty());
        } else {
            QVERIFY(client.waitForClosed());
        }
        // The row is awaited because the client may see its connection closed before the page has
        // the new entry.
        QTRY_COMPARE(rows(), shown);
        QCOMPARE(storedEntries().size(), shown.size());
    }

    // A connection thread changes the list; the page shows it before the
    // client has its reply.
    void siteCommandsShowAtOnce()
    {
        startServer();
        QVERIFY(m_Fixture.AddAccount(u"admin"_s));
        CUserManager& users = m_Fixture.Server().GetUserManager();
        CUser admin;
        // GetUser fills a local object; the administrator flag reaches the server's account only
        // through UpdateUser, and that is done before the client logs in.
        QVERIFY(users.GetUser(u"admin"_s, admin));
        admin.m_bIsAdministrator = true;
        QVERIFY(users.UpdateUser(u"admin"_s, admin));
        FtpTestClient client;
        QVERIFY(greeting(client).startsWith(strGreeting));
        QVERIFY(client.expectAfter(u"USER admin"_s, 331));
        QVERIFY(client.expectAfter(u"PASS pw"_s, 230));

        QVERIFY(client.expectAfter(u"SITE ADDIP 10.9.8.7"_s, 200));
        // Deliberately without waiting: once the client has read its 200, the row must already be
        // there.
        QCOMPARE(rows(), QStringList{u"10.9.8.7|10.9.8.7"_s});
        QVERIFY(client.expectAfter(u"SITE ADDIP 10.0.0.1-10.0.0.9"_s, 200));
        QCOMPARE(rows(), (QStringList{u"10.9.8.7|10.9.8.7"_s, u"10.0.0.1|10.0.0.9"_s}));
        QVERIFY(client.expectAfter(u"SITE DELIP 10.9.8.7"_s, 200));
        QCOMPARE(rows(), QStringList{u"10.0.0.1|10.0.0.9"_s});
    }

    // The online users page's command and the automatic block use the same
    // rule: an address counts as listed only when a row starts with it.
    void addressAddedUnlessARowStartsWithIt_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("longer address with the same beginning")
            << QStringList{u"10.0.0.10 10.0.0.10"_s}
            << QStringList{u"10.0.0.10 10.0.0.10"_s, u"10.0.0.1 10.0.0.1"_s};
        // The row starts with the address, so nothing is added, whatever its end. The entry also
        // keeps its "-" as written.
        QTest::newRow("range starting there")
            << QStringList{u"10.0.0.1-10.0.0.5"_s} << QStringList{u"10.0.0.1-10.0.0.5"_s};
        QTest::newRow("range around it")
            << QStringList{u"10.0.0.0 10.0.0.5"_s}
            << QStringList{u"10.0.0.0 10.0.0.5"_s, u"10.0.0.1 10.0.0.1"_s};
    }

    void addressAddedUnlessARowStartsWithIt()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        startServer();
        QVERIFY(filter().UpdateIPList(before));
        page().AddIPAddress(u"10.0.0.1"_s);
        QCOMPARE(filter().GetIPList(), after);
        // A new entry becomes the current row. When nothing was added, the current row is left
        // unchecked.
        if (after != before)
            QCOMPARE(list().currentIndex().row(), after.size() - 1);
    }

    // An entry the store refuses is said, and the list stays as stored.
    void refusedEntryIsSaid()
    {
        startServer();
        QVERIFY(filter().UpdateIPList({u"10.0.0.5 10.0.0.5"_s}));
        // The refusal opens a message box, so its answer has to be waiting before the address is
        // added.
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        page().AddIPAddress(u"10.0.0.1\t"_s);
        // The message quotes the entry as it would have been stored, the address twice with its
        // tab both times.
        QCOMPARE(CUserPrompts::AnsweredQuestions(),
                 std::deque<QString>{u"IP 限制清單不接受這個項目 (前後不可有空白，也不可有控制字元)"
                                     u"：\n10.0.0.1\t 10.0.0.1\t"_s});
        QCOMPARE(rows(), QStringList{u"10.0.0.5|10.0.0.5"_s});
        QCOMPARE(storedEntries(), QStringList{u"10.0.0.5 10.0.0.5"_s});
    }

    // The range is on only for an end that differs from the start; turning
    // it on copies the start parts into the end boxes, turning it off hides
    // them and the dialog shrinks.
    void dialogRange_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("range");
        QTest::addColumn<QString>("end"); // as the end boxes hold it
        // The end boxes hold the start address even while the range is off; that is why the test
        // reads boxes and EndAddress() separately.
        QTest::newRow("single address") << u"10.0.0.1 10.0.0.1"_s << false << u"10.0.0.1"_s;
        QTest::newRow("range") << u"10.0.0.1-10.0.0.9"_s << true << u"10.0.0.9"_s;
        QTest::newRow("entry without an end") << u"10.0.0.3"_s << false << u"10.0.0.3"_s;
    }

    void dialogRange()
    {
        QFETCH(QString, entry);
        QFETCH(bool, range);
        QFETCH(QString, end);
        startServer();
        QVERIFY(filter().UpdateIPList({entry}));
        // The edit command works on the current row, so one has to be chosen first.
        selectRow(0);
        // The handler only collects what it sees, and the checks follow once the dialog is closed:
        // QCOMPARE leaves a function without a value, which a handler returning int does not
        // allow.
        struct Seen
        {
            QString title, endBoxes, endAddress, copied, endAfterOff;
            bool bRangeShown = false;
            int nHeightOn = 0, nHeightOff = 0;
        } seen;
        // Holding seen by reference is sound because RunCommand below runs the handler while this
        // function is still active.
        CUserPrompts::QueueDialog([&seen](QDialog& dialog) {
            auto& ipDialog = static_cast<CAddIPDlg&>(dialog);
            auto& rangeCheck = Child<QCheckBox>(dialog, u"rangeCheck"_s);
            const auto endBoxes = [&dialog] {
                QStringList parts;
                for (int i = 1; i <= 4; ++i)
                    parts << Child<CIPPartEdit>(dialog, u"endPart%1"_s.arg(i)).text();
                return parts.join(u'.');
            };
            seen.title = dialog.windowTitle();
            seen.bRangeShown =
                rangeCheck.isChecked() && Child<CIPPartEdit>(dialog, u"endPart1"_s).isVisible();
            seen.endBoxes = endBoxes();
            seen.endAddress = ipDialog.EndAddress();
            // For an entry without a range, new start parts are typed before the range is switched
            // on, so the end boxes must take over the typed parts and not those of the stored
            // entry.
            if (!rangeCheck.isChecked()) {
                TypeEntry(dialog, u"172.16.*.5"_s);
                rangeCheck.click();
                seen.copied = endBoxes();
                seen.nHeightOn = dialog.sizeHint().height();
            }
            // The range is on at this point in every case, opened that way or switched on just
            // above, so this click turns it off.
            rangeCheck.click();
            seen.nHeightOff = dialog.sizeHint().height();
            // With the range off the end address must be empty, whatever the end boxes still hold.
            seen.endAfterOff = ipDialog.EndAddress();
            return int(QDialog::Rejected);
        });
        QVERIFY(m_Fixture.Window().RunCommand(SecurityCommand::EditAddress));
        QCOMPARE(seen.title, u"編輯 IP 位址"_s);
        QCOMPARE(seen.bRangeShown, range);
        QCOMPARE(seen.endBoxes, end);
        QCOMPARE(seen.endAddress, range ? end : QString());
        QCOMPARE(seen.endAfterOff, QString());
        // The copied parts and the larger height are recorded only for entries that opened without
        // a range.
        if (!range) {
            QCOMPARE(seen.copied, u"172.16.*.5"_s);
            QVERIFY2(seen.nHeightOff < seen.nHeightOn,
                     qPrintable(u"%1 %2"_s.arg(seen.nHeightOff).arg(seen.nHeightOn)));
        }
        QCOMPARE(filter().GetIPList(), QStringList{entry}); // cancelled
    }

    // A box takes at most three digits or "*"; "." moves on to the next
    // part of the same address.
    void partBoxes()
    {
        // The dialog is built on its own, with no server or main window behind it.
        CAddIPDlg dialog(CAddIPDlg::Purpose::Add, {}, {});
        QCOMPARE(dialog.windowTitle(), u"新增 IP 位址"_s);
        dialog.show();
        // Only the active window has keyboard focus, and the check of hasFocus below depends on
        // that.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto& first = Child<CIPPartEdit>(dialog, u"startPart1"_s);
        auto& second = Child<CIPPartEdit>(dialog, u"startPart2"_s);
        auto& last = Child<CIPPartEdit>(dialog, u"startPart4"_s);
        first.setFocus();
        // Of these keys 1, 9 and * are taken; the letter, the dash and the space are dropped, and
        // the 7 would be a fourth character.
        QTest::keyClicks(&first, u"1a-9 *7"_s);
        QCOMPARE(first.text(), u"19*"_s);
        QTest::keyClick(&first, Qt::Key_Backspace);
        QCOMPARE(first.text(), u"19"_s);
        QTest::keyClick(&first, '.');
        QTRY_VERIFY(second.hasFocus());
        QCOMPARE(first.text(), u"19"_s);
        // The last box has no next part to move to, so the dot is simply swallowed.
        QTest::keyClicks(&last, u"5."_s);
        QCOMPARE(last.text(), u"5"_s);
        // Empty parts stay empty between their dots: 19, nothing, nothing and 5 give "19...5".
        QCOMPARE(dialog.StartAddress(), u"19...5"_s);
        QCOMPARE(dialog.EndAddress(), QString());
    }

    // Edit and delete act on the selected row and store the list; a double
    // click edits and a right click opens the page's menu.
    void editAndDeleteRows()
    {
        startServer();
        QVERIFY(filter().UpdateIPList({u"10.0.0.1 10.0.0.1"_s, u"10.0.0.2 10.0.0.2"_s}));
        // Taken while there are two rows and used again for the right click, when one row is left.
        // The point then lies below that row, so the menu must open over the empty area too.
        const QRect second = list().visualRect(list().model()->index(1, 0));
        QueueTypedEntry(u"10.0.0.7-10.0.0.8"_s);
        DoubleClick(*list().viewport(), second.center());
        QCOMPARE(filter().GetIPList(),
                 (QStringList{u"10.0.0.1 10.0.0.1"_s, u"10.0.0.7 10.0.0.8"_s}));
        // An edited entry keeps its place in the list and stays the current row.
        QCOMPARE(list().currentIndex().row(), 1);

        selectRow(0);
        QVERIFY(m_Fixture.Window().RunCommand(SecurityCommand::DeleteAddress));
        QCOMPARE(rows(), QStringList{u"10.0.0.7|10.0.0.8"_s});
        QCOMPARE(storedEntries(), QStringList{u"10.0.0.7 10.0.0.8"_s});

        // The context menu event as the platform sends it on a right click.
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, second.center(),
                                     list().viewport()->mapToGlobal(second.center()));
        QApplication::sendEvent(list().viewport(), &rightClick);
        auto& menu = Child<QMenu>(page(), u"securityMenu"_s);
        // The menu is a popup that leaves the test running, so its actions can be read while it is
        // open.
        QTRY_VERIFY(menu.isVisible());
        QStringList texts;
        for (const QAction* pAction : menu.actions())
            texts << pAction->text();
        QCOMPARE(texts,
                 (QStringList{u"新增 IP 位址..."_s, u"編輯 IP 位址..."_s, u"刪除 IP 位址"_s}));
        // Closed here so that no popup is open when cleanup tears the window down.
        menu.hide();
    }
};

QTEST_MAIN(TestSecurityPage)
#include "tst_securitypage.moc"
