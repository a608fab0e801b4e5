#pragma once

#include "accounts/User.h"
#include "accounts/UserManager.h"

#include <QList>
#include <QWidget>
#include <optional>

class CAccountPage1;
class CAccountPage2;
class CAccountPage3;
class CAccountPage4;
class CAppSettings;
class CBlueListCtrl;
class COneNoteTabCtrl;
class QStandardItem;
class QStandardItemModel;

// The accounts page: the accounts in a sorted list on the left, the
// selected one in four tabs on the right (general, virtual directories,
// limits, notes). The page edits a working copy of every account and hands
// the whole copy to the account store after each edit, so nothing waits for
// an apply step. Changes made elsewhere (SITE commands, quota bookkeeping)
// arrive through the store's change listener.
//
// Threads: main thread only; the store's listener hops over to it.
class CUserAccountPage : public QWidget
{
    Q_OBJECT

public:
    // Both must outlive the page.
    CUserAccountPage(CUserManager& users, const CAppSettings& settings, QWidget* parent = nullptr);
    ~CUserAccountPage() override;

    void AddAccount();
    void RenameAccount();
    void CopyAccount();
    void DeleteAccount();
    void AddFolder();
    void EditFolder();
    void DeleteFolder();
    // True when the wizard ended with Finish and its account was stored.
    bool RunAccountWizard();

signals:
    // The store held no account when the page was made: the operator is
    // offered the account wizard once the window is up.
    void AccountWizardWanted();

protected:
    // Page Up and Page Down in the account list go to its first and last row.
    bool eventFilter(QObject* pWatched, QEvent* event) override;

private:
    QWidget* BuildTabs();
    void BuildMenus();
    QStandardItem* NewRow(int nAccount) const;
    void FillList();
    int InsertRow(int nAccount);
    // Shows the account's name and state in its row, and keeps the order.
    void RefreshRow(int nAccount);
    void SelectRow(int nRow);
    int RowCount() const;
    int AccountOfRow(int nRow) const;
    int RowOfAccount(int nAccount) const;
    int SelectedAccount() const;
    // The account of that name, without regard to case; -1 when none.
    int FindAccount(const QString& name) const;
    CUser NewAccount(const QString& name) const;
    // Asks for a name with the name dialog; none when cancelled, or when the
    // name is refused (said to the operator). The account named `ownName`
    // may keep its name.
    std::optional<QString> AskName(const QString& title, const QString& proposal,
                                   const QString& ownName = {});
    // The selected account's name; empty when none is selected.
    QString SelectedName() const;
    void AppendAccount(const CUser& user);
    // Removes the account; when it was the selected one, the row before it
    // is selected.
    void RemoveAccount(int nAccount);
    void ShowSelectedAccount();
    void SaveSelectedAccount();
    void SetPassword(const QString& password);
    void ShowFolders(int nSelectFolder);
    void Store();
    void OnAccountChanged(const QString& name, AccountChange change);
    void TakeStoredAccount(const QString& name, bool bSelect);
    void ReloadAll();

    CUserManager& m_Users;
    const CAppSettings& m_Settings;
    QList<CUser> m_Accounts; // the working copy
    QStandardItemModel* m_pModel;
    CBlueListCtrl* m_pList;
    COneNoteTabCtrl* m_pTabs;
    CAccountPage1* m_pGeneral;
    CAccountPage2* m_pFolders;
    CAccountPage3* m_pLimits;
    CAccountPage4* m_pNotes;
    bool m_bShowing = false; // the tabs are being filled: their signals are no edits
};
