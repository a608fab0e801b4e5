// The pages that edit the accounts, the settings and the IP filter, and the
// wizards that fill them.

#include "admin/ApplicationDlg.h"
#include "admin/PageTable.h"
#include "admin/SecurityPage.h"

QWidget* CApplicationDlg::CreateEditingPage(int nType)
{
    switch (nType) {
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
}
