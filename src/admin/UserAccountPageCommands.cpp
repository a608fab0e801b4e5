// The account page's commands: accounts, their virtual directories and the
// account wizard.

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

std::optional<QString> CUserAccountPage::AskName(const QString& title, const QString& proposal,
                                                 int nOwnAccount)
{
    CAddUserDlg dialog(title, proposal, this);
    if (CUserPrompts::RunDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QString name = dialog.Text();
    QString problem = NameProblem(name);
    const int nHolder = FindAccount(name);
    if (problem.isEmpty() && nHolder >= 0 && nHolder != nOwnAccount)
        problem = u"抱歉，帳號已存在！"_s;
    if (!problem.isEmpty()) {
        CUserPrompts::ShowWarning(this, AccountCaption(), problem);
        return std::nullopt;
    }
    return name;
}

CUser CUserAccountPage::NewAccount(const QString& name) const
{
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
    if (const std::optional<QString> name = AskName(u"新增帳號"_s, {}, -1)) {
        AppendAccount(NewAccount(*name));
        Store();
    }
}

void CUserAccountPage::CopyAccount()
{
    const int nAccount = SelectedAccount();
    if (nAccount < 0)
        return;
    CUser copy = m_Accounts[nAccount];
    if (const std::optional<QString> name =
            AskName(u"複製帳號"_s, u"複製 - %1"_s.arg(copy.m_strName), -1)) {
        copy.m_strName = *name;
        AppendAccount(copy);
        Store();
    }
}

void CUserAccountPage::RenameAccount()
{
    const int nAccount = SelectedAccount();
    if (nAccount < 0)
        return;
    if (const std::optional<QString> name =
            AskName(u"修改帳號"_s, m_Accounts[nAccount].m_strName, nAccount)) {
        m_Accounts[nAccount].m_strName = *name;
        RefreshRow(nAccount);
        SelectRow(RowOfAccount(nAccount));
        Store();
    }
}

void CUserAccountPage::DeleteAccount()
{
    const int nAccount = SelectedAccount();
    if (nAccount < 0 ||
        !CUserPrompts::AskYesNo(this, AccountCaption(),
                                u"確定要刪除 '%1'?"_s.arg(m_Accounts[nAccount].m_strName)))
        return;
    RemoveAccount(nAccount);
    Store();
}

void CUserAccountPage::ShowFolders(int nSelectFolder)
{
    m_pFolders->Show(&m_Accounts[SelectedAccount()]);
    m_pFolders->SelectFolder(nSelectFolder);
    SaveSelectedAccount();
}

void CUserAccountPage::AddFolder()
{
    const int nAccount = SelectedAccount();
    if (nAccount < 0)
        return;
    CDirectory initial;
    initial.m_bAllowDownload = true;
    initial.m_bAllowList = true;
    CDirectoryDlg dialog(u"新增虛擬目錄"_s, initial, this);
    if (CUserPrompts::RunDialog(dialog) != QDialog::Accepted)
        return;
    QList<CDirectory>& folders = m_Accounts[nAccount].m_DirectoryArray;
    folders.append(dialog.Folder());
    ShowFolders(int(folders.size() - 1));
}

void CUserAccountPage::EditFolder()
{
    const int nAccount = SelectedAccount();
    const int nFolder = m_pFolders->SelectedFolder();
    if (nAccount < 0 || nFolder < 0)
        return;
    CDirectoryDlg dialog(u"設定虛擬目錄"_s, m_Accounts[nAccount].m_DirectoryArray[nFolder], this);
    if (CUserPrompts::RunDialog(dialog) != QDialog::Accepted)
        return;
    m_Accounts[nAccount].m_DirectoryArray[nFolder] = dialog.Folder();
    ShowFolders(nFolder);
}

void CUserAccountPage::DeleteFolder()
{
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
        m_Accounts.append(CUser());
        nAccount = int(m_Accounts.size() - 1);
        InsertRow(nAccount);
    }
    CUser& user = m_Accounts[nAccount];
    for (CDirectory& folder : user.m_DirectoryArray)
        folder.m_bIsHomeDir = false;
    user.m_bAccountDisabled = false;
    user.m_strName = wizard.Name();
    user.SetPassword(wizard.Password());
    user.m_DirectoryArray.append(wizard.HomeFolder());
    RefreshRow(nAccount);
    SelectRow(RowOfAccount(nAccount));
    ShowSelectedAccount();
    Store();
    return true;
}
