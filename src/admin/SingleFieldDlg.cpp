#include "admin/SingleFieldDlg.h"

#include "admin/AccountControlIds.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CSingleFieldDlg::CSingleFieldDlg(const QString& title, const QString& label, const QString& text,
                                 QWidget* parent)
    : QDialog(parent), m_pField(new QLineEdit(text, this))
{
    setWindowTitle(title);
    m_pField->setProperty("controlId", AccountControl::SingleField);
    m_pField->setObjectName(u"field"_s);
    m_pField->setMinimumWidth(260);
    m_pField->selectAll();
    auto* pLabel = new QLabel(label, this);
    pLabel->setBuddy(m_pField);

    auto* pButtons = new QDialogButtonBox(this);
    QPushButton* pOk = pButtons->addButton(u"確定(&O)"_s, QDialogButtonBox::AcceptRole);
    QPushButton* pCancel = pButtons->addButton(u"取消(&C)"_s, QDialogButtonBox::RejectRole);
    pOk->setObjectName(u"okButton"_s);
    pOk->setProperty("controlId", AccountControl::OkButton);
    pOk->setDefault(true);
    pCancel->setObjectName(u"cancelButton"_s);
    pCancel->setProperty("controlId", AccountControl::CancelButton);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pLabel);
    pLayout->addWidget(m_pField);
    pLayout->addWidget(pButtons);
}

QString CSingleFieldDlg::Text() const
{
    return m_pField->text();
}
