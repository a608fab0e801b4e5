// The pages that edit the accounts, the settings and the IP filter, and the
// wizards that fill them.

#include "admin/ApplicationDlg.h"
#include "admin/CommandIds.h"
#include "admin/ConfigurationPage.h"
#include "admin/PagePlaceholder.h"
#include "admin/PageTable.h"
#include "admin/SetupWizardSheet.h"
#include "admin/UserPrompts.h"
#include "server/ServerHost.h"

using namespace Qt::StringLiterals;

QWidget* CApplicationDlg::CreateEditingPage(int nType)
{
    switch (nType) {
    case PageType::Configuration:
        m_pConfigurationPage = new CConfigurationPage(
            m_Settings, m_Host.LogFile(),
            new CPagePlaceholder(u"事件程序"_s, FindPage(nType)->background));
        connect(m_pConfigurationPage, &CConfigurationPage::CommandRequested, this,
                &CApplicationDlg::RunCommand);
        return m_pConfigurationPage;
    default:
        return nullptr;
    }
}

void CApplicationDlg::AddEditingHandlers()
{
    m_Handlers.insert(Command::SetupWizard, [this] {
        CSetupWizardSheet wizard(this);
        if (CUserPrompts::RunDialog(wizard) != QDialog::Accepted)
            return;
        m_pConfigurationPage->TakeSetupChoice(wizard.Choice());
        if (wizard.Choice().bRunAccountWizard)
            RunCommand(Command::AccountWizard);
    });
}
