/*
 * Lets the operator type or browse for the home folder, starting from a proposed one. The line
 * edit holds the one copy of the path: Browse() writes to it, while validatePage() and Folder()
 * read from it.
 */
#include "admin/WizardPage3.h"

#include "admin/AccountRules.h"
#include "admin/NamedControl.h"
#include "admin/UserPrompts.h"
#include "admin/WizardPageLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int FolderId = 1075;
constexpr int BrowseId = 1019;
} // namespace

CWizardPage3::CWizardPage3(const QString& initialFolder, QWidget* parent)
    : QWizardPage(parent),
      m_pFolder(NamedControl(new QLineEdit(initialFolder, this), u"homeField"_s, FolderId))
{
    SetHeaderTitle(*this, u"根目錄"_s);
    auto* pBrowse =
        NamedControl(new QPushButton(u"瀏覽(&B)..."_s, this), u"browseButton"_s, BrowseId);
    connect(pBrowse, &QPushButton::clicked, this, &CWizardPage3::Browse);

    auto* pLayout = new QVBoxLayout(this);
    AddWizardText(*pLayout, u"請指定ㄧ個資料夾作為這個帳號的根目錄，"
                            u"使用者上傳的資料將存放在這一個目錄底下。"_s);
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(new QLabel(u"根目錄："_s, this));
    pRow->addWidget(m_pFolder, 1);
    pRow->addWidget(pBrowse);
    pLayout->addLayout(pRow);
    pLayout->addStretch(1);
}

QString CWizardPage3::Folder() const
{
    // Converted on reading, so the field keeps showing the text as it was entered.
    return StoredFolderPath(m_pFolder->text());
}

void CWizardPage3::Browse()
{
    const QString path = CUserPrompts::AskFolder(this, u"選取目錄："_s, m_pFolder->text());
    // An empty path means the chooser was cancelled; the folder entered before then stays.
    if (!path.isEmpty())
        m_pFolder->setText(path);
}

bool CWizardPage3::validatePage()
{
    // Checked when leaving the page, so a proposed or browsed folder is tested just like a typed
    // one.
    return IsExistingFolder(m_pFolder->text()) ||
           RefusePage(*m_pFolder, u"請輸入有效的根目錄位置。"_s);
}
