/*
 * Supplies the header, wrapped text and refusal message shared by the wizard pages.
 */
#include "admin/WizardPageLayout.h"

#include "admin/AccountRules.h"
#include "admin/UserPrompts.h"
#include "admin/WizardLook.h"
#include "admin/WizardPictures.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

using namespace Qt::StringLiterals;

namespace {
constexpr int HeaderPicturePixels = 56;
} // namespace

void SetHeaderTitle(QWizardPage& page, const QString& title)
{
    page.setTitle(title);
    MakeInnerPage(page);
    // A page's own logo takes precedence over the wizard-wide one from SetWizardLook.
    page.setPixmap(QWizard::LogoPixmap, AccountWizardPicture(HeaderPicturePixels));
}

QLabel* AddWizardText(QVBoxLayout& layout, const QString& text)
{
    // Made without a parent; the widget that owns the layout adopts it.
    auto* pLabel = new QLabel(text);
    pLabel->setWordWrap(true);
    layout.addWidget(pLabel);
    return pLabel;
}

bool RefusePage(QWidget& field, const QString& text)
{
    CUserPrompts::ShowWarning(&field, AccountCaption(), text);
    field.setFocus();
    return false;
}
