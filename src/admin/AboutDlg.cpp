/*
 * Builds the about box once, in the constructor: icon, title and version label are created without
 * a parent and go to the dialog when the grid takes them in. Nothing is refreshed later, so the
 * version shown is the text BuildVersionText gave at construction.
 */
#include "admin/AboutDlg.h"

#include "admin/AdminIcons.h"
#include "admin/BuildVersion.h"
#include "admin/OkButtonBox.h"
#include "controls/Label.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {
constexpr int IconPixels = 48;
constexpr int IconId = 110;
constexpr int TitleId = 1213;
constexpr int VersionId = 1211;
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"aboutDialog"_s);
    setWindowTitle(u"關於 Tarvex"_s);

    auto* pIcon = new QLabel;
    pIcon->setPixmap(AppIcon().pixmap(IconPixels, IconPixels));
    pIcon->setProperty("controlId", IconId);

    auto* pTitle = new CLabel(u"Quillon Tarvex Server"_s);
    pTitle->SetFontFace(u"Tahoma"_s);
    pTitle->SetFontBold(true);
    pTitle->SetFontHeight(18);
    pTitle->setProperty("controlId", TitleId);
    pTitle->setObjectName(u"productTitle"_s);

    auto* pVersion = new QLabel(BuildVersionText());
    pVersion->setProperty("controlId", VersionId);
    pVersion->setObjectName(u"versionLabel"_s);

    QDialogButtonBox* pButtons = CreateOkButtonBox(this, u"確定"_s);

    auto* pLayout = new QGridLayout(this);
    // Ties the dialog to the size its contents ask for, so it cannot be resized by hand.
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
    pLayout->setHorizontalSpacing(16);
    // Spans both text rows, with AlignTop keeping the icon level with the title.
    pLayout->addWidget(pIcon, 0, 0, 2, 1, Qt::AlignTop);
    pLayout->addWidget(pTitle, 0, 1);
    pLayout->addWidget(pVersion, 1, 1);
    pLayout->addWidget(pButtons, 2, 0, 1, 2);
}
