/*
 * Shows the rights of a folder as check boxes and writes them back. Each box carries a pointer to
 * a bool member of CDirectory, so showing, copying and granting are loops over the boxes that name
 * no right themselves. The descriptions and the check boxes sit in two lists that share their
 * indexes.
 */
#include "admin/PermissionBoxes.h"

#include "accounts/Directory.h"

#include <QCheckBox>
#include <QGridLayout>

using namespace Qt::StringLiterals;

CPermissionBoxes::CPermissionBoxes(const std::vector<Box>& boxes, QWidget* parent)
    : QWidget(parent), m_Boxes(boxes)
{
    auto* pLayout = new QGridLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    // Rounds up, and the boxes fill the first column before the second: 6 boxes give 3 rows, and
    // box 4 lands in row 1, column 1. With no boxes this is 0, but the loop that divides by it
    // does not run.
    const int nRows = int(boxes.size() + 1) / 2;
    for (int i = 0; i < int(boxes.size()); ++i) {
        auto* pCheck = new QCheckBox(boxes[i].strLabel, this);
        pCheck->setProperty("controlId", boxes[i].nControlId);
        // clicked, unlike toggled, stays silent when Show or Grant sets a box from code.
        connect(pCheck, &QCheckBox::clicked, this, &CPermissionBoxes::Clicked);
        pLayout->addWidget(pCheck, i % nRows, i / nRows);
        m_Checks.append(pCheck);
    }
    // A label naming the boxes leads to the first.
    if (!m_Checks.isEmpty())
        setFocusProxy(m_Checks.front());
}

std::vector<CPermissionBoxes::Box> CPermissionBoxes::EditorBoxes(int nFirstId)
{
    return {{u"允許下載(&D)"_s, &CDirectory::m_bAllowDownload, nFirstId},
            {u"允許上傳(&U)"_s, &CDirectory::m_bAllowUpload, nFirstId + 1},
            {u"允許刪除(&T)"_s, &CDirectory::m_bAllowDelete, nFirstId + 2},
            {u"允許重新命名(&R)"_s, &CDirectory::m_bAllowRename, nFirstId + 3},
            {u"允許新增資料夾(&C)"_s, &CDirectory::m_bAllowCreateDirectory, nFirstId + 4},
            {u"允許瀏覽目錄(&I)"_s, &CDirectory::m_bAllowList, nFirstId + 5}};
}

void CPermissionBoxes::Show(const CDirectory& folder)
{
    for (qsizetype i = 0; i < m_Checks.size(); ++i)
        m_Checks[i]->setChecked(folder.*m_Boxes[i].pRight);
}

void CPermissionBoxes::Clear()
{
    Show(CDirectory());
}

// Rights without a box keep the value they had in the folder.
void CPermissionBoxes::CopyTo(CDirectory& folder) const
{
    for (qsizetype i = 0; i < m_Checks.size(); ++i)
        folder.*m_Boxes[i].pRight = m_Checks[i]->isChecked();
}

bool CPermissionBoxes::GrantsNoFileRight() const
{
    CDirectory rights;
    CopyTo(rights);
    return !rights.m_bAllowDownload && !rights.m_bAllowUpload && !rights.m_bAllowRename &&
           !rights.m_bAllowDelete && !rights.m_bAllowCreateDirectory;
}

// Only ever checks a box; a right that has no box here is ignored.
void CPermissionBoxes::Grant(bool CDirectory::*pRight)
{
    for (qsizetype i = 0; i < m_Checks.size(); ++i) {
        if (m_Boxes[i].pRight == pRight)
            m_Checks[i]->setChecked(true);
    }
}
