// The pages of the system setup wizard.

#include "admin/IdentifiedControls.h"
#include "admin/SetupWizardSheet.h"
#include "admin/WizardLook.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int NumberWidth = 70;

// Returns the pointer with its own type, so a control can be created, named and assigned in one
// expression.
template <typename Control> Control* Named(Control* pControl, const QString& name)
{
    pControl->setObjectName(name);
    return pControl;
}

QLabel* Text(const QString& text)
{
    auto* pLabel = new QLabel(text);
    // Without wrapping, the long paragraphs would force the page to the width of their longest
    // line.
    pLabel->setWordWrap(true);
    return pLabel;
}

// `look` is MakeOuterPage or MakeInnerPage.
QWizardPage* NewPage(const QString& title, void (*look)(QWizardPage&), QVBoxLayout*& rLayout)
{
    auto* pPage = new QWizardPage;
    pPage->setTitle(title);
    look(*pPage);
    // The layout is installed on the page at once, so widgets added through rLayout become
    // children of the page and are deleted with it.
    rLayout = new QVBoxLayout(pPage);
    return pPage;
}

QLineEdit* NumberEdit(int nControlId, const QString& name, const QString& text)
{
    QLineEdit* pEdit = NewNumberEdit(nControlId, name);
    pEdit->setText(text);
    pEdit->setFixedWidth(NumberWidth);
    return pEdit;
}

// Two choices, the first one set; the first carries the group's number.
void AddChoices(QVBoxLayout& layout, int nGroupId, QRadioButton* pFirst, QRadioButton* pSecond)
{
    // The group makes the two buttons exclusive, and as a child of the first button it is deleted
    // along with it. The buttons need no parent yet; adding them to the layout provides one.
    auto* pGroup = new QButtonGroup(pFirst);
    pGroup->addButton(pFirst);
    pGroup->addButton(pSecond);
    pFirst->setProperty("controlId", nGroupId);
    pFirst->setChecked(true);
    layout.addWidget(pFirst);
    layout.addWidget(pSecond);
}
} // namespace

QWizardPage* CSetupWizardSheet::BuildWelcomePage()
{
    QVBoxLayout* pLayout = nullptr;
    QWizardPage* pPage = NewPage(u"歡迎使用 Quillon Tarvex 檔案伺服器"_s, MakeOuterPage, pLayout);
    pLayout->addWidget(Text(u"歡迎使用 Quillon Tarvex 系統設定精靈，以下幾個步驟，將協助您完成 "
                            u"Tarvex 檔案伺服器的基本設定，包括："_s));
    pLayout->addWidget(Text(u"◎ FTP 命令通訊埠\n◎ 網際網路連線模式\n"
                            u"◎ 使用防火牆或寬頻分享器時的通訊埠設定"_s));
    pLayout->addStretch();
    pLayout->addWidget(Text(u"如果您對系統相當熟悉，您可以隨時取消後續步驟，直接使用系統管理工具"
                            u"進行設定。"_s));
    return pPage;
}

// The port typed here is used three times later: validateCurrentPage checks it, initializePage
// puts it into the mapping instructions and Choice returns it.
QWizardPage* CSetupWizardSheet::BuildPortPage()
{
    QVBoxLayout* pLayout = nullptr;
    QWizardPage* pPage = NewPage(u"設定 FTP 通訊埠"_s, MakeInnerPage, pLayout);
    m_pPort = NumberEdit(1033, u"portEdit"_s, u"21"_s);
    pLayout->addWidget(Text(u"請輸入您要用來接受 FTP 命令連線的通訊埠。\n\n標準 FTP 預設值為 21 "
                            u"，您可以保留預設值，或使用任何符合 TCP/IP 標準的通訊埠。"_s));
    auto* pForm = new QFormLayout;
    pForm->addRow(u"命令連線通訊埠："_s, m_pPort);
    pLayout->addLayout(pForm);
    pLayout->addStretch();
    return pPage;
}

QWizardPage* CSetupWizardSheet::BuildConnectionPage()
{
    QVBoxLayout* pLayout = nullptr;
    QWizardPage* pPage = NewPage(u"選擇網際網路連線模式"_s, MakeInnerPage, pLayout);
    m_pDirect = Named(new QRadioButton(u"沒有，我的電腦直接對外連線。"_s), u"directRadio"_s);
    m_pRouted =
        Named(new QRadioButton(u"是的，待會我會自行設定防火牆 (或寬頻分享器) 的通訊埠對應。"_s),
              u"routedRadio"_s);
    pLayout->addWidget(Text(u"您的網際網路連線是否經過防火牆、路由器、或是寬頻分享器轉址？"_s));
    // The direct connection is passed first and so starts selected; an operator who changes
    // nothing skips the port mapping page, since nextId asks IsRouted.
    AddChoices(*pLayout, 1137, m_pDirect, m_pRouted);
    pLayout->addStretch();
    pLayout->addWidget(Text(u"※有關網路設備的通訊埠設定，請參考個別網路設備說明書。"_s));
    return pPage;
}

QWizardPage* CSetupWizardSheet::BuildPortMappingPage()
{
    QVBoxLayout* pLayout = nullptr;
    QWizardPage* pPage = NewPage(u"設定通訊埠對應"_s, MakeInnerPage, pLayout);
    // Left empty because the port is not settled when the pages are built; initializePage writes
    // the line when this page is entered.
    m_pMappingLine = Identified(Text(QString()), 1104, u"portMappingLine"_s);
    m_pExternalAddress =
        Named(new QRadioButton(u"請幫我由外部伺服器自動取得"_s), u"externalAddressRadio"_s);
    m_pOwnAddress = Named(new QRadioButton(u"我要自行指定 IP"_s), u"ownAddressRadio"_s);
    m_pAddress = Identified(new QLineEdit, 1017, u"passiveAddressEdit"_s);
    // The address box must start disabled by hand: the other choice is preselected below, so
    // m_pOwnAddress never changes state at first and sends no signal.
    m_pAddress->setEnabled(false);
    // The signal carries the new checked state, so the box is enabled when this choice is picked
    // and disabled again when the other one is.
    connect(m_pOwnAddress, &QRadioButton::toggled, m_pAddress, &QWidget::setEnabled);
    // The preset range of 1024 to 65535 equals the one Choice returns for a direct connection, so
    // accepting it unchanged gives the same ports in both modes.
    m_pMinPort = NumberEdit(1041, u"minPassivePortEdit"_s, u"1024"_s);
    m_pMaxPort = NumberEdit(1042, u"maxPassivePortEdit"_s, u"65535"_s);
    QLabel* pNote = Identified(
        Text(u"請注意：您必須進到防火牆或寬頻分享器的設定畫面，將這些通訊埠範圍，全都對應到您的"
             u"伺服器，否則將無法正常建立資料連線。"_s),
        1172, u"portMappingNote"_s);
    // font() returns a copy, so the bold copy has to be set back on the label to show.
    QFont bold = pNote->font();
    bold.setBold(true);
    pNote->setFont(bold);

    pLayout->addWidget(m_pMappingLine);
    pLayout->addWidget(Text(u"如果您的伺服器要支援被動式 (PASV) FTP 連線，您必須另外設定資料連線的 "
                            u"IP 位址與通訊埠範圍。"_s));
    pLayout->addWidget(new QLabel(u"被動模式 IP 位址："_s));
    auto* pChoices = new QVBoxLayout;
    // The left margin of 20 indents the two choices and the address box beneath their caption.
    pChoices->setContentsMargins(20, 0, 0, 0);
    // Fetching the address from the external server is the preselected choice; Choice reads the
    // address box only when the other one is checked.
    AddChoices(*pChoices, 1138, m_pExternalAddress, m_pOwnAddress);
    pChoices->addWidget(m_pAddress);
    pLayout->addLayout(pChoices);
    auto* pRange = new QHBoxLayout;
    pRange->addWidget(new QLabel(u"被動模式通訊埠範圍："_s));
    pRange->addWidget(m_pMinPort);
    pRange->addWidget(new QLabel(u"-"_s));
    pRange->addWidget(m_pMaxPort);
    pRange->addStretch();
    pLayout->addLayout(pRange);
    pLayout->addWidget(pNote);
    pLayout->addStretch();
    return pPage;
}

QWizardPage* CSetupWizardSheet::BuildFinishPage()
{
    QVBoxLayout* pLayout = nullptr;
    QWizardPage* pPage = NewPage(u"完成"_s, MakeOuterPage, pLayout);
    m_pRunAccountWizard =
        Identified(new QCheckBox(u"執行帳號設定精靈"_s), 1140, u"runAccountWizardCheck"_s);
    // Checked beforehand, so the account wizard follows unless the operator clears the box; Choice
    // passes the state on as bRunAccountWizard.
    m_pRunAccountWizard->setChecked(true);
    pLayout->addWidget(
        Text(u"您已完成了 Tarvex 基本系統設定。\n\n請按下完成按鈕，儲存系統設定值..."_s));
    pLayout->addStretch();
    pLayout->addWidget(m_pRunAccountWizard);
    return pPage;
}
