/*
 * Drives the account administration page with simulated clicks, keys and menu commands, then
 * compares four views of the result: the widgets, the rows of the account list, the accounts held
 * by the running server, and users.xml read back. A test opens the window with a set of accounts,
 * queues the answers that dialogs and message boxes will need, and only then triggers the action,
 * because the prompt is answered while the action is still running. The FTP tests add a real
 * client connection, so that changes come from outside the window while the page is open.
 */
#include "AccountPageHelpers.h"
#include "admin/AccountIcons.h"
#include "admin/PageTable.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using namespace AccountControl;

namespace {
// Shared by the add, copy and rename rows. nameCommands() compares the complete text, so any
// rewording of the message in the window has to be repeated here.
const QString kExists = u"抱歉，帳號已存在！"_s;
} // namespace

// The accounts page in the window over a real server: the operator's
// commands and edits reach the store and users.xml, and changes made over
// FTP reach the page.
class TestAccountPage : public QObject, private AccountPageHelpers
{
    Q_OBJECT

private:
    // The names go in unsorted on purpose: the tests expect alice, bob, carol, which shows that
    // the order comes from the program and not from the input.
    bool openThree()
    {
        return OpenWith({Account(u"bob"_s), Account(u"alice"_s), Account(u"carol"_s)});
    }

    // "root" with the password "pw", allowed the SITE administration commands.
    CUser RootAccount()
    {
        CUser root = Account(u"root"_s);
        root.SetPassword(u"pw"_s);
        root.m_bIsAdministrator = true;
        return root;
    }

    // Needs the account from RootAccount() among those given to OpenWith(). The 220 greeting is
    // read before the first command is sent; otherwise it would be taken for the reply to USER.
    // The chain stops at the first reply that differs: 331 asks for the password, 230 confirms the
    // login.
    bool LogInAsAdministrator(FtpTestClient& client)
    {
        return client.connect(quint16(m_Fixture.Server().GetListeningPort())) &&
               client.expect(220) && client.expectAfter(u"USER root"_s, 331) &&
               client.expectAfter(u"PASS pw"_s, 230);
    }

    // Finds the row by its name in the displayed order, so it keeps working after sorting or
    // renaming. A name that is not listed gives row -1, hence an invalid index and a null icon,
    // which does not match a real one.
    QIcon RowIcon(const QString& name)
    {
        const int nRow = int(AccountRows().indexOf(name));
        return AccountList().model()->index(nRow, 0).data(Qt::DecorationRole).value<QIcon>();
    }

private slots:
    // Qt Test runs init() and cleanup() around every data row as well as every plain test, so no
    // row may count on accounts saved by the row before.
    void init() { QVERIFY(SetUp()); }
    void cleanup() { m_Fixture.TearDown(); }

    void listSortedFirstSelected()
    {
        QVERIFY(openThree());
        QCOMPARE(AccountRows(), (QStringList{u"alice"_s, u"bob"_s, u"carol"_s}));
        QCOMPARE(SelectedRow(), u"alice"_s);
        QCOMPARE(Field<QLineEdit>(HomePath).text(), Folder(u"home"_s));
    }

    // Add, copy and rename through the name dialog, and the names refused.
    void nameCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        // An empty warning marks a row whose command must succeed. "names" is the expected list
        // both on the page and in the file, so refused rows carry the unchanged list.
        QTest::addColumn<QString>("warning");
        const QStringList unchanged = {u"alice"_s, u"bob"_s, u"carol"_s};
        QTest::newRow("add") << AccountCommand::AddAccount << u"dave"_s
                             << QStringList{u"alice"_s, u"bob"_s, u"carol"_s, u"dave"_s}
                             << QString();
        // CAROL collides with carol: names that differ only in letter case count as the same
        // account.
        QTest::newRow("add existing, other case")
            << AccountCommand::AddAccount << u"CAROL"_s << unchanged << kExists;
        QTest::newRow("add empty name")
            << AccountCommand::AddAccount << QString() << unchanged << u"請輸入帳號名稱"_s;
        // The trailing space is refused, not trimmed: no "dave" may appear in the list.
        QTest::newRow("add name with space at the end")
            << AccountCommand::AddAccount << u"dave "_s << unchanged
            << u"帳號名稱的前後不可有空白，也不可含有控制字元。"_s;
        // Bob equals bob when case is ignored, so the check for duplicates has to leave out the
        // account being renamed. The next row shows that it still finds other accounts.
        QTest::newRow("rename own letter case")
            << AccountCommand::RenameAccount << u"Bob"_s
            << QStringList{u"alice"_s, u"Bob"_s, u"carol"_s} << QString();
        QTest::newRow("rename to another account")
            << AccountCommand::RenameAccount << u"ALICE"_s << unchanged << kExists;
        QTest::newRow("rename") << AccountCommand::RenameAccount << u"zed"_s
                                << QStringList{u"alice"_s, u"carol"_s, u"zed"_s} << QString();
        QTest::newRow("copy") << AccountCommand::CopyAccount << u"bobby"_s
                              << QStringList{u"alice"_s, u"bob"_s, u"bobby"_s, u"carol"_s}
                              << QString();
        QTest::newRow("copy to existing")
            << AccountCommand::CopyAccount << u"Carol"_s << unchanged << kExists;
    }

    void nameCommands()
    {
        QFETCH(int, command);
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        QFETCH(QString, warning);
        QVERIFY(openThree());
        // Rename and copy work on the selected account, so bob is the source in those rows.
        Select(u"bob"_s);
        AnswerName(typed);
        // The message box answer is queued only where a warning is expected, after the answer for
        // the name dialog that comes first.
        if (!warning.isEmpty())
            CUserPrompts::QueueAnswer(QMessageBox::Ok);
        // True is expected for refused names too: the result says that the command was handled,
        // not that the name was accepted.
        QVERIFY(m_Fixture.Window().RunCommand(command));
        // Comparing the whole queue also catches a second, unexpected question, and any question
        // at all in the rows that should succeed.
        QCOMPARE(CUserPrompts::AnsweredQuestions(),
                 warning.isEmpty() ? std::deque<QString>{} : std::deque<QString>{warning});
        QCOMPARE(AccountRows(), names);
        QCOMPARE(NamesOnDisk(), names);
        // After a successful command the selection must be on the new or renamed account, even
        // where sorting moves it, as with bob becoming zed in the last row.
        if (warning.isEmpty())
            QCOMPARE(SelectedRow(), typed);
    }

    void doubleClickRenames()
    {
        QVERIFY(openThree());
        CApplicationDlg& window = m_Fixture.Window();
        window.ShowPage(PageType::Accounts);
        window.show();
        // Real mouse events need a window that is on screen and laid out; before that the row
        // rectangle used below may not be final.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Select(u"bob"_s);
        // visualRect() answers in viewport coordinates, which is why the clicks are sent to
        // viewport() and not to the list itself.
        const QRect row = AccountList().visualRect(AccountList().currentIndex());
        QString proposal;
        AnswerName(u"robert"_s, &proposal);
        // A double click is a click, then the second press.
        QTest::mouseClick(AccountList().viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(AccountList().viewport(), Qt::LeftButton, {}, row.center());
        // The proposal holds the dialog title and the name offered in the box, joined by "|". This
        // shows that the dialog was opened for bob.
        QCOMPARE(proposal, u"修改帳號|bob"_s);
        QCOMPARE(AccountRows(), (QStringList{u"alice"_s, u"carol"_s, u"robert"_s}));
    }

    void copyTakesEverything()
    {
        CUser bob = Account(u"bob"_s);
        QVERIFY(bob.SetPassword(u"pw"_s));
        // The fields are given distinctive values so that one forgotten by the copy shows up as a
        // difference. Both disk sizes are whole multiples of 1024, so showing them in KB cannot
        // change them.
        bob.m_bIsAdministrator = bob.m_bAllowChangePassword = bob.m_bAccountDisabled = true;
        bob.m_nMaxDownloadSpeed = 10;
        bob.m_nMaxUploadSpeed = 20;
        bob.m_nDiskSpaceMax = 4096;
        bob.m_nDiskSpaceUsed = 2048;
        bob.m_strTypeFilter = u"*.doc;*.txt"_s;
        bob.m_strFullName = u"Bob Chen"_s;
        bob.m_strNotes = u"月報"_s;
        CDirectory shared = Home(Folder(u"shared"_s));
        // Makes the second directory a virtual one with an alias, so the copy has to carry more
        // than the home folder.
        shared.m_bIsHomeDir = false;
        shared.m_strAlias = u"shared"_s;
        bob.m_DirectoryArray.append(shared);
        QVERIFY(OpenWith({bob}));
        QString proposal;
        AnswerName(u"bob2"_s, &proposal);
        QVERIFY(m_Fixture.Window().RunCommand(AccountCommand::CopyAccount));
        QCOMPARE(proposal, u"複製帳號|複製 - bob"_s);
        // Only the name may differ. Comparing whole CUser values covers the password and both
        // directories without naming each field again.
        CUser expected = bob;
        expected.m_strName = u"bob2"_s;
        QCOMPARE(Stored(u"bob2"_s), expected);
        // On disk bob is entry 0 and bob2 follows as entry 1.
        QCOMPARE(OnDisk().value(1), expected);
    }

    void deleteAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("selected");
        // Deleting bob, the middle row, moves the selection to alice, the row above, and not to
        // carol, who takes his place.
        QTest::newRow("yes") << true << QStringList{u"alice"_s, u"carol"_s} << u"alice"_s;
        QTest::newRow("no") << false << QStringList{u"alice"_s, u"bob"_s, u"carol"_s} << u"bob"_s;
    }

    void deleteAsks()
    {
        QFETCH(bool, yes);
        QFETCH(QStringList, names);
        QFETCH(QString, selected);
        QVERIFY(openThree());
        Select(u"bob"_s);
        CUserPrompts::QueueAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        QVERIFY(m_Fixture.Window().RunCommand(AccountCommand::DeleteAccount));
        QCOMPARE(CUserPrompts::AnsweredQuestions(), std::deque<QString>{u"確定要刪除 'bob'?"_s});
        QCOMPARE(AccountRows(), names);
        QCOMPARE(NamesOnDisk(), names);
        QCOMPARE(SelectedRow(), selected);
    }

    // Sizes show in whole KB; a save stores the KB shown.
    void sizesInKB()
    {
        CUser bob = Account(u"bob"_s);
        // Neither size is a whole number of KB: 3000 / 1024 is 2.9 and shows as 2, 1536 / 1024 is
        // 1.5 and shows as 1. Fractions are cut off, not rounded.
        bob.m_nDiskSpaceMax = 3000;
        bob.m_nDiskSpaceUsed = 1536;
        QVERIFY(OpenWith({bob}));
        QCOMPARE(Field<QLineEdit>(Quota).text(), u"2"_s);
        QCOMPARE(Field<QLineEdit>(Used).text(), u"1"_s);
        // Typing in an unrelated field saves the sizes as well, from what their boxes show: 1 *
        // 1024 = 1024 and 2 * 1024 = 2048. The fractions are lost with this first edit.
        QTest::keyClicks(&Field<QLineEdit>(FullName), u"B"_s);
        QCOMPARE(Stored(u"bob"_s).m_nDiskSpaceUsed, 1024);
        QCOMPARE(Stored(u"bob"_s).m_nDiskSpaceMax, 2048);
        QTest::keyClicks(&Field<QLineEdit>(DownloadLimit), u"5"_s);
        QCOMPARE(Stored(u"bob"_s).m_nMaxDownloadSpeed, 5);
        // An emptied box keeps the value; letters are not taken.
        Field<QLineEdit>(Quota).selectAll();
        QTest::keyClick(&Field<QLineEdit>(Quota), Qt::Key_Delete);
        QTest::keyClicks(&Field<QLineEdit>(Quota), u"x"_s);
        QCOMPARE(Field<QLineEdit>(Quota).text(), QString());
        QCOMPARE(Stored(u"bob"_s).m_nDiskSpaceMax, 2048);
        // The button takes effect at once in the store and in the file; no further edit is needed
        // to save it.
        QTest::mouseClick(&Field<QAbstractButton>(ZeroUsed), Qt::LeftButton);
        QCOMPARE(Stored(u"bob"_s).m_nDiskSpaceUsed, 0);
        QCOMPARE(OnDisk().value(0).m_nDiskSpaceUsed, 0);
    }

    void passwordNeverShown()
    {
        QVERIFY(OpenWith({Account(u"alice"_s), Account(u"bob"_s)}));
        Select(u"bob"_s);
        QLineEdit& box = Field<QLineEdit>(Password);
        QCOMPARE(box.echoMode(), QLineEdit::Password);
        QTest::keyClicks(&box, u"s3cret"_s);
        QVERIFY(Stored(u"bob"_s).CheckPassword(u"s3cret"_s));
        // A password one letter short must fail; it would match if the last keystroke had not
        // reached the store.
        QVERIFY(!Stored(u"bob"_s).CheckPassword(u"s3cre"_s));
        // The file is read as UTF-16. The + 2 counts bytes, since it is applied before the cast,
        // and steps over the byte order mark.
        const QString file = QString::fromUtf16(reinterpret_cast<const char16_t*>(
            TestData::readAll(m_Fixture.DataPath(u"users.xml"_s)).constData() + 2));
        QVERIFY(!file.contains(u"s3cret"_s));
        // "$y$" is the prefix of a yescrypt hash in crypt format, so the file holds a hash in
        // place of the typed text.
        QVERIFY(file.contains(u"$y$"_s));
        // An emptied box keeps the password; another account shows none.
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_Delete);
        QVERIFY(Stored(u"bob"_s).CheckPassword(u"s3cret"_s));
        Select(u"alice"_s);
        QCOMPARE(box.text(), QString());
        Select(u"bob"_s);
        QCOMPARE(box.text(), QString());
        // Emptying the box and switching to alice and back must not have saved an empty password;
        // bob is entry 1, after alice.
        QVERIFY(OnDisk().value(1).CheckPassword(u"s3cret"_s));
    }

    void flagsAndIcon()
    {
        QVERIFY(OpenWith({Account(u"bob"_s)}));
        // Equal cache keys mean that both are copies of one icon, so AccountIcon() has to hand out
        // the same icon for the same argument. Two icons drawn alike would still differ here.
        QCOMPARE(RowIcon(u"bob"_s).cacheKey(), AccountIcon(false).cacheKey());
        Field<QCheckBox>(Disabled).click();
        QVERIFY(Stored(u"bob"_s).m_bAccountDisabled);
        QCOMPARE(RowIcon(u"bob"_s).cacheKey(), AccountIcon(true).cacheKey());
        Field<QCheckBox>(AllowChangePassword).click();
        QVERIFY(OnDisk().value(0).m_bAllowChangePassword);
        // The check boxes for the rights have consecutive ids starting at HomeRights, so their
        // order matters to this offset.
        Field<QCheckBox>(HomeRights + 1).click(); // upload
        QVERIFY(Stored(u"bob"_s).m_DirectoryArray.value(0).m_bAllowUpload);
    }

    void administratorNeedsYes_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void administratorNeedsYes()
    {
        QFETCH(bool, yes);
        QVERIFY(OpenWith({Account(u"bob"_s)}));
        // Has to be queued before the click, because click() returns only after the question has
        // been answered.
        CUserPrompts::QueueAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        QCheckBox& check = Field<QCheckBox>(Administrator);
        check.click();
        QCOMPARE(CUserPrompts::AnsweredQuestions().size(), size_t(1));
        QVERIFY(CUserPrompts::AnsweredQuestions().front().startsWith(
            u"您確定要將遠端管理權限授權給這個使用者？\n"_s));
        // With "no" the box must go back to unchecked by itself, so that page and store agree.
        QCOMPARE(check.isChecked(), yes);
        QCOMPARE(Stored(u"bob"_s).m_bIsAdministrator, yes);
        // Clearing it asks nothing.
        check.setChecked(true);
        check.click();
        QCOMPARE(CUserPrompts::AnsweredQuestions().size(), size_t(1));
        QVERIFY(!Stored(u"bob"_s).m_bIsAdministrator);
    }

    // A typed home path is taken when it names a folder; otherwise it shows
    // red while typed and is refused when the typing ends.
    void homePath()
    {
        QVERIFY(OpenWith({Account(u"bob"_s)}));
        const QString home = Folder(u"home"_s);
        QLineEdit& box = Field<QLineEdit>(HomePath);
        QCOMPARE(box.palette().color(QPalette::Text) == Qt::red, false);
        box.selectAll();
        // The keys replace the selected text one at a time, so the colour is judged again as the
        // path grows; the complete path names no folder and must end up red.
        QTest::keyClicks(&box, home + u"/none"_s);
        QCOMPARE(box.palette().color(QPalette::Text), QColor(Qt::red));
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        // Return ends the typing. The refusal names the bad path, then box and store both hold the
        // previous folder again.
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(CUserPrompts::AnsweredQuestions().size(), size_t(1));
        QVERIFY(CUserPrompts::AnsweredQuestions().front().contains(home + u"/none"_s));
        QCOMPARE(box.text(), home);
        QCOMPARE(Stored(u"bob"_s).m_DirectoryArray.value(0).m_strDir, home);

        const QString other = Folder(u"other"_s);
        box.selectAll();
        // The slash at the end is accepted but not kept: the stored path is the plain folder.
        QTest::keyClicks(&box, other + u"/"_s);
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(Stored(u"bob"_s).m_DirectoryArray.value(0).m_strDir, other);
        QCOMPARE(box.palette().color(QPalette::Text) == Qt::red, false);
    }

    // Browsing to a folder takes it, and grants listing when no file right
    // is granted.
    void browseHome()
    {
        CUser bob = Account(u"bob"_s);
        // Entry 0 is the home folder. Download and listing are both off, so browsing has to switch
        // listing on, while download must stay off.
        bob.m_DirectoryArray[0].m_bAllowDownload = false;
        bob.m_DirectoryArray[0].m_bAllowList = false;
        QVERIFY(OpenWith({bob}));
        const QString other = Folder(u"other"_s);
        CUserPrompts::QueueFileName(other);
        QTest::mouseClick(&Field<QAbstractButton>(BrowseHome), Qt::LeftButton);
        const CDirectory home = Stored(u"bob"_s).m_DirectoryArray.value(0);
        QCOMPARE(home.m_strDir, other);
        QVERIFY(home.m_bAllowList);
        QVERIFY(!home.m_bAllowDownload);
    }

    void keysMoveSelection()
    {
        QVERIFY(OpenWith({Account(u"a1"_s), Account(u"a2"_s), Account(u"a3"_s), Account(u"a4"_s)}));
        m_Fixture.Window().ShowPage(PageType::Accounts);
        QAbstractItemView& list = AccountList();
        // Starting from a1, the path is a4, a3, a1, a2. Each account is visited once, so its full
        // name is still empty when the "x" is typed.
        const std::pair<Qt::Key, QString> steps[] = {{Qt::Key_PageDown, u"a4"_s},
                                                     {Qt::Key_Up, u"a3"_s},
                                                     {Qt::Key_PageUp, u"a1"_s},
                                                     {Qt::Key_Down, u"a2"_s}};
        for (const auto& [key, expected] : steps) {
            QTest::keyClick(&list, key);
            QCOMPARE(SelectedRow(), expected);
            // An edit after each move proves that the fields follow the keyboard selection: the
            // "x" must land in the account just reached, not in the one left.
            QTest::keyClicks(&Field<QLineEdit>(FullName), u"x"_s);
            QCOMPARE(Stored(expected).m_strFullName, u"x"_s);
            Field<QLineEdit>(FullName).clear();
        }
    }

    void notesAndFilter()
    {
        QVERIFY(OpenWith({Account(u"bob"_s)}));
        QTest::keyClicks(&Field<QPlainTextEdit>(Notes), u"one"_s);
        QCOMPARE(Stored(u"bob"_s).m_strNotes, u"one"_s);
        // "*.TXT" repeats "*.txt" in another case and must not be added. The stored result is
        // sorted, not in the order of entry, and keeps the "*.*" that was there before.
        for (const QString& pattern : {u"*.txt"_s, u"*.doc"_s, u"*.TXT"_s}) {
            CUserPrompts::QueueDialog([pattern](QDialog& dialog) {
                QTest::keyClicks(AdminWindowFixture::FindIn<QLineEdit>(dialog, SingleField),
                                 pattern);
                return int(QDialog::Accepted);
            });
            QTest::mouseClick(&Field<QAbstractButton>(AddFilter), Qt::LeftButton);
        }
        QCOMPARE(Stored(u"bob"_s).m_strTypeFilter, u"*.*;*.doc;*.txt"_s);
        QListWidget& patterns = Field<QListWidget>(FilterList);
        // The list can be emptied completely, yet the stored filter then falls back to "*.*" and
        // not to an empty string.
        while (patterns.count() > 0) {
            patterns.setCurrentRow(0);
            QTest::mouseClick(&Field<QAbstractButton>(RemoveFilter), Qt::LeftButton);
        }
        QCOMPARE(Stored(u"bob"_s).m_strTypeFilter, u"*.*"_s);
    }

    // Virtual directories: the alias proposed when browsing, OK only with
    // path and alias, editing and deleting; the home folder stays.
    void virtualDirectories()
    {
        const CUser bob = Account(u"bob"_s);
        QVERIFY(OpenWith({bob}));
        const QString myFiles = Folder(u"My Files"_s);
        // Starts as true so that the check below fails if the dialog handler never runs.
        bool bOkWithoutAlias = true;
        // Answers the folder chooser that the handler opens with its browse button, inside the
        // dialog queued next.
        CUserPrompts::QueueFileName(myFiles);
        CUserPrompts::QueueDialog([&](QDialog& dialog) {
            bOkWithoutAlias =
                AdminWindowFixture::FindIn<QAbstractButton>(dialog, OkButton)->isEnabled();
            QTest::mouseClick(AdminWindowFixture::FindIn<QAbstractButton>(dialog, BrowseFolder),
                              Qt::LeftButton);
            // A wrong title gives 0, which is QDialog::Rejected; no folder is added then and the
            // size check below fails.
            return dialog.windowTitle() == u"新增虛擬目錄"_s ? int(QDialog::Accepted) : 0;
        });
        QVERIFY(m_Fixture.Window().RunCommand(AccountCommand::AddFolder));
        QVERIFY(!bOkWithoutAlias);
        QList<CDirectory> folders = Stored(u"bob"_s).m_DirectoryArray;
        QCOMPARE(folders.size(), 2);
        QCOMPARE(folders[1].m_strDir, myFiles);
        // The proposed alias is the folder name without its space: "My Files" becomes "MyFiles".
        QCOMPARE(folders[1].m_strAlias, u"MyFiles"_s);
        QVERIFY(!folders[1].m_bIsHomeDir);
        auto& rows = *m_Fixture.Find<QAbstractItemView>(FolderList);
        QCOMPARE(AdminWindowFixture::Rows(rows), QStringList{myFiles + u"|MyFiles|下載/瀏覽"_s});

        CUserPrompts::QueueDialog([](QDialog& dialog) {
            AdminWindowFixture::FindIn<QAbstractButton>(dialog, FolderRights + 1)->click();
            return int(QDialog::Accepted);
        });
        // No row is selected here, so the folder just added must be the current one. The click at
        // offset 1 adds upload to its rights.
        QVERIFY(m_Fixture.Window().RunCommand(AccountCommand::EditFolder));
        QCOMPARE(AdminWindowFixture::Rows(rows),
                 QStringList{myFiles + u"|MyFiles|下載/上傳/瀏覽"_s});
        QVERIFY(m_Fixture.Window().RunCommand(AccountCommand::DeleteFolder));
        QCOMPARE(AdminWindowFixture::Rows(rows), QStringList());
        // Deleting the virtual folder must leave the list exactly as it began, with the home
        // folder alone, in the store and on disk.
        QCOMPARE(Stored(u"bob"_s).m_DirectoryArray, bob.m_DirectoryArray);
        QCOMPARE(OnDisk().value(0).m_DirectoryArray, bob.m_DirectoryArray);
    }

    // A folder that does not exist is not taken for a virtual directory.
    void virtualDirectoryMustExist()
    {
        QVERIFY(OpenWith({Account(u"bob"_s)}));
        const QString missing = m_Fixture.DataPath(u"missing"_s);
        // Empty differs from both "open" and "closed", so a handler that did not run is noticed.
        QString shownAfterRefusal;
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        CUserPrompts::QueueDialog([&](QDialog& dialog) {
            AdminWindowFixture::FindIn<QLineEdit>(dialog, FolderPath)->setText(missing);
            AdminWindowFixture::FindIn<QLineEdit>(dialog, Alias)->setText(u"m"_s);
            // Path and alias are both filled in, so only the missing folder can stop accept(). The
            // visibility is read right after it, before the handler rejects the dialog to end it.
            dialog.accept();
            shownAfterRefusal = dialog.isVisible() ? u"open"_s : u"closed"_s;
            return int(QDialog::Rejected);
        });
        QVERIFY(m_Fixture.Window().RunCommand(AccountCommand::AddFolder));
        QCOMPARE(shownAfterRefusal, u"open"_s);
        QVERIFY(CUserPrompts::AnsweredQuestions().front().contains(missing));
        QCOMPARE(Stored(u"bob"_s).m_DirectoryArray.size(), 1);
    }

    // Accounts added, changed and deleted by an administrator over FTP show
    // on the open page at once.
    void changesOverFtpShown()
    {
        const CUser root = RootAccount();
        QVERIFY(OpenWith({root, Account(u"bob"_s)}));
        // Selecting bob first makes the move to newbie visible: an account added over FTP becomes
        // the selected one.
        Select(u"bob"_s);
        FtpTestClient client;
        QVERIFY(LogInAsAdministrator(client));

        QVERIFY(client.expectAfter(u"SITE ADDUSER newbie secret"_s, 200));
        QCOMPARE(AccountRows(), (QStringList{u"bob"_s, u"newbie"_s, u"root"_s}));
        QCOMPARE(SelectedRow(), u"newbie"_s);

        QVERIFY(client.expectAfter(u"SITE SETATTR newbie ENABLE false"_s, 200));
        QVERIFY(Field<QCheckBox>(Disabled).isChecked());
        QCOMPARE(RowIcon(u"newbie"_s).cacheKey(), AccountIcon(true).cacheKey());

        // A change to another account leaves the selection alone.
        Select(u"bob"_s);
        QVERIFY(client.expectAfter(u"SITE SETATTR newbie ALLOW_UPLOAD true"_s, 200));
        QCOMPARE(SelectedRow(), u"bob"_s);
        // This edit saves from the page after newbie was changed over FTP. The next two checks
        // show that it does not write older data over newbie's upload right or password.
        QTest::keyClicks(&Field<QLineEdit>(FullName), u"B"_s);
        QVERIFY(Stored(u"newbie"_s).m_DirectoryArray.value(0).m_bAllowUpload);
        QVERIFY(Stored(u"newbie"_s).CheckPassword(u"secret"_s));

        QVERIFY(client.expectAfter(u"SITE DELUSER newbie"_s, 200));
        QCOMPARE(AccountRows(), (QStringList{u"bob"_s, u"root"_s}));
        QCOMPARE(NamesOnDisk(), (QStringList{u"bob"_s, u"root"_s}));
    }

    // An account deleted over FTP while the rename dialog is open moves the
    // others in the working copy; the rename still reaches the right one.
    void changeWhileDialogOpen()
    {
        const CUser root = RootAccount();
        QVERIFY(OpenWith({Account(u"alice"_s), Account(u"bob"_s), Account(u"carol"_s), root}));
        FtpTestClient client;
        QVERIFY(LogInAsAdministrator(client));
        Select(u"carol"_s);
        bool bDeleted = false;
        CUserPrompts::QueueDialog([&](QDialog& dialog) {
            // The outcome is kept in a variable because QVERIFY returns without a value and so
            // cannot be used in a handler that returns int.
            bDeleted = client.expectAfter(u"SITE DELUSER alice"_s, 200);
            auto* pField = AdminWindowFixture::FindIn<QLineEdit>(dialog, SingleField);
            pField->setText(u"carla"_s);
            return int(QDialog::Accepted);
        });
        QVERIFY(m_Fixture.Window().RunCommand(AccountCommand::RenameAccount));
        QVERIFY(bDeleted);
        // Without alice, carol moves from position 2 to 1 and root from 3 to 2. A rename that used
        // the old position would hit root, so root must still be listed under its own name.
        const QStringList names = {u"bob"_s, u"carla"_s, u"root"_s};
        QCOMPARE(AccountRows(), names);
        QCOMPARE(NamesOnDisk(), names);
        QVERIFY(Stored(u"root"_s).m_bIsAdministrator);
    }

    void contextMenus()
    {
        QVERIFY(OpenWith({Account(u"bob"_s)}));
        // Finds a menu by its object name among the children of the page and returns the texts in
        // menu order, so renaming a menu object or moving an entry affects this test.
        const auto texts = [this](const QString& name) {
            QStringList actions;
            for (const QAction* pAction : Page().findChild<QMenu*>(name)->actions())
                actions << pAction->text();
            return actions;
        };
        QCOMPARE(texts(u"accountMenu"_s), (QStringList{u"新增帳號..."_s, u"修改帳號名稱..."_s,
                                                       u"複製帳號..."_s, u"刪除帳號"_s}));
        QCOMPARE(texts(u"folderMenu"_s),
                 (QStringList{u"新增虛擬目錄..."_s, u"設定虛擬目錄..."_s, u"刪除虛擬目錄"_s}));
    }
};

// Supplies main() with the application object that the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAccountPage)
#include "tst_accountpage.moc"
