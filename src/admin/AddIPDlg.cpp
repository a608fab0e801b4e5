/*
 * Edits one address or address range as rows of four boxes. The constructor splits the given texts
 * into the boxes, and StartAddress and EndAddress join them again when the caller asks. The range
 * check box decides whether there is an end: turning it on copies the start into the end row, and
 * while it is off EndAddress is empty whatever the end boxes hold.
 */
#include "admin/AddIPDlg.h"

#include "admin/IPPartEdit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

CAddIPDlg::CAddIPDlg(Purpose purpose, const QString& start, const QString& end, QWidget* parent)
    : QDialog(parent), m_StartParts(NewAddressParts(u"startPart"_s)),
      m_EndParts(NewAddressParts(u"endPart"_s)), m_pEndLabel(new QLabel(u"IP 區段終點："_s)),
      m_pEndRow(NewAddressRow(m_EndParts)), m_pRange(new QCheckBox(u"設定區段 IP "_s))
{
    setObjectName(u"addIpDialog"_s);
    setWindowTitle(purpose == Purpose::Add ? u"新增 IP 位址"_s : u"編輯 IP 位址"_s);
    m_pRange->setObjectName(u"rangeCheck"_s);

    auto* pButtons = new QDialogButtonBox;
    QPushButton* pOk = pButtons->addButton(u"確定(&O)"_s, QDialogButtonBox::AcceptRole);
    pOk->setObjectName(u"okButton"_s);
    pOk->setDefault(true);
    pButtons->addButton(u"取消(&C)"_s, QDialogButtonBox::RejectRole)
        ->setObjectName(u"cancelButton"_s);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* pLayout = new QGridLayout(this);
    // Ties the dialog to its layout's size hint, so it follows when the end row appears or
    // disappears.
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
    pLayout->addWidget(new QLabel(u"IP 位址："_s), 0, 0);
    pLayout->addWidget(NewAddressRow(m_StartParts), 0, 1);
    pLayout->addWidget(m_pEndLabel, 1, 0);
    pLayout->addWidget(m_pEndRow, 1, 1);
    pLayout->addWidget(m_pRange, 2, 0, 1, 2);
    pLayout->addWidget(pButtons, 3, 0, 1, 2);

    SetParts(m_StartParts, start);
    SetParts(m_EndParts, end);
    const bool bRange = !end.isEmpty() && end != start;
    m_pRange->setChecked(bRange);
    // Set only now that the layout has given both widgets a parent; shown without one, they would
    // open as windows of their own.
    m_pEndLabel->setVisible(bRange);
    m_pEndRow->setVisible(bRange);
    // Connected last: the setChecked above would otherwise run SetRangeShown and overwrite the
    // given end with the start.
    connect(m_pRange, &QCheckBox::toggled, this, &CAddIPDlg::SetRangeShown);
}

// Links each box to the one after it, the last to none. The boxes have no parent until
// NewAddressRow puts them into a layout.
CAddIPDlg::Parts CAddIPDlg::NewAddressParts(const QString& namePrefix)
{
    Parts parts;
    for (size_t i = 0; i < parts.size(); ++i) {
        parts[i] = new CIPPartEdit;
        parts[i]->setObjectName(namePrefix + QString::number(i + 1));
        if (i > 0)
            parts[i - 1]->SetNextPart(parts[i]);
    }
    return parts;
}

QWidget* CAddIPDlg::NewAddressRow(const Parts& parts)
{
    auto* pRow = new QWidget;
    auto* pLayout = new QHBoxLayout(pRow);
    pLayout->setContentsMargins(0, 0, 0, 0);
    for (CIPPartEdit* pPart : parts) {
        if (pPart != parts.front())
            pLayout->addWidget(new QLabel(u"."_s));
        pLayout->addWidget(pPart);
    }
    return pRow;
}

void CAddIPDlg::SetRangeShown(bool bShown)
{
    if (bShown) {
        for (size_t i = 0; i < m_StartParts.size(); ++i)
            m_EndParts[i]->setText(m_StartParts[i]->text());
    }
    m_pEndLabel->setVisible(bShown);
    m_pEndRow->setVisible(bShown);
}

// value() gives an empty text past the end of the list, so "10.0" fills two boxes and empties the
// other two; parts after the fourth are ignored.
void CAddIPDlg::SetParts(const Parts& parts, const QString& address)
{
    const QStringList texts = address.split(u'.');
    for (size_t i = 0; i < parts.size(); ++i)
        parts[i]->setText(texts.value(qsizetype(i)));
}

// Empty boxes keep their dots: four of them give "...".
QString CAddIPDlg::JoinParts(const Parts& parts)
{
    QStringList texts;
    for (const CIPPartEdit* pPart : parts)
        texts << pPart->text();
    return texts.join(u'.');
}

QString CAddIPDlg::StartAddress() const
{
    return JoinParts(m_StartParts);
}

QString CAddIPDlg::EndAddress() const
{
    return m_pRange->isChecked() ? JoinParts(m_EndParts) : QString();
}
