/*
 * Moves the full name and the notes between an account and two edit fields. Show overwrites both
 * fields and CopyTo overwrites both of the account's values, so a field left empty erases what the
 * account held.
 */
#include "admin/AccountPage4.h"

#include "accounts/User.h"
#include "admin/AccountControlIds.h"
#include "admin/NamedControl.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CAccountPage4::CAccountPage4(QWidget* parent)
    : QWidget(parent),
      m_pFullName(NamedControl(new QLineEdit(this), u"fullNameField"_s, AccountControl::FullName)),
      m_pNotes(NamedControl(new QPlainTextEdit(this), u"notesField"_s, AccountControl::Notes))
{
    // Tab moves on to the next field instead of typing a tab into the notes.
    m_pNotes->setTabChangesFocus(true);
    connect(m_pFullName, &QLineEdit::textEdited, this, &CAccountPage4::Edited);
    // textChanged also fires for setPlainText, while the name's textEdited stays silent for
    // setText; that is why filling the notes emits Edited.
    connect(m_pNotes, &QPlainTextEdit::textChanged, this, &CAccountPage4::Edited);

    auto* pGroup = new QGroupBox(u"使用者資料"_s, this);
    auto* pForm = new QFormLayout(pGroup);
    pForm->addRow(u"全名："_s, m_pFullName);
    pForm->addRow(u"備註："_s, m_pNotes);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pGroup);
}

void CAccountPage4::Show(const CUser* pUser)
{
    m_pFullName->setText(pUser ? pUser->m_strFullName : QString());
    m_pNotes->setPlainText(pUser ? pUser->m_strNotes : QString());
}

void CAccountPage4::CopyTo(CUser& user) const
{
    user.m_strFullName = m_pFullName->text();
    user.m_strNotes = m_pNotes->toPlainText();
}
