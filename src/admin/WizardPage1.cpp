/*
 * Asks for the account's name and decides which page comes next. Ticking the anonymous box fills
 * in and locks the name field, so Name() serves both kinds of account. The name must pass
 * NameProblem before the wizard moves on.
 */
#include "admin/WizardPage1.h"

#include "admin/AccountRules.h"
#include "admin/NamedControl.h"
#include "admin/WizardPageIds.h"
#include "admin/WizardPageLayout.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int NameId = 1019;
constexpr int AnonymousId = 1094;
} // namespace

CWizardPage1::CWizardPage1(QWidget* parent)
    : QWizardPage(parent), m_pName(NamedControl(new QLineEdit(this), u"nameField"_s, NameId)),
      m_pAnonymous(NamedControl(new QCheckBox(u"建立匿名存取帳號"_s, this), u"anonymousCheck"_s,
                                AnonymousId))
{
    SetHeaderTitle(*this, u"帳號名稱"_s);
    // clicked fires on user action, not on setChecked(), so code that ticks the box does not run
    // the handler.
    connect(m_pAnonymous, &QCheckBox::clicked, this, &CWizardPage1::AnonymousClicked);

    auto* pLayout = new QVBoxLayout(this);
    AddWizardText(*pLayout, u"歡迎使用新增帳號精靈，以下步驟將協助您完成帳號的建立與基本資料設定，"
                            u"擁有帳號的使用者才能進行登入連線。\n\n"
                            u"您也可以建立一組匿名存取帳號，開放給所有訪客使用。"_s);
    auto* pForm = new QFormLayout;
    pForm->addRow(u"帳號名稱："_s, m_pName);
    pLayout->addLayout(pForm);
    pLayout->addWidget(m_pAnonymous);
    pLayout->addStretch(1);
}

QString CWizardPage1::Name() const
{
    return m_pName->text();
}

bool CWizardPage1::IsAnonymous() const
{
    return m_pAnonymous->isChecked();
}

void CWizardPage1::AnonymousClicked()
{
    if (m_pAnonymous->isChecked())
        m_pName->setText(u"anonymous"_s);
    // Unticking unlocks the field but leaves "anonymous" in it for editing.
    m_pName->setEnabled(!m_pAnonymous->isChecked());
}

bool CWizardPage1::validatePage()
{
    const QString problem = NameProblem(Name());
    return problem.isEmpty() || RefusePage(*m_pName, problem);
}

int CWizardPage1::nextId() const
{
    // An anonymous account goes from page 0 straight to page 2, skipping the password.
    return IsAnonymous() ? AccountWizardPage::Home : AccountWizardPage::Password;
}
