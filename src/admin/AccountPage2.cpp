/*
 * Fills the list of an account's virtual directories and translates between its rows and the
 * account's folders. Show writes each folder's array index into its row; SelectedFolder and
 * SelectFolder go by that index and not by the row number, since leaving out home folders makes
 * the two differ. The indexes are those of the last Show, so Show must run again once folders are
 * added, removed or reordered.
 */
#include "admin/AccountPage2.h"

#include "accounts/User.h"
#include "admin/AccountControlIds.h"
#include "admin/AccountRules.h"
#include "admin/PageControls.h"
#include "controls/BlueListCtrl.h"

#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Set on the path column's item only, the column that selectedRows() reports by default.
constexpr int FolderRole = Qt::UserRole;
} // namespace

CAccountPage2::CAccountPage2(QWidget* parent)
    : QWidget(parent), m_pModel(new QStandardItemModel(0, 3, this)),
      m_pList(NewPageList(this, m_pModel, u"folderList"_s, AccountControl::FolderList))
{
    m_pModel->setHorizontalHeaderLabels({u"實體路徑"_s, u"虛擬目錄"_s, u"權限"_s});
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setColumnWidth(0, 220);
    m_pList->setColumnWidth(1, 110);
    connect(m_pList, &QAbstractItemView::doubleClicked, this, &CAccountPage2::FolderActivated);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pList);
}

void CAccountPage2::Show(const CUser* pUser)
{
    m_pModel->removeRows(0, m_pModel->rowCount());
    if (!pUser)
        return;
    for (int i = 0; i < pUser->m_DirectoryArray.size(); ++i) {
        const CDirectory& folder = pUser->m_DirectoryArray[i];
        // With the folders home, A and B, A becomes row 0 with index 1 and B row 1 with index 2.
        if (folder.m_bIsHomeDir)
            continue;
        auto* pPath = new QStandardItem(folder.m_strDir);
        pPath->setData(i, FolderRole);
        m_pModel->appendRow({pPath, new QStandardItem(folder.m_strAlias),
                             new QStandardItem(PermissionText(folder))});
    }
}

int CAccountPage2::SelectedFolder() const
{
    const QModelIndexList rows = m_pList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().data(FolderRole).toInt();
}

void CAccountPage2::SelectFolder(int nFolder)
{
    // An index that no row carries, such as the home folder's, leaves the selection as it was.
    for (int nRow = 0; nRow < m_pModel->rowCount(); ++nRow) {
        const QModelIndex index = m_pModel->index(nRow, 0);
        if (index.data(FolderRole).toInt() == nFolder)
            m_pList->setCurrentIndex(index);
    }
}

void CAccountPage2::SetContextMenu(QMenu& menu)
{
    AttachContextMenu(*m_pList, menu);
}
