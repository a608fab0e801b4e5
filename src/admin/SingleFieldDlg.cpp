/*
 * Lays out a labelled text field above the two buttons and hands back what the field holds.
 */
#include "admin/SingleFieldDlg.h"

#include "admin/AccountControlIds.h"
#include "admin/NamedControl.h"
#include "admin/OkCancelButtons.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CSingleFieldDlg::CSingleFieldDlg(const QString& title, const QString& label, const QString& text,
                                 QWidget* parent)
    : QDialog(parent),
      m_pField(NamedControl(new QLineEdit(text, this), u"field"_s, AccountControl::SingleField))
{
    setWindowTitle(title);
    m_pField->setMinimumWidth(260);
    // With the proposed text selected, the first key typed replaces it.
    m_pField->selectAll();
    auto* pLabel = new QLabel(label, this);
    pLabel->setBuddy(m_pField);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pLabel);
    pLayout->addWidget(m_pField);
    AddOkCancelButtons(*this, *pLayout, u"確定(&O)"_s, u"取消(&C)"_s);
}

// Returns the field as typed, untrimmed and whatever button closed the dialog, so callers check
// the dialog's result first.
QString CSingleFieldDlg::Text() const
{
    return m_pField->text();
}
