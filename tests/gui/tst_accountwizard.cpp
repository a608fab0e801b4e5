/*
 * Runs the account wizard with scripted input and checks the pages it visits, the warning it
 * raises and the account it leaves behind. A WizardRun holds the input, Driver wraps it as a
 * dialog answerer, and Drive walks the pages and records them. The answerer has to be in place
 * before the wizard appears, because the wizard is worked through and closed inside the call that
 * opens it. Results are compared once that call has returned. One test builds the sheet directly
 * and works its controls by hand.
 */
#include "AccountPageHelpers.h"
#include "admin/CommandIds.h"
#include "admin/PageTable.h"
#include "admin/WizardPageIds.h"
#include "admin/WizardSheet.h"

#include <QAbstractButton>
#include <QCheckBox>

using namespace Qt::StringLiterals;

// What the operator enters in one run. In the runs() table the home is a keyword that runs() turns
// into a real path; elsewhere it is the path itself.
struct WizardRun
{
    bool bAnonymous = false;
    QString name;
    QString password;
    QString confirmation;
    QString home;
    bool bGrantUpload = false;
};
// Lets the struct travel in a QTest data column. It must stand outside any namespace and after the
// complete type.
Q_DECLARE_METATYPE(WizardRun)

namespace {
constexpr int NameId = 1019;
constexpr int AnonymousId = 1094;
constexpr int PasswordId = 1013;
constexpr int ConfirmationId = 1021;
constexpr int HomeId = 1075;
constexpr int UploadId = 1054;

// Returns a reference, so the id must name a control of exactly the requested kind in this wizard.
template <typename Control> Control& In(QWizard& wizard, int nControlId)
{
    return *AdminWindowFixture::FindIn<Control>(wizard, nControlId);
}

// Goes through the wizard as an operator would, page by page, recording the
// pages seen; ends with Finish, or cancels where a page keeps the wizard.
int Drive(QWizard& wizard, const WizardRun& run, QList<int>& visited)
{
    for (;;) {
        const int nPage = wizard.currentId();
        // Recorded before the page is filled in, so a page that refuses to go on is still listed:
        // an empty name gives just the Name page.
        visited << nPage;
        if (nPage == AccountWizardPage::Name) {
            QTest::keyClicks(&In<QLineEdit>(wizard, NameId), run.name);
            if (run.bAnonymous)
                In<QCheckBox>(wizard, AnonymousId).click();
        } else if (nPage == AccountWizardPage::Password) {
            QTest::keyClicks(&In<QLineEdit>(wizard, PasswordId), run.password);
            QTest::keyClicks(&In<QLineEdit>(wizard, ConfirmationId), run.confirmation);
        } else if (nPage == AccountWizardPage::Home) {
            // Replaces the whole text, since the box may already hold a proposed folder that typed
            // keys would only add to.
            In<QLineEdit>(wizard, HomeId).setText(run.home);
        } else if (nPage == AccountWizardPage::Rights && run.bGrantUpload) {
            In<QCheckBox>(wizard, UploadId).click();
        } else if (nPage == AccountWizardPage::Finish) {
            wizard.button(QWizard::FinishButton)->click();
            return wizard.result();
        }
        wizard.next();
        // QWizard stays on the current page when its validation fails. An unchanged id therefore
        // means a refusal, and rejecting ends a loop that would otherwise repeat.
        if (wizard.currentId() == nPage) {
            wizard.reject();
            return wizard.result();
        }
    }
}

// The run is copied, so a temporary may be passed. The list is held by reference and must live
// until the wizard has closed.
CUserPrompts::DialogAnswerer Driver(const WizardRun& run, QList<int>& visited)
{
    return [run, &visited](QDialog& dialog) {
        return Drive(*qobject_cast<QWizard*>(&dialog), run, visited);
    };
}
} // namespace

// The account wizard run from the window: its pages, its checks and the
// account it leaves in the store and in users.xml.
class TestAccountWizard : public QObject, private AccountPageHelpers
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(SetUp()); }
    void cleanup() { m_Fixture.TearDown(); }

    // The pages are listed in the order of the visit. An empty warning marks a run that is
    // expected to reach Finish.
    void runs_data()
    {
        QTest::addColumn<WizardRun>("run");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<QString>("warning");
        const QString home = u"home"_s;
        namespace Page = AccountWizardPage;
        QTest::newRow("new account")
            << WizardRun{false, u"carol"_s, u"pw1"_s, u"pw1"_s, home}
            << QList<int>{Page::Name, Page::Password, Page::Home, Page::Rights, Page::Finish}
            << QString();
        QTest::newRow("no password")
            << WizardRun{false, u"carol"_s, {}, {}, home}
            << QList<int>{Page::Name, Page::Password, Page::Home, Page::Rights, Page::Finish}
            << QString();
        // A password is supplied although its page is not expected, so the later check shows that
        // the account has none.
        QTest::newRow("anonymous skips the password")
            << WizardRun{true, {}, u"ignored"_s, u"ignored"_s, home}
            << QList<int>{Page::Name, Page::Home, Page::Rights, Page::Finish} << QString();
        QTest::newRow("empty name")
            << WizardRun{false, {}, {}, {}, home} << QList<int>{Page::Name} << u"請輸入帳號名稱"_s;
        QTest::newRow("passwords differ") << WizardRun{false, u"carol"_s, u"pw1"_s, u"pw2"_s, home}
                                          << QList<int>{Page::Name, Page::Password}
                                          << u"密碼不符！\n請確認兩次密碼輸入的值相同。"_s;
        QTest::newRow("home missing")
            << WizardRun{false, u"carol"_s, {}, {}, u"missing"_s}
            << QList<int>{Page::Name, Page::Password, Page::Home} << u"請輸入有效的根目錄位置。"_s;
        // Any keyword other than "home" and "missing" makes runs() clear the folder box.
        QTest::newRow("home empty")
            << WizardRun{false, u"carol"_s, {}, {}, u"-"_s}
            << QList<int>{Page::Name, Page::Password, Page::Home} << u"請輸入有效的根目錄位置。"_s;
    }

    void runs()
    {
        QFETCH(WizardRun, run);
        QFETCH(QList<int>, pages);
        QFETCH(QString, warning);
        // With one account in the store the window does not offer the wizard by itself on opening.
        const CUser bob = Account(u"bob"_s);
        QVERIFY(OpenWith({bob}));
        const QString homePath = Folder(u"home"_s);
        if (run.home == u"home"_s)
            run.home = homePath;
        else if (run.home == u"missing"_s)
            run.home = homePath + u"/missing"_s;
        else
            run.home.clear();
        QList<int> visited;
        CUserPrompts::QueueDialog(Driver(run, visited));
        // The warning comes up while Drive is still inside next(), so its answer has to be queued
        // beforehand.
        if (!warning.isEmpty())
            CUserPrompts::QueueAnswer(QMessageBox::Ok);
        QVERIFY(m_Fixture.Trigger(Command::AccountWizard));
        QCOMPARE(visited, pages);
        if (!warning.isEmpty()) {
            // A refused run shows this one message, leaves bob as the sole account on disk and
            // keeps the window on its home page.
            QCOMPARE(CUserPrompts::AnsweredQuestions(), std::deque<QString>{warning});
            QCOMPARE(OnDisk(), QList<CUser>{bob});
            QCOMPARE(m_Fixture.Window().VisiblePage(), PageType::Home);
            return;
        }
        const QString name = run.bAnonymous ? u"anonymous"_s : run.name;
        QStringList names = {name, u"bob"_s};
        // The rows are expected in name order: "anonymous" comes before "bob", "carol" after it.
        names.sort();
        QCOMPARE(AccountRows(), names);
        QCOMPARE(SelectedRow(), name);
        QCOMPARE(m_Fixture.Window().VisiblePage(), PageType::Accounts);
        const CUser made = Stored(name);
        // On disk the new account follows bob whatever its name. value(1) yields a default account
        // when the list is too short, so the comparison fails instead of asserting.
        QCOMPARE(OnDisk().value(1), made);
        QCOMPARE(made.m_strName, name);
        QCOMPARE(made.HasPassword(), !run.bAnonymous && !run.password.isEmpty());
        if (made.HasPassword())
            QVERIFY(made.CheckPassword(run.password));
        QCOMPARE(made.m_DirectoryArray, QList<CDirectory>{Home(homePath)});
    }

    // A name that exists in another letter case changes that account: it
    // takes the name as typed, the new password and home folder, and is
    // enabled; its folders stay, no longer the home.
    void existingAccountTakenOver()
    {
        CUser bob = Account(u"Bob"_s);
        // The old password and the disabled state are the opposite of what is expected afterwards,
        // so both must really change.
        QVERIFY(bob.SetPassword(u"old"_s));
        bob.m_bAccountDisabled = true;
        CDirectory shared = Home(Folder(u"shared"_s));
        shared.m_bIsHomeDir = false;
        shared.m_strAlias = u"shared"_s;
        bob.m_DirectoryArray.append(shared);
        QVERIFY(OpenWith({bob}));
        const QString newHome = Folder(u"new"_s);
        QList<int> visited;
        CUserPrompts::QueueDialog(
            Driver(WizardRun{false, u"bob"_s, u"new"_s, u"new"_s, newHome, true}, visited));
        QVERIFY(m_Fixture.Trigger(Command::AccountWizard));
        QCOMPARE(AccountRows(), QStringList{u"bob"_s});
        const CUser made = OnDisk().value(0);
        QCOMPARE(made.m_strName, u"bob"_s);
        QVERIFY(!made.m_bAccountDisabled);
        QVERIFY(made.CheckPassword(u"new"_s));
        QVERIFY(!made.CheckPassword(u"old"_s));
        // The former home stays first and loses its home flag, the shared folder keeps its place,
        // and the new home is appended with the upload right ticked on the Rights page.
        CDirectory oldHome = bob.m_DirectoryArray[0];
        oldHome.m_bIsHomeDir = false;
        CDirectory home = Home(newHome);
        home.m_bAllowUpload = true;
        QCOMPARE(made.m_DirectoryArray, (QList<CDirectory>{oldHome, shared, home}));
        QCOMPARE(Stored(u"BOB"_s), made);
    }

    void anonymousCheckSetsName()
    {
        QVERIFY(OpenWith({Account(u"bob"_s)}));
        CWizardSheet wizard({}, &m_Fixture.Window());
        QLineEdit& name = In<QLineEdit>(wizard, NameId);
        QCheckBox& anonymous = In<QCheckBox>(wizard, AnonymousId);
        QTest::keyClicks(&name, u"guest"_s);
        anonymous.click();
        QCOMPARE(name.text(), u"anonymous"_s);
        QVERIFY(!name.isEnabled());
        anonymous.click();
        // Unticking gives the box back for editing but does not bring back the typed "guest".
        QCOMPARE(name.text(), u"anonymous"_s);
        QVERIFY(name.isEnabled());
    }

    // Over an empty store the window offers the wizard at once, proposing
    // the DefaultHome folder.
    void offeredOverEmptyStore()
    {
        const QString home = Folder(u"default home"_s);
        // Written before the window opens, because the wizard appears during opening and proposes
        // this value.
        QVERIFY(m_Fixture.Settings().WriteString(u"Settings", u"DefaultHome", home));
        QString proposed;
        QList<int> visited;
        m_Fixture.Open([&](QDialog& dialog) {
            auto& wizard = *qobject_cast<QWizard*>(&dialog);
            // Read before Drive runs, since Drive overwrites the box with the same path and the
            // check would then prove nothing.
            proposed = In<QLineEdit>(wizard, HomeId).text();
            return Drive(wizard, WizardRun{false, u"first"_s, {}, {}, home}, visited);
        });
        QCOMPARE(proposed, home);
        QCOMPARE(AccountRows(), QStringList{u"first"_s});
        QCOMPARE(NamesOnDisk(), QStringList{u"first"_s});
        QCOMPARE(m_Fixture.Window().VisiblePage(), PageType::Accounts);
    }
};

QTEST_MAIN(TestAccountWizard)
#include "tst_accountwizard.moc"
