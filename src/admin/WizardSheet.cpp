/*
 * Builds the account wizard from five pages and turns what four of them hold into a name, a
 * password and a home CDirectory. The sheet keeps pointers to those four pages and stores no
 * answers itself: each getter asks the pages at the moment of the call.
 */
#include "admin/WizardSheet.h"

#include "accounts/Directory.h"
#include "admin/AdminIcons.h"
#include "admin/WizardFinish.h"
#include "admin/WizardPage1.h"
#include "admin/WizardPage2.h"
#include "admin/WizardPage3.h"
#include "admin/WizardPage4.h"
#include "admin/WizardLook.h"
#include "admin/WizardPageIds.h"

using namespace Qt::StringLiterals;

CWizardSheet::CWizardSheet(const QString& initialHome, QWidget* parent)
    : QWizard(parent), m_pNamePage(new CWizardPage1), m_pPasswordPage(new CWizardPage2),
      m_pHomePage(new CWizardPage3(initialHome)), m_pRightsPage(new CWizardPage4)
{
    setObjectName(u"accountWizard"_s);
    setWindowTitle(u"新增帳號精靈"_s);
    setWindowIcon(AccountWizardIcon());
    SetWizardLook(*this);
    // setPage hands a page to the wizard, which deletes it with itself, so the members only borrow
    // the pages.
    setPage(AccountWizardPage::Name, m_pNamePage);
    setPage(AccountWizardPage::Password, m_pPasswordPage);
    setPage(AccountWizardPage::Home, m_pHomePage);
    setPage(AccountWizardPage::Rights, m_pRightsPage);
    setPage(AccountWizardPage::Finish, new CWizardFinish);
}

QString CWizardSheet::Name() const
{
    return m_pNamePage->Name();
}

QString CWizardSheet::Password() const
{
    // The name page decides: whatever the password page holds is ignored for the anonymous
    // account.
    return m_pNamePage->IsAnonymous() ? QString() : m_pPasswordPage->Password();
}

CDirectory CWizardSheet::HomeFolder() const
{
    CDirectory home;
    home.m_strDir = m_pHomePage->Folder();
    home.m_bIsHomeDir = true;
    m_pRightsPage->CopyTo(home);
    return home;
}
