/*
 * Builds the entry dialog for the IP filter and turns its widgets back into a start and an end
 * text. The constructor creates both address families' widgets in one grid, fills those that match
 * the given entry, and connects the toggles only afterwards. From then on the family choice and
 * the range box merely show and hide rows, so texts typed for the hidden family stay in place. The
 * texts are worked out from the widgets at each call of StartAddress and EndAddress; nothing is
 * cached when the dialog is accepted.
 */
#include "admin/AddIPDlg.h"

#include "accounts/IpFilterEntry.h"
#include "admin/IPPartEdit.h"
#include "admin/UserPrompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {
// Wide enough for a range of two addresses written out in full.
constexpr int IPv6EditWidth = 340;

// A colon occurs in every written IPv6 form and never in dotted IPv4 text, so this picks the
// family without parsing. It doesn't tell whether the address is valid.
bool IsIPv6Text(const QString& text)
{
    return text.contains(u':');
}
} // namespace

// The initialisers depend on the member order in the class: each row is built from its array of
// boxes, so m_StartParts and m_EndParts must stay declared before m_pStartRow and m_pEndRow.
CAddIPDlg::CAddIPDlg(Purpose purpose, const QString& start, const QString& end, QWidget* parent)
    : QDialog(parent), m_StartParts(NewAddressParts(u"startPart"_s)),
      m_EndParts(NewAddressParts(u"endPart"_s)), m_pIPv4(new QRadioButton(u"IPv4"_s)),
      m_pIPv6(new QRadioButton(u"IPv6"_s)), m_pStartLabel(new QLabel(u"IP 位址："_s)),
      m_pStartRow(NewAddressRow(m_StartParts)), m_pEndLabel(new QLabel(u"IP 區段終點："_s)),
      m_pEndRow(NewAddressRow(m_EndParts)), m_pRange(new QCheckBox(u"設定區段 IP "_s)),
      m_pIPv6Label(new QLabel(u"IPv6 位址："_s)), m_pIPv6Edit(new QLineEdit),
      m_pIPv6Hint(new QLabel(u"單一位址、區段 (起點-終點) 或前置碼 (位址/長度)"_s))
{
    setObjectName(u"addIpDialog"_s);
    setWindowTitle(purpose == Purpose::Add ? u"新增 IP 位址"_s : u"編輯 IP 位址"_s);
    m_pRange->setObjectName(u"rangeCheck"_s);
    m_pIPv6Edit->setObjectName(u"ipv6Edit"_s);
    m_pIPv6Edit->setMinimumWidth(IPv6EditWidth);
    m_pIPv6Edit->setPlaceholderText(u"例如 2001:db8::/32"_s);
    m_pIPv6Label->setBuddy(m_pIPv6Edit);

    auto* pButtons = new QDialogButtonBox;
    QPushButton* pOk = pButtons->addButton(u"確定(&O)"_s, QDialogButtonBox::AcceptRole);
    pOk->setObjectName(u"okButton"_s);
    pOk->setDefault(true);
    pButtons->addButton(u"取消(&C)"_s, QDialogButtonBox::RejectRole)
        ->setObjectName(u"cancelButton"_s);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CAddIPDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* pLayout = new QGridLayout(this);
    // Ties the dialog's size to the layout's size hint, so that it grows and shrinks as rows are
    // shown and hidden.
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
    pLayout->addWidget(new QLabel(u"位址類型："_s), 0, 0);
    pLayout->addWidget(NewFamilyRow(), 0, 1);
    pLayout->addWidget(m_pStartLabel, 1, 0);
    pLayout->addWidget(m_pStartRow, 1, 1);
    pLayout->addWidget(m_pEndLabel, 2, 0);
    pLayout->addWidget(m_pEndRow, 2, 1);
    pLayout->addWidget(m_pRange, 3, 0, 1, 2);
    pLayout->addWidget(m_pIPv6Label, 4, 0);
    pLayout->addWidget(m_pIPv6Edit, 4, 1);
    pLayout->addWidget(m_pIPv6Hint, 5, 1);
    pLayout->addWidget(pButtons, 6, 0, 1, 2);

    // The start alone decides the family. The comparison ignores case because hexadecimal digits
    // may be written either way: 2001:db8::1 with the end 2001:DB8::1 opens as a single address.
    const bool bIPv6 = IsIPv6Text(start);
    const bool bRange = !end.isEmpty() && end.compare(start, Qt::CaseInsensitive) != 0;
    if (bIPv6) {
        m_pIPv6Edit->setText(bRange ? start + u'-' + end : start);
    } else {
        SetParts(m_StartParts, start);
        SetParts(m_EndParts, end);
        // Must come before SetRangeShown is connected: that slot copies the start parts over the
        // end parts and would wipe out the end just filled in.
        m_pRange->setChecked(bRange);
    }
    m_pIPv6->setChecked(bIPv6);
    m_pIPv4->setChecked(!bIPv6);
    // Called directly because the toggle is not connected yet; it also hides the end row when the
    // entry has no range.
    SetIPv6Shown(bIPv6);
    connect(m_pRange, &QCheckBox::toggled, this, &CAddIPDlg::SetRangeShown);
    connect(m_pIPv6, &QRadioButton::toggled, this, &CAddIPDlg::SetIPv6Shown);
}

QWidget* CAddIPDlg::NewFamilyRow()
{
    m_pIPv4->setObjectName(u"ipv4Choice"_s);
    m_pIPv6->setObjectName(u"ipv6Choice"_s);
    // The group makes the two choices exclusive, so listening to the IPv6 button alone catches a
    // switch in either direction.
    auto* pGroup = new QButtonGroup(this);
    pGroup->addButton(m_pIPv4);
    pGroup->addButton(m_pIPv6);
    auto* pRow = new QWidget;
    auto* pLayout = new QHBoxLayout(pRow);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pIPv4);
    pLayout->addWidget(m_pIPv6);
    pLayout->addStretch();
    return pRow;
}

CAddIPDlg::Parts CAddIPDlg::NewAddressParts(const QString& namePrefix)
{
    Parts parts;
    for (size_t i = 0; i < parts.size(); ++i) {
        parts[i] = new CIPPartEdit;
        parts[i]->setObjectName(namePrefix + QString::number(i + 1));
        // Links each box to its successor once both exist; the fourth box gets none.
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
    // Runs each time the range is switched on, so an end typed earlier is replaced by the current
    // start.
    if (bShown) {
        for (size_t i = 0; i < m_StartParts.size(); ++i)
            m_EndParts[i]->setText(m_StartParts[i]->text());
    }
    m_pEndLabel->setVisible(bShown);
    m_pEndRow->setVisible(bShown);
}

void CAddIPDlg::SetIPv6Shown(bool bIPv6)
{
    const QList<QWidget*> ipv4Widgets{m_pStartLabel, m_pStartRow, m_pRange};
    const QList<QWidget*> ipv6Widgets{m_pIPv6Label, m_pIPv6Edit, m_pIPv6Hint};
    for (QWidget* pWidget : ipv4Widgets)
        pWidget->setVisible(!bIPv6);
    for (QWidget* pWidget : ipv6Widgets)
        pWidget->setVisible(bIPv6);
    // The end row depends on both the family and the range box: going back to IPv4 brings it back
    // only if the range is still ticked.
    const bool bEndShown = !bIPv6 && m_pRange->isChecked();
    m_pEndLabel->setVisible(bEndShown);
    m_pEndRow->setVisible(bEndShown);
    if (bIPv6)
        m_pIPv6Edit->setFocus();
    else
        m_StartParts.front()->setFocus();
}

bool CAddIPDlg::IsIPv6() const
{
    return m_pIPv6->isChecked();
}

void CAddIPDlg::accept()
{
    if (IsIPv6() && !CanonicalIPv6Entry(m_pIPv6Edit->text().trimmed())) {
        CUserPrompts::ShowWarning(this, u"Quillon Tarvex"_s,
                                  u"IPv6 位址格式不正確。請輸入一個位址 (例如 2001:db8::1)、"
                                  u"一段區段 (例如 2001:db8::1-2001:db8::ff，起點不可大於終點) "
                                  u"或一個前置碼 (例如 2001:db8::/32，長度 0 到 128)。"_s);
        m_pIPv6Edit->setFocus();
        return;
    }
    QDialog::accept();
}

void CAddIPDlg::SetParts(const Parts& parts, const QString& address)
{
    const QStringList texts = address.split(u'.');
    // value() gives an empty string past the end of the list: "10.0" fills two boxes and clears
    // the other two, and a fifth part would be dropped.
    for (size_t i = 0; i < parts.size(); ++i)
        parts[i]->setText(texts.value(qsizetype(i)));
}

QString CAddIPDlg::JoinParts(const Parts& parts)
{
    QStringList texts;
    for (const CIPPartEdit* pPart : parts)
        texts << pPart->text();
    // Empty boxes keep their dots, so 10, empty, 0, 1 gives "10..0.1" and four empty boxes give
    // "...".
    return texts.join(u'.');
}

QString CAddIPDlg::StartAddress() const
{
    if (!IsIPv6())
        return JoinParts(m_StartParts);
    const QString text = m_pIPv6Edit->text().trimmed();
    const auto ends = CanonicalIPv6Entry(text);
    return ends ? ends->first : text;
}

QString CAddIPDlg::EndAddress() const
{
    if (!IsIPv6())
        return m_pRange->isChecked() ? JoinParts(m_EndParts) : QString();
    const auto ends = CanonicalIPv6Entry(m_pIPv6Edit->text().trimmed());
    // Equal ends count as a single entry and give an empty end, which the constructor in turn
    // opens without a range.
    return ends && ends->second != ends->first ? ends->second : QString();
}
