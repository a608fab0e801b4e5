// The pages that edit the accounts, the settings and the IP filter, and the
// wizards that fill them.

#include "admin/ApplicationDlg.h"
#include "admin/PageTable.h"

QWidget* CApplicationDlg::CreateEditingPage(int nType)
{
    switch (nType) {
    default:
        return nullptr;
    }
}

void CApplicationDlg::AddEditingHandlers()
{
}
