#pragma once

#include <QWizardPage>

class QLineEdit;

// The account wizard's password page: the password typed twice. Two empty
// boxes are taken: the account then opens with any password.
class CWizardPage2 : public QWizardPage
{
    Q_OBJECT

public:
    explicit CWizardPage2(QWidget* parent = nullptr);

    QString Password() const;

    bool validatePage() override;

private:
    QLineEdit* m_pPassword;
    QLineEdit* m_pConfirmation;
};
