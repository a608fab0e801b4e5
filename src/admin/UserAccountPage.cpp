/*
 * Edits the accounts through a working copy, m_Accounts, shown as a sorted list beside the tabs.
 * Each row stores the index of its account, because sorting separates row numbers from account
 * indexes. A selection change fills the tabs; an edit there is copied back into the working copy,
 * and Store hands the whole list to the user manager. Changes reported by the manager are brought
 * to the main thread, where OnAccountChanged updates, adds or removes one account, or the whole
 * list is read again.
 */
#include "admin/UserAccountPage.h"

#include "admin/AccountControlIds.h"
#include "admin/AccountIcons.h"
#include "admin/AccountPage1.h"
#include "admin/AccountPage2.h"
#include "admin/AccountPage3.h"
#include "admin/AccountPage4.h"
#include "admin/NamedControl.h"
#include "admin/PageControls.h"
#include "controls/BlueListCtrl.h"
#include "controls/OneNoteTabCtrl.h"
#include "controls/WidgetColor.h"
#include "foundation/MainThreadCall.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStandardItemModel>

using namespace Qt::StringLiterals;

namespace {
constexpr int AccountRole = Qt::UserRole;  // the row's index in the working copy
constexpr int SortRole = Qt::UserRole + 1; // the name, case folded
constexpr int ListWidth = 180;

QColor PageBlue()
{
    return QColor(221, 237, 254);
}
} // namespace

CUserAccountPage::CUserAccountPage(CUserManager& users, const CAppSettings& settings,
                                   QWidget* parent)
    : QWidget(parent), m_Users(users), m_Settings(settings),
      m_pModel(new QStandardItemModel(0, 1, this)),
      m_pList(NewPageList(this, m_pModel, u"accountList"_s, AccountControl::AccountList)),
      m_pTabs(new COneNoteTabCtrl(this)), m_pGeneral(new CAccountPage1),
      m_pFolders(new CAccountPage2), m_pLimits(new CAccountPage3), m_pNotes(new CAccountPage4)
{
    m_pModel->setHorizontalHeaderLabels({u"帳號"_s});
    m_pModel->setSortRole(SortRole);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setFixedWidth(ListWidth);
    m_pList->installEventFilter(this);
    // The connection belongs to the list's present selection model; giving the list another model
    // would replace that and lose it.
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CUserAccountPage::ShowSelectedAccount);
    connect(m_pList, &QAbstractItemView::doubleClicked, this, &CUserAccountPage::RenameAccount);

    auto* pLayout = new QHBoxLayout(this);
    pLayout->addWidget(m_pList);
    pLayout->addWidget(BuildTabs(), 1);
    BuildMenus();

    m_Users.GetUserList(m_Accounts);
    FillList();
    SelectRow(0);
    // With no accounts no selection signal comes, so this call is what empties and disables the
    // tabs.
    ShowSelectedAccount();
    // Changes come from any thread; each is shown before that thread goes on.
    m_Users.SetChangeListener(
        [pPage = QPointer<CUserAccountPage>(this)](const QString& name, AccountChange change) {
            // The lambda captures the caller's arguments by reference, which holds only because
            // the caller waits. The pointer is tested on the main thread, where the page is
            // destroyed, so it cannot vanish between test and call.
            CallOnMainThread([&] {
                if (pPage)
                    pPage->OnAccountChanged(name, change);
            });
        });
    // Queued, because a signal sent from the constructor would come before the creator of the page
    // could connect to it.
    if (m_Accounts.isEmpty())
        QMetaObject::invokeMethod(this, &CUserAccountPage::AccountWizardWanted,
                                  Qt::QueuedConnection);
}

CUserAccountPage::~CUserAccountPage()
{
    m_Users.SetChangeListener({});
}

QWidget* CUserAccountPage::BuildTabs()
{
    NamedControl(m_pTabs, u"accountTabs"_s, AccountControl::Tabs);
    const std::pair<QString, QWidget*> tabs[] = {{u"ㄧ般設定"_s, m_pGeneral},
                                                 {u"虛擬目錄"_s, m_pFolders},
                                                 {u"進階設定"_s, m_pLimits},
                                                 {u"備註資料"_s, m_pNotes}};
    for (const auto& [title, pTab] : tabs) {
        // Without a filled background the Window colour set below would not be painted.
        pTab->setAutoFillBackground(true);
        SetWidgetColor(*pTab, QPalette::Window, PageBlue());
        m_pTabs->AddPage(title, pTab);
    }
    connect(m_pGeneral, &CAccountPage1::Edited, this, &CUserAccountPage::SaveSelectedAccount);
    connect(m_pGeneral, &CAccountPage1::PasswordTyped, this, &CUserAccountPage::SetPassword);
    connect(m_pLimits, &CAccountPage3::Edited, this, &CUserAccountPage::SaveSelectedAccount);
    connect(m_pNotes, &CAccountPage4::Edited, this, &CUserAccountPage::SaveSelectedAccount);
    // The folder tab has no Edited connection: its changes go through the folder commands, and
    // SaveSelectedAccount does not copy from it.
    connect(m_pFolders, &CAccountPage2::FolderActivated, this, &CUserAccountPage::EditFolder);
    return m_pTabs;
}

void CUserAccountPage::BuildMenus()
{
    auto* pAccountMenu = new QMenu(this);
    pAccountMenu->setObjectName(u"accountMenu"_s);
    pAccountMenu->addAction(u"新增帳號..."_s, this, &CUserAccountPage::AddAccount);
    pAccountMenu->addAction(u"修改帳號名稱..."_s, this, &CUserAccountPage::RenameAccount);
    pAccountMenu->addAction(u"複製帳號..."_s, this, &CUserAccountPage::CopyAccount);
    pAccountMenu->addAction(u"刪除帳號"_s, this, &CUserAccountPage::DeleteAccount);
    AttachContextMenu(*m_pList, *pAccountMenu);
    auto* pFolderMenu = new QMenu(this);
    pFolderMenu->setObjectName(u"folderMenu"_s);
    pFolderMenu->addAction(u"新增虛擬目錄..."_s, this, &CUserAccountPage::AddFolder);
    pFolderMenu->addAction(u"設定虛擬目錄..."_s, this, &CUserAccountPage::EditFolder);
    pFolderMenu->addAction(u"刪除虛擬目錄"_s, this, &CUserAccountPage::DeleteFolder);
    m_pFolders->SetContextMenu(*pFolderMenu);
}

// The stored index stays right only while the accounts before it keep their places, so a removal
// from m_Accounts must be followed by FillList.
QStandardItem* CUserAccountPage::NewRow(int nAccount) const
{
    const CUser& user = m_Accounts[nAccount];
    auto* pItem = new QStandardItem(AccountIcon(user.m_bAccountDisabled), user.m_strName);
    pItem->setData(nAccount, AccountRole);
    pItem->setData(user.m_strName.toCaseFolded(), SortRole);
    return pItem;
}

// The account must already have a row. The sort comes last because a changed name can move the
// row; the selection moves with it.
void CUserAccountPage::RefreshRow(int nAccount)
{
    const CUser& user = m_Accounts[nAccount];
    QStandardItem* pRow = m_pModel->item(RowOfAccount(nAccount));
    pRow->setText(user.m_strName);
    pRow->setData(user.m_strName.toCaseFolded(), SortRole);
    pRow->setIcon(AccountIcon(user.m_bAccountDisabled));
    m_pModel->sort(0);
}

void CUserAccountPage::FillList()
{
    m_pModel->removeRows(0, m_pModel->rowCount());
    for (int i = 0; i < m_Accounts.size(); ++i)
        m_pModel->appendRow(NewRow(i));
    m_pModel->sort(0);
}

// Returns the row after sorting, not the one appended: "bob" added to "anna" and "carl" goes in as
// row 2 and ends as row 1.
int CUserAccountPage::InsertRow(int nAccount)
{
    m_pModel->appendRow(NewRow(nAccount));
    m_pModel->sort(0);
    return RowOfAccount(nAccount);
}

// A row out of range is ignored, so callers may pass the -1 of a failed search or of an empty
// list.
void CUserAccountPage::SelectRow(int nRow)
{
    if (nRow >= 0 && nRow < RowCount())
        m_pList->setCurrentIndex(m_pModel->index(nRow, 0));
}

int CUserAccountPage::RowCount() const
{
    return m_pModel->rowCount();
}

// The row must exist: a missing one would read as 0, which is a real account index.
int CUserAccountPage::AccountOfRow(int nRow) const
{
    return m_pModel->index(nRow, 0).data(AccountRole).toInt();
}

int CUserAccountPage::RowOfAccount(int nAccount) const
{
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        if (AccountOfRow(nRow) == nAccount)
            return nRow;
    }
    return -1;
}

int CUserAccountPage::SelectedAccount() const
{
    const QModelIndexList rows = m_pList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const int nAccount = rows.front().data(AccountRole).toInt();
    // RemoveAccount and ReloadAll shrink m_Accounts before the rows are rebuilt, so a row can
    // briefly hold an index past the end.
    return nAccount < m_Accounts.size() ? nAccount : -1;
}

// Case is ignored, so "Bob" finds "bob"; -1 means no such account.
int CUserAccountPage::FindAccount(const QString& name) const
{
    for (int i = 0; i < m_Accounts.size(); ++i) {
        if (m_Accounts[i].m_strName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A new account goes to the end, so the indexes stored in other rows stay valid and one new row is
// enough.
void CUserAccountPage::AppendAccount(const CUser& user)
{
    m_Accounts.append(user);
    SelectRow(InsertRow(int(m_Accounts.size() - 1)));
    ShowSelectedAccount();
}

void CUserAccountPage::RemoveAccount(int nAccount)
{
    // Selection, name and row are noted before the removal, which shifts the later indexes and
    // rebuilds the rows. Deleting the selected account in row 2 selects row 1, and in row 0 the
    // new row 0; otherwise the selected account is found again by name, as its index may have
    // changed.
    const int nSelected = SelectedAccount();
    const QString selectedName = SelectedName();
    const int nRow = RowOfAccount(nAccount);
    m_Accounts.removeAt(nAccount);
    FillList();
    if (nSelected == nAccount)
        SelectRow(std::max(nRow - 1, 0));
    else
        SelectRow(RowOfAccount(FindAccount(selectedName)));
    ShowSelectedAccount();
}

void CUserAccountPage::ShowSelectedAccount()
{
    const int nAccount = SelectedAccount();
    const CUser* pUser = nAccount >= 0 ? &m_Accounts[nAccount] : nullptr;
    // While the flag is set, an Edited signal raised by filling the fields ends at the top of
    // SaveSelectedAccount; otherwise half-filled tabs could be copied over the account.
    m_bShowing = true;
    m_pGeneral->Show(pUser);
    m_pFolders->Show(pUser);
    m_pLimits->Show(pUser);
    m_pNotes->Show(pUser);
    m_bShowing = false;
    for (QWidget* pTab : {static_cast<QWidget*>(m_pGeneral), static_cast<QWidget*>(m_pFolders),
                          static_cast<QWidget*>(m_pLimits), static_cast<QWidget*>(m_pNotes)})
        pTab->setEnabled(pUser != nullptr);
    if (pUser)
        RefreshRow(nAccount);
}

void CUserAccountPage::SaveSelectedAccount()
{
    const int nAccount = SelectedAccount();
    if (m_bShowing || nAccount < 0)
        return;
    CUser& user = m_Accounts[nAccount];
    m_pGeneral->CopyTo(user);
    m_pLimits->CopyTo(user);
    m_pNotes->CopyTo(user);
    RefreshRow(nAccount);
    Store();
}

void CUserAccountPage::SetPassword(const QString& password)
{
    const int nAccount = SelectedAccount();
    if (nAccount < 0)
        return;
    // The password goes into the working copy first, since the save below stores that copy
    // together with the other fields.
    m_Accounts[nAccount].SetPassword(password);
    SaveSelectedAccount();
}

void CUserAccountPage::Store()
{
    m_Users.UpdateUserList(m_Accounts);
}

bool CUserAccountPage::eventFilter(QObject* pWatched, QEvent* event)
{
    if (pWatched == m_pList && event->type() == QEvent::KeyPress) {
        const int nKey = static_cast<QKeyEvent*>(event)->key();
        if (nKey == Qt::Key_PageUp || nKey == Qt::Key_PageDown) {
            // Page Up goes to the first account and Page Down to the last. Returning true keeps
            // the list from also scrolling by a page.
            SelectRow(nKey == Qt::Key_PageUp ? 0 : RowCount() - 1);
            return true;
        }
    }
    return QWidget::eventFilter(pWatched, event);
}

// A change of an account other than the selected one leaves the selection
// where it is: quota bookkeeping changes accounts on every upload, and the
// operator's typing must stay with the account being edited.
void CUserAccountPage::OnAccountChanged(const QString& name, AccountChange change)
{
    if (change == ACCOUNT_DELETED) {
        const int nAccount = FindAccount(name);
        if (nAccount >= 0)
            RemoveAccount(nAccount);
        return;
    }
    // A change to an account the working copy does not know is dropped unless it was just added.
    if (change == ACCOUNT_ADDED || FindAccount(name) >= 0)
        TakeStoredAccount(name, change == ACCOUNT_ADDED);
}

void CUserAccountPage::TakeStoredAccount(const QString& name, bool bSelect)
{
    CUser user;
    if (!m_Users.GetUser(name, user)) {
        // Renamed or gone meanwhile: the store's own list is the truth.
        ReloadAll();
        return;
    }
    const int nAccount = FindAccount(name);
    if (nAccount < 0) {
        AppendAccount(user);
        return;
    }
    // Overwriting in place keeps the index, so no other row needs touching.
    m_Accounts[nAccount] = user;
    RefreshRow(nAccount);
    if (bSelect)
        SelectRow(RowOfAccount(nAccount));
    // The tabs are filled again only for the account they show, so a change to another one does
    // not disturb typing.
    if (SelectedAccount() == nAccount)
        ShowSelectedAccount();
}

void CUserAccountPage::ReloadAll()
{
    const QString selectedName = SelectedName();
    m_Accounts.clear();
    m_Users.GetUserList(m_Accounts);
    FillList();
    // If the selected account is gone, both searches give -1 and the first row is selected
    // instead.
    SelectRow(std::max(RowOfAccount(FindAccount(selectedName)), 0));
    ShowSelectedAccount();
}
