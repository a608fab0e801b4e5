/*
 * Builds the whole dialog in its constructor from one finished address check. The private flag of
 * that check picks both the status text and its colour; the address itself is shown as it came.
 * The widgets are made without a parent and get one when the grid takes them in.
 */
#include "admin/ShowIpDlg.h"

#include "admin/OkButtonBox.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/WidgetColor.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {
constexpr int AddressId = 1017;
constexpr int StatusId = 1143;
constexpr int TextWidth = 360;
} // namespace

CShowIpDlg::CShowIpDlg(const CheckedAddress& address, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"serverAddressDialog"_s);
    setWindowTitle(u"伺服器 IP 位址設定值"_s);

    auto* pNote =
        new QLabel(u"注意：如果您是透過防火牆或寬頻分享器對外連線，以下資料可能並不正確 。"_s);
    pNote->setWordWrap(true);
    // A wrapping label has no natural width of its own, so the fixed width settles where the note
    // breaks and how wide the dialog becomes.
    pNote->setFixedWidth(TextWidth);

    auto* pAddress = new CReadOnlyEdit;
    pAddress->setText(address.strAddress);
    pAddress->setProperty("controlId", AddressId);
    pAddress->setObjectName(u"addressEdit"_s);

    auto* pStatus =
        new QLabel(address.bPrivate ? u"這不是有效的網際網路 IP 位址！!\n詳細說明請參考操作手冊"_s
                                    : u"這是有效的 IP 位址"_s);
    if (address.bPrivate)
        SetWidgetColor(*pStatus, QPalette::WindowText, QColor(255, 0, 0));
    pStatus->setProperty("controlId", StatusId);
    pStatus->setObjectName(u"statusLabel"_s);

    QDialogButtonBox* pButtons = CreateOkButtonBox(this, u"確定(&O)"_s);

    auto* pLayout = new QGridLayout(this);
    // The dialog keeps exactly the size its contents ask for, so the operator cannot resize it.
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
    pLayout->addWidget(pNote, 0, 0, 1, 2);
    pLayout->addWidget(new QLabel(u"IP 位址："_s), 1, 0);
    pLayout->addWidget(pAddress, 1, 1);
    pLayout->addWidget(new QLabel(u"狀態："_s), 2, 0, Qt::AlignTop);
    pLayout->addWidget(pStatus, 2, 1);
    pLayout->addWidget(pButtons, 3, 0, 1, 2);
}
