// The account page's commands: accounts, their virtual directories and the
// account wizard.
//
// While a dialog is open, changes made over FTP still arrive and may move
// accounts and folders in the working copy: after a dialog the account is
// looked up again by its name, and the folder by what it held.

#include "admin/AccountPage2.h"
#include "admin/AccountRules.h"
#include "admin/AddUserDlg.h"
#include "admin/DirectoryDlg.h"
#include "admin/UserAccountPage.h"
#include "admin/UserPrompts.h"
#include "admin/WizardSheet.h"
#include "foundation/AppSettings.h"

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kSettings = u"Settings";
} // namespace

// A name is refused as taken when FindAccount returns an index other than that of `ownName`.
// Renaming "Bob" to "BOB" finds Bob's own index, so a change of letter case alone passes. The
// lookups run after the dialog has closed, so they see accounts that arrived meanwhile.
std::optional<QString> CUserAccountPage::AskName(const QString& title, const QString& proposal,
                                                 const QString& ownName)
{
    CAddUserDlg dialog(title, proposal, this);
    if (CUserPrompts::RunDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QString name = dialog.Text();
    QString problem = NameProblem(name);
    const int nHolder = FindAccount(name);
    const bool bOwnName = !ownName.isEmpty() && nHolder == FindAccount(ownName);
    if (problem.isEmpty() && nHolder >= 0 && !bOwnName)
        problem = u"抱歉，帳號已存在！"_s;
    if (!problem.isEmpty()) {
        CUserPrompts::ShowWarning(this, AccountCaption(), problem);
        return std::nullopt;
    }
    return name;
}

QString CUserAccountPage::SelectedName() const
{
    // SelectedAccount() is negative when nothing is selected and must not index the list.
    const int nAccount = SelectedAccount();
    return nAccount >= 0 ? m_Accounts[nAccount].m_strName : QString();
}

CUser CUserAccountPage::NewAccount(const QString& name) const
{
    // The new account starts with one folder, its home, so that there is a place to log in to.
    // Listing is the one right granted here; the others keep CDirectory's defaults.
    CDirectory home;
    home.m_strDir = StoredFolderPath(m_Settings.GetString(kSettings, u"DefaultHome"));
    home.m_bIsHomeDir = true;
    home.m_bAllowList = true;
    CUser user;
    user.m_strName = name;
    user.m_DirectoryArray.append(home);
    return user;
}

void CUserAccountPage::AddAccount()
{
    if (const std::optional<QString> name = AskName(u"新增帳號"_s, {})) {
        AppendAccount(NewAccount(*name));
        Store();
    }
}

void CUserAccountPage::CopyAccount()
{
    const int nAccount = SelectedAccount();
    if (nAccount < 0)
        return;
    // A value taken before the dialog opens, so the source may change or vanish meanwhile without
    // affecting the copy. Apart from the name, everything in it carries over.
    CUser copy = m_Accounts[nAccount];
    if (const std::optional<QString> name =
            AskName(u"複製帳號"_s, u"複製 - %1"_s.arg(copy.m_strName))) {
        copy.m_strName = *name;
        AppendAccount(copy);
        Store();
    }
}

void CUserAccountPage::RenameAccount()
{
    const QString oldName = SelectedName();
    if (oldName.isEmpty())
        return;
    const std::optional<QString> name = AskName(u"修改帳號"_s, oldName, oldName);
    // Looked up after the dialog, because an index from before it could now mean another account;
    // -1 means the account is gone and the rename is dropped.
    const int nAccount = FindAccount(oldName);
    if (!name || nAccount < 0)
        return;
    m_Accounts[nAccount].m_strName = *name;
    RefreshRow(nAccount);
    // RefreshRow may have moved the row to keep the sort order, so the row is asked for again.
    SelectRow(RowOfAccount(nAccount));
    Store();
}

void CUserAccountPage::DeleteAccount()
{
    const QString name = SelectedName();
    if (name.isEmpty() ||
        !CUserPrompts::AskYesNo(this, AccountCaption(), u"確定要刪除 '%1'?"_s.arg(name)))
        return;
    // The question box lets changes in as well, so the index is fetched after the answer.
    const int nAccount = FindAccount(name);
    if (nAccount < 0)
        return;
    RemoveAccount(nAccount);
    Store();
}

// Indexes m_Accounts unchecked, so callers must make sure an account is selected. The save happens
// here, which is why the folder commands don't call Store() themselves.
void CUserAccountPage::ShowFolders(int nSelectFolder)
{
    m_pFolders->Show(&m_Accounts[SelectedAccount()]);
    m_pFolders->SelectFolder(nSelectFolder);
    SaveSelectedAccount();
}

void CUserAccountPage::AddFolder()
{
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    CDirectory initial;
    initial.m_bAllowDownload = true;
    initial.m_bAllowList = true;
    CDirectoryDlg dialog(u"新增虛擬目錄"_s, initial, this);
    // If the selection moved to another account meanwhile, the result is dropped; otherwise the
    // folder would land in the wrong account.
    if (CUserPrompts::RunDialog(dialog) != QDialog::Accepted || SelectedName() != name)
        return;
    // Bound after the dialog: a reference held across it could dangle once m_Accounts changes.
    QList<CDirectory>& folders = m_Accounts[SelectedAccount()].m_DirectoryArray;
    folders.append(dialog.Folder());
    ShowFolders(int(folders.size() - 1));
}

void CUserAccountPage::EditFolder()
{
    const QString name = SelectedName();
    const int nFolder = m_pFolders->SelectedFolder();
    if (name.isEmpty() || nFolder < 0)
        return;
    // Copied by value, since it serves after the dialog as the key to find the folder again,
    // whatever its index is by then. If the folder was changed or removed meanwhile, indexOf gives
    // -1 and the edit is dropped.
    const CDirectory edited = m_Accounts[SelectedAccount()].m_DirectoryArray[nFolder];
    CDirectoryDlg dialog(u"設定虛擬目錄"_s, edited, this);
    if (CUserPrompts::RunDialog(dialog) != QDialog::Accepted || SelectedName() != name)
        return;
    QList<CDirectory>& folders = m_Accounts[SelectedAccount()].m_DirectoryArray;
    const qsizetype nNow = folders.indexOf(edited);
    if (nNow < 0)
        return;
    folders[nNow] = dialog.Folder();
    ShowFolders(int(nNow));
}

void CUserAccountPage::DeleteFolder()
{
    // No dialog runs here, so the indexes stay valid and nothing is looked up twice.
    const int nAccount = SelectedAccount();
    const int nFolder = m_pFolders->SelectedFolder();
    if (nAccount < 0 || nFolder < 0)
        return;
    m_Accounts[nAccount].m_DirectoryArray.removeAt(nFolder);
    ShowFolders(-1);
}

// An account of the wizard's name, in any letter case, is taken over: it
// keeps its folders, but the wizard's folder becomes its only home.
bool CUserAccountPage::RunAccountWizard()
{
    CWizardSheet wizard(m_Settings.GetString(kSettings, u"DefaultHome", QString()), this);
    if (CUserPrompts::RunDialog(wizard) != QDialog::Accepted)
        return false;
    int nAccount = FindAccount(wizard.Name());
    if (nAccount < 0) {
        // The row goes in while the name is still blank; RefreshRow below gives it its name and
        // place.
        m_Accounts.append(CUser());
        nAccount = int(m_Accounts.size() - 1);
        InsertRow(nAccount);
    }
    // Taken after the append, which may reallocate the list and invalidate earlier references.
    CUser& user = m_Accounts[nAccount];
    // Clears the old home marks before the wizard's folder is appended, so that one home remains.
    for (CDirectory& folder : user.m_DirectoryArray)
        folder.m_bIsHomeDir = false;
    user.m_bAccountDisabled = false;
    // An account taken over also gets the letter case typed in the wizard: "bob" replaces "Bob".
    user.m_strName = wizard.Name();
    user.SetPassword(wizard.Password());
    user.m_DirectoryArray.append(wizard.HomeFolder());
    RefreshRow(nAccount);
    SelectRow(RowOfAccount(nAccount));
    ShowSelectedAccount();
    Store();
    return true;
}
