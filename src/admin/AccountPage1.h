#pragma once

#include <QWidget>

class CPermissionBoxes;
class CUser;
class QCheckBox;
class QLineEdit;

// The general tab of the account page: the password, the account's three
// flags, and its home folder with the folder's rights.
//
// The password box never shows the stored password; what the operator types
// there replaces it, and an empty box leaves it as it is. The home path is
// taken only when the operator has finished typing it (Enter, or the focus
// leaves the box) or has chosen it with the folder browser, and only when it
// names an existing folder; while the text names none it is shown in red.
class CAccountPage1 : public QWidget
{
    Q_OBJECT

public:
    explicit CAccountPage1(QWidget* parent = nullptr);

    // Null: every field empty.
    void Show(const CUser* pUser);
    // The flags, and the home path and rights into every home folder (into a
    // new one when the account has no folder at all).
    void CopyTo(CUser& user) const;

signals:
    // The operator changed a flag, a right or the home folder.
    void Edited();
    // The operator typed a password that is not empty.
    void PasswordTyped(const QString& password);

private:
    QWidget* BuildGeneralGroup();
    QWidget* BuildHomeGroup();
    void ConfirmAdministrator();
    void TakeTypedHome();
    void BrowseHome();
    bool TakeHome(const QString& path);
    void ShowHome(const QString& path);
    void MarkMissingHome();

    QLineEdit* m_pPassword;
    QCheckBox* m_pDisabled;
    QCheckBox* m_pChangePassword;
    QCheckBox* m_pAdministrator;
    QLineEdit* m_pHome;
    CPermissionBoxes* m_pRights;
    QString m_strHome; // the home folder's path as stored
};
