#pragma once

#include <QWidget>

class CBlueListCtrl;
class CUser;
class QMenu;
class QStandardItemModel;

// The virtual directory tab of the account page: one row per folder of the
// account that is not its home folder (path, alias, rights), each row
// carrying the folder's index in the account's folder list.
class CAccountPage2 : public QWidget
{
    Q_OBJECT

public:
    explicit CAccountPage2(QWidget* parent = nullptr);

    // Null: an empty list.
    void Show(const CUser* pUser);
    // The folder index of the selected row; -1 when none is selected.
    int SelectedFolder() const;
    void SelectFolder(int nFolder);
    void SetContextMenu(QMenu& menu);

signals:
    // A row was double-clicked.
    void FolderActivated();

private:
    QStandardItemModel* m_pModel;
    CBlueListCtrl* m_pList;
};
