// The pages that edit the accounts, the settings and the IP filter, and the
// wizards that fill them.

#include "admin/AccountControlIds.h"
#include "admin/ApplicationDlg.h"
#include "admin/CommandIds.h"
#include "admin/PageTable.h"
#include "admin/UserAccountPage.h"
#include "server/FTPServer.h"

QWidget* CApplicationDlg::CreateEditingPage(int nType)
{
    switch (nType) {
    case PageType::Accounts:
        m_pAccountPage = new CUserAccountPage(m_Server.GetUserManager(), m_Settings);
        connect(m_pAccountPage, &CUserAccountPage::AccountWizardWanted, this,
                [this] { RunCommand(Command::AccountWizard); });
        return m_pAccountPage;
    default:
        return nullptr;
    }
}

void CApplicationDlg::AddEditingHandlers()
{
    using namespace AccountCommand;
    const std::pair<int, void (CUserAccountPage::*)()> accountCommands[] = {
        {AddAccount, &CUserAccountPage::AddAccount},
        {RenameAccount, &CUserAccountPage::RenameAccount},
        {CopyAccount, &CUserAccountPage::CopyAccount},
        {DeleteAccount, &CUserAccountPage::DeleteAccount},
        {AddFolder, &CUserAccountPage::AddFolder},
        {EditFolder, &CUserAccountPage::EditFolder},
        {DeleteFolder, &CUserAccountPage::DeleteFolder}};
    for (const auto& [nCommandId, pCommand] : accountCommands)
        m_Handlers.insert(nCommandId, [this, pCommand] { (m_pAccountPage->*pCommand)(); });
    // The wizard's account is shown where it can be edited further.
    for (int nCommandId : {Command::AccountWizard, RunWizard}) {
        m_Handlers.insert(nCommandId, [this] {
            if (m_pAccountPage->RunAccountWizard())
                ShowPage(PageType::Accounts);
        });
    }
}
