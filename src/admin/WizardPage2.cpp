/*
 * Takes a new password in two masked boxes and lets the wizard go on when they match. Password()
 * reads the first box alone, so its value is confirmed only once validatePage() has passed.
 */
#include "admin/WizardPage2.h"

#include "admin/NamedControl.h"
#include "admin/WizardPageLayout.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int PasswordId = 1013;
constexpr int ConfirmationId = 1021;

QLineEdit* NewPasswordBox(QWidget* pParent, const QString& name, int nControlId)
{
    auto* pBox = NamedControl(new QLineEdit(pParent), name, nControlId);
    pBox->setEchoMode(QLineEdit::Password);
    return pBox;
}
} // namespace

CWizardPage2::CWizardPage2(QWidget* parent)
    : QWizardPage(parent), m_pPassword(NewPasswordBox(this, u"passwordField"_s, PasswordId)),
      m_pConfirmation(NewPasswordBox(this, u"confirmationField"_s, ConfirmationId))
{
    SetHeaderTitle(*this, u"使用者密碼"_s);
    auto* pLayout = new QVBoxLayout(this);
    AddWizardText(*pLayout,
                  u"請為這個帳號建立一組密碼，並且重複輸入一次，以確保密碼沒有輸入錯誤。\n\n"
                  u"您也可以選擇不設定密碼，將以下欄位保持空白，"
                  u"使用者可以用任意的密碼進行登入。"_s);
    auto* pForm = new QFormLayout;
    pForm->addRow(u"密碼："_s, m_pPassword);
    pForm->addRow(u"確認密碼："_s, m_pConfirmation);
    pLayout->addLayout(pForm);
    pLayout->addStretch(1);
}

QString CWizardPage2::Password() const
{
    return m_pPassword->text();
}

bool CWizardPage2::validatePage()
{
    // The comparison is exact, including letter case and spaces. Two empty boxes are equal and
    // pass. On a mismatch RefusePage shows the message, focuses the first box and returns false,
    // which keeps the wizard here.
    return m_pPassword->text() == m_pConfirmation->text() ||
           RefusePage(*m_pPassword, u"密碼不符！\n請確認兩次密碼輸入的值相同。"_s);
}
