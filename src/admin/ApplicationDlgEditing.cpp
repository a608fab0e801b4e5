// The pages that edit the accounts, the settings and the IP filter, and the
// wizards that fill them.

#include "admin/ApplicationDlg.h"
#include "admin/CommandIds.h"
#include "admin/ConfigurationPage.h"
#include "admin/ConfigurationPage3.h"
#include "admin/PageTable.h"
#include "admin/SecurityPage.h"
#include "admin/SetupWizardSheet.h"
#include "admin/UserPrompts.h"
#include "server/ServerHost.h"

QWidget* CApplicationDlg::CreateEditingPage(int nType)
{
    switch (nType) {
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
    m_Handlers.insert(SecurityCommand::AddAddress, [this] { m_pSecurityPage->AddEntry(); });
    m_Handlers.insert(SecurityCommand::EditAddress, [this] { m_pSecurityPage->EditSelected(); });
    m_Handlers.insert(SecurityCommand::DeleteAddress,
                      [this] { m_pSecurityPage->DeleteSelected(); });
    m_Handlers.insert(Command::SetupWizard, [this] {
        CSetupWizardSheet wizard(this);
        if (CUserPrompts::RunDialog(wizard) != QDialog::Accepted)
            return;
        m_pConfigurationPage->TakeSetupChoice(wizard.Choice());
        if (wizard.Choice().bRunAccountWizard)
            RunCommand(Command::AccountWizard);
    });
}
