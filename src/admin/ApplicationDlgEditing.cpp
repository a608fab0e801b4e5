// The pages that edit the accounts, the settings and the IP filter, and the
// wizards that fill them.

#include "admin/AccountControlIds.h"
#include "admin/ApplicationDlg.h"
#include "admin/CommandIds.h"
#include "admin/ConfigurationPage.h"
#include "admin/ConfigurationPage3.h"
#include "admin/PageTable.h"
#include "admin/SecurityPage.h"
#include "admin/SetupWizardSheet.h"
#include "admin/UserAccountPage.h"
#include "admin/UserPrompts.h"
#include "server/FTPServer.h"
#include "server/ServerHost.h"

// Builds the page, keeps a typed pointer to it for the handlers and returns it. No parent is
// passed, so the caller has to give the page an owner. The handlers below use the pointers
// unchecked, so the pages must exist before a command runs.
QWidget* CApplicationDlg::CreateEditingPage(int nType)
{
    switch (nType) {
    case PageType::Accounts:
        m_pAccountPage = new CUserAccountPage(m_Server.GetUserManager(), m_Settings);
        // Goes through RunCommand instead of calling the page back directly, so that the accounts
        // page is also shown when the wizard succeeds.
        connect(m_pAccountPage, &CUserAccountPage::AccountWizardWanted, this,
                [this] { RunCommand(Command::AccountWizard); });
        return m_pAccountPage;
    case PageType::Configuration:
        m_pConfigurationPage =
            new CConfigurationPage(m_Settings, m_Host.LogFile(), new CConfigurationPage3(m_Server));
        connect(m_pConfigurationPage, &CConfigurationPage::CommandRequested, this,
                &CApplicationDlg::RunCommand);
        return m_pConfigurationPage;
    case PageType::Security:
        return m_pSecurityPage = new CSecurityPage(m_Server, m_Settings);
    default:
        return nullptr;
    }
}

void CApplicationDlg::AddEditingHandlers()
{
    using namespace AccountCommand;
    // One loop serves all these commands. Each lambda copies its member function pointer, since
    // the array is gone once this method returns.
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
        // Both numbers run the same steps. When RunAccountWizard returns false, the visible page
        // stays as it is.
        m_Handlers.insert(nCommandId, [this] {
            if (m_pAccountPage->RunAccountWizard())
                ShowPage(PageType::Accounts);
        });
    }
    m_Handlers.insert(SecurityCommand::AddAddress, [this] { m_pSecurityPage->AddEntry(); });
    m_Handlers.insert(SecurityCommand::EditAddress, [this] { m_pSecurityPage->EditSelected(); });
    m_Handlers.insert(SecurityCommand::DeleteAddress,
                      [this] { m_pSecurityPage->DeleteSelected(); });
    // The sheet lives on the stack, so its choice has to be read before this handler returns. A
    // cancelled sheet changes nothing here.
    m_Handlers.insert(Command::SetupWizard, [this] {
        CSetupWizardSheet wizard(this);
        if (CUserPrompts::RunDialog(wizard) != QDialog::Accepted)
            return;
        // The configuration page takes the choice before the account wizard opens, so cancelling
        // that second wizard does not lose the first one's result.
        m_pConfigurationPage->TakeSetupChoice(wizard.Choice());
        if (wizard.Choice().bRunAccountWizard)
            RunCommand(Command::AccountWizard);
    });
}
