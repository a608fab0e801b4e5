#pragma once

#include "accounts/Directory.h"

#include <QDialog>

class CPermissionBoxes;
class QLineEdit;
class QPushButton;

// Edits one virtual directory of an account: its physical folder, the alias
// it has in the user's root, and its six rights. OK is offered only while
// both the folder and the alias are filled in, and taken only for a folder
// that exists.
class CDirectoryDlg : public QDialog
{
    Q_OBJECT

public:
    // Titled "新增虛擬目錄" or "設定虛擬目錄" by the command that opens it.
    CDirectoryDlg(const QString& title, const CDirectory& folder, QWidget* parent);

    // The folder as edited; never the home folder.
    CDirectory Folder() const;

    void accept() override;

private:
    void Browse();
    void EnableOk();

    QLineEdit* m_pPath;
    QLineEdit* m_pAlias;
    CPermissionBoxes* m_pRights;
    QPushButton* m_pOk;
};
