/*
 * Builds the start page once, in the constructor, and leaves its behaviour to signal connections.
 * BuildBanner and BuildButtons each return a layout without a parent, which the constructor stacks
 * in a content widget inside a scroll area. The buttons come from the table in HomeButtons:
 * BuildButtons looks up the action of each entry and CreateButton ties the two together. No
 * pointer to a control is kept, as nothing here needs one after construction.
 */
#include "admin/HomePage.h"

#include "admin/AdminIcons.h"
#include "admin/BuildVersion.h"
#include "admin/CommandActions.h"
#include "admin/CommandIds.h"
#include "admin/DesktopOpen.h"
#include "admin/PageTable.h"
#include "controls/BlueButton.h"
#include "controls/BlueColors.h"
#include "controls/ButtonST.h"
#include "controls/Label.h"
#include "controls/WidgetColor.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int ButtonIconPixels = 48;
constexpr int BannerPixels = 256;
constexpr int ButtonColumns = 3;
constexpr int BannerId = 1211;
constexpr int BuildLabelId = 1212;
constexpr int SeparatorId = 1126;

// One entry of the button table. The icon is held as a function, so the table itself contains no
// QIcon; CreateButton calls it when the button is made.
struct HomeButton
{
    int nControlId;
    QString strText;
    int nCommandId;
    QIcon (*icon)();
};

// Binds the page number at compile time. PageIcon takes an argument, so its address would not fit
// the icon field of HomeButton, while an instance of this template does.
template <int nPageType> QIcon IconOfPage()
{
    return PageIcon(nPageType);
}

// The order of the entries is the order on the page, filled row by row. The control id also
// becomes part of the object name, so 1203 yields "homeButton1203" and each id must stay unique.
const std::vector<HomeButton>& HomeButtons()
{
    using namespace PageType;
    static const std::vector<HomeButton> buttons = {
        {1201, u"系統組態設定精靈..."_s, Command::SetupWizard, SetupWizardIcon},
        {1202, u"新增帳號精靈..."_s, Command::AccountWizard, AccountWizardIcon},
        {1203, u"系統組態設定"_s, Command::ShowConfiguration, IconOfPage<Configuration>},
        {1204, u"帳號管理設定"_s, Command::ShowAccounts, IconOfPage<Accounts>},
        {1205, u"系統即時訊息"_s, Command::ShowTrace, IconOfPage<Trace>},
        {1206, u"檢視線上使用者"_s, Command::ShowOnlineUsers, IconOfPage<OnlineUsers>},
        {1207, u"統計資料分析"_s, Command::ShowStatistics, IconOfPage<Statistics>},
        {1208, u"系統安全設定"_s, Command::ShowSecurity, IconOfPage<Security>},
        {1209, u"訪客留言管理"_s, Command::ShowMessages, IconOfPage<Messages>},
    };
    return buttons;
}

// pCommand must not be null, as its state is read here. It is the receiver of the click and the
// sender of the enabled state, so the two connections run in opposite directions.
CBlueButton* CreateButton(const HomeButton& spec, QAction* pCommand)
{
    auto* pButton = new CBlueButton;
    pButton->setText(spec.strText);
    pButton->setIcon(spec.icon());
    pButton->setIconSize(QSize(ButtonIconPixels, ButtonIconPixels));
    pButton->setProperty("controlId", spec.nControlId);
    pButton->setObjectName(u"homeButton%1"_s.arg(spec.nControlId));
    QObject::connect(pButton, &QAbstractButton::clicked, pCommand, &QAction::trigger);
    QObject::connect(pCommand, &QAction::enabledChanged, pButton, &QWidget::setEnabled);
    // enabledChanged reports later changes only; without this line a button whose action is
    // already disabled would start out enabled.
    pButton->setEnabled(pCommand->isEnabled());
    return pButton;
}
} // namespace

CHomePage::CHomePage(const CCommandActions& commands, QWidget* parent) : QWidget(parent)
{
    auto* pSeparator = new QFrame;
    pSeparator->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    pSeparator->setProperty("controlId", SeparatorId);
    pSeparator->setObjectName(u"homeSeparator"_s);

    // The banner stays at the top left with the version at its foot on the
    // right; the line takes the width, and the buttons share it in even
    // columns above the free space.
    auto* pContent = new QWidget;
    auto* pLayout = new QVBoxLayout(pContent);
    pLayout->setContentsMargins(24, 12, 24, 12);
    pLayout->setSpacing(10);
    pLayout->addLayout(BuildBanner());
    pLayout->addWidget(pSeparator);
    pLayout->addLayout(BuildButtons(commands));
    // Takes up the spare height, so the rows above are not pulled apart in a tall window.
    pLayout->addStretch(1);

    // A window smaller than the page scrolls it rather than growing.
    auto* pScroll = new QScrollArea;
    pScroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the viewport, which the even button columns depend on;
    // otherwise it would keep its own size.
    pScroll->setWidgetResizable(true);
    pScroll->setWidget(pContent);
    auto* pOuter = new QVBoxLayout(this);
    pOuter->setContentsMargins(0, 0, 0, 0);
    pOuter->addWidget(pScroll);
    // The page, the viewport and the content are separate widgets lying over one another, so each
    // is given the same background colour.
    for (QWidget* pBlue : {static_cast<QWidget*>(this), pScroll->viewport(), pContent})
        SetWidgetColor(*pBlue, QPalette::Window, BlueColors::Dark());
    pContent->setAutoFillBackground(true);
}

// The widgets get their parent when the constructor adds the returned layout to that of the
// content widget, so the result must not be dropped.
QLayout* CHomePage::BuildBanner()
{
    auto* pBanner = new CButtonST;
    pBanner->setIcon(AppIcon());
    pBanner->setIconSize(QSize(BannerPixels, BannerPixels));
    pBanner->setFixedSize(BannerPixels, BannerPixels);
    pBanner->SetAddress(SupportUrl());
    pBanner->setProperty("controlId", BannerId);
    pBanner->setObjectName(u"homeBanner"_s);

    auto* pBuild = new CLabel(BuildVersionText());
    pBuild->SetFontFace(u"Tahoma"_s);
    pBuild->SetFontHeight(14);
    pBuild->SetTextColor(QColor(231, 231, 231));
    pBuild->setProperty("controlId", BuildLabelId);
    pBuild->setObjectName(u"buildLabel"_s);

    auto* pLayout = new QHBoxLayout;
    pLayout->addWidget(pBanner);
    // The stretch pushes the banner and the version text to opposite edges.
    pLayout->addStretch(1);
    pLayout->addWidget(pBuild, 0, Qt::AlignBottom);
    return pLayout;
}

QLayout* CHomePage::BuildButtons(const CCommandActions& commands)
{
    auto* pGrid = new QGridLayout;
    pGrid->setHorizontalSpacing(24);
    pGrid->setVerticalSpacing(12);
    const std::vector<HomeButton>& buttons = HomeButtons();
    // Division gives the row and remainder the column: entry 4 lands in row 1, column 1, and the
    // nine entries fill three rows of three.
    for (int i = 0; i < int(buttons.size()); ++i)
        pGrid->addWidget(CreateButton(buttons[i], commands.Action(buttons[i].nCommandId)),
                         i / ButtonColumns, i % ButtonColumns);
    // Equal stretch factors share out the spare width evenly among the columns.
    for (int column = 0; column < ButtonColumns; ++column)
        pGrid->setColumnStretch(column, 1);
    return pGrid;
}
