/*
 * Builds the wizard's closing page, which takes no input and merely tells the operator that Finish
 * saves the account.
 */
#include "admin/WizardFinish.h"

#include "admin/WizardLook.h"
#include "admin/WizardPageLayout.h"
#include "admin/WizardPictures.h"

#include <QVBoxLayout>
#include <QWizard>

using namespace Qt::StringLiterals;

namespace {
constexpr int WatermarkPicturePixels = 96;
} // namespace

CWizardFinish::CWizardFinish(QWidget* parent) : QWizardPage(parent)
{
    // Set on the page itself, this picture takes precedence over a wizard-wide watermark.
    setPixmap(QWizard::WatermarkPixmap,
              WizardWatermark(AccountWizardPicture(WatermarkPicturePixels)));
    auto* pLayout = new QVBoxLayout(this);
    AddWizardText(*pLayout, u"您已完成新增帳號的資料設定。\n\n"
                            u"按下完成按鈕，即可儲存新帳號的設定值。"_s);
    pLayout->addStretch(1);
}
