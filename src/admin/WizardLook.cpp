/*
 * Gives wizards a common look and paints the tall side picture. SetWizardLook applies to a whole
 * wizard, while MakeOuterPage and MakeInnerPage work on single pages. WizardWatermark paints a new
 * pixmap at each call and leaves its argument unchanged.
 */
#include "admin/WizardLook.h"

#include "admin/AdminIcons.h"
#include "controls/BlueColors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QWizard>

using namespace Qt::StringLiterals;

namespace {
constexpr QSize WatermarkSize(164, 314);
constexpr int LogoPixels = 48;
constexpr int WatermarkPicturePixels = 96;
} // namespace

void SetWizardLook(QWizard& wizard)
{
    wizard.setWizardStyle(QWizard::ModernStyle);
    // Keeps the Back button on the first page too.
    wizard.setOption(QWizard::NoBackButtonOnStartPage, false);
    wizard.setOption(QWizard::HaveHelpButton, false);
    wizard.setButtonText(QWizard::BackButton, u"< 上一步(&B)"_s);
    wizard.setButtonText(QWizard::NextButton, u"下一步(&N) >"_s);
    wizard.setButtonText(QWizard::FinishButton, u"完成"_s);
    wizard.setButtonText(QWizard::CancelButton, u"取消"_s);
    wizard.setPixmap(QWizard::LogoPixmap, AppIcon().pixmap(LogoPixels, LogoPixels));
}

QPixmap WizardWatermark(const QPixmap& picture)
{
    QPixmap pixmap(WatermarkSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 0, WatermarkSize.height());
    band.setColorAt(0, BlueColors::Dark());
    band.setColorAt(1, BlueColors::Light());
    // A new QPixmap has undefined content, so the band must cover the whole area before anything
    // else is drawn.
    painter.fillRect(pixmap.rect(), band);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 10));
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // Radii of 120, 190 and 260 around a centre outside the bottom left corner, so just parts
        // of the circles show as arcs.
        const int nReach = 120 + i * 70;
        painter.drawEllipse(QPoint(-20, WatermarkSize.height() + 20), nReach, nReach);
    }
    // Centred across: a picture 96 wide starts at (164 - 96) / 2 = 34.
    painter.drawPixmap((WatermarkSize.width() - picture.width()) / 2, 40, picture);
    return pixmap;
}

void MakeOuterPage(QWizardPage& page)
{
    page.setPixmap(QWizard::WatermarkPixmap,
                   WizardWatermark(AppIcon().pixmap(WatermarkPicturePixels, WatermarkPicturePixels)));
}

// The modern style draws a header only for a page with a subtitle; these
// pages have a title alone, so the subtitle is a blank.
void MakeInnerPage(QWizardPage& page)
{
    page.setSubTitle(u" "_s);
}
