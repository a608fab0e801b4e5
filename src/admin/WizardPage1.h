#pragma once

#include <QWizardPage>

class QCheckBox;
class QLineEdit;

// The account wizard's name page: the account's name, or "anonymous" for
// an account open to every visitor, which needs no password page.
class CWizardPage1 : public QWizardPage
{
    Q_OBJECT

public:
    explicit CWizardPage1(QWidget* parent = nullptr);

    QString Name() const;
    bool IsAnonymous() const;

    bool validatePage() override;
    int nextId() const override;

private:
    void AnonymousClicked();

    QLineEdit* m_pName;
    QCheckBox* m_pAnonymous;
};
