#pragma once

#include <QWizard>

class CDirectory;
class CWizardPage1;
class CWizardPage2;
class CWizardPage3;
class CWizardPage4;

// The account wizard: a name (or the anonymous account), a password typed
// twice, a home folder and its rights. It only collects them; the account
// page makes the account when the wizard ends with Finish.
class CWizardSheet : public QWizard
{
    Q_OBJECT

public:
    // `initialHome`: the home folder proposed on its page.
    explicit CWizardSheet(const QString& initialHome, QWidget* parent = nullptr);

    QString Name() const;
    // Empty for the anonymous account.
    QString Password() const;
    // The home folder with its path and rights.
    CDirectory HomeFolder() const;

private:
    CWizardPage1* m_pNamePage;
    CWizardPage2* m_pPasswordPage;
    CWizardPage3* m_pHomePage;
    CWizardPage4* m_pRightsPage;
};
