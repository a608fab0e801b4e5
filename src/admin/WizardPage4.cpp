/*
 * Shows the rights for the home folder as check boxes and later writes the choice into a folder
 * supplied by the caller.
 */
#include "admin/WizardPage4.h"

#include "accounts/Directory.h"
#include "admin/PermissionBoxes.h"
#include "admin/WizardPageLayout.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Each row ties a caption to the CDirectory member it stands for, so a further right needs a row
// here and a flag there.
CWizardPage4::CWizardPage4(QWidget* parent)
    : QWizardPage(parent), m_pRights(new CPermissionBoxes(
                               {{u"允許下載"_s, &CDirectory::m_bAllowDownload, 1053},
                                {u"允許上傳"_s, &CDirectory::m_bAllowUpload, 1054},
                                {u"允許重新命名"_s, &CDirectory::m_bAllowRename, 1055},
                                {u"允許刪除"_s, &CDirectory::m_bAllowDelete, 1056},
                                {u"允許新增資料夾"_s, &CDirectory::m_bAllowCreateDirectory, 1057},
                                {u"允許瀏覽檔案及目錄 (建議)"_s, &CDirectory::m_bAllowList, 1134}},
                               this))
{
    SetHeaderTitle(*this, u"權限"_s);
    // A temporary that only carries the starting ticks; the page keeps no folder of its own.
    CDirectory initial;
    initial.m_bAllowDownload = true;
    initial.m_bAllowList = true;
    m_pRights->Show(initial);
    auto* pLayout = new QVBoxLayout(this);
    AddWizardText(*pLayout, u"請指定這個帳號的權限。\n\n"
                            u"指定的權限範圍僅限於上一步驟所指定根目錄範圍內，"
                            u"建議您至少授權允許瀏覽檔案的權限。"_s);
    pLayout->addWidget(m_pRights);
    pLayout->addStretch(1);
}

void CWizardPage4::CopyTo(CDirectory& folder) const
{
    m_pRights->CopyTo(folder);
}
