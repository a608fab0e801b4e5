/*
 * Lets the operator edit the IP filter list, its mode, the login failure limit and the FXP switch.
 * The switches go to the running server and to the settings at once. List edits change the model
 * first and then pass through SaveIPList, which offers all rows to the security manager and brings
 * the page back in line with what it kept. Changes made elsewhere arrive through the manager's
 * change listener, which reloads the rows on the main thread.
 */
#include "admin/SecurityPage.h"

#include "accounts/IpFilterEntry.h"
#include "accounts/SecurityManager.h"
#include "admin/AddIPDlg.h"
#include "admin/AutoSizeColumns.h"
#include "admin/UserPrompts.h"
#include "controls/BlueListCtrl.h"
#include "foundation/AppSettings.h"
#include "foundation/MainThreadCall.h"
#include "server/FTPServer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kSettings = u"Settings";
constexpr int MaxLoginAttemptsLimit = 9999;

QString Caption()
{
    return u"Quillon Tarvex"_s;
}

QPushButton* NewButton(const QString& text, const QString& name)
{
    auto* pButton = new QPushButton(text);
    pButton->setObjectName(name);
    return pButton;
}
} // namespace

// The groups must be built before LoadSettings, which looks up the mode buttons by id. The
// listener is set only after the first ReloadList, and m_bInitialised comes last so that loading
// the settings does not write them back.
CSecurityPage::CSecurityPage(CFTPServer& server, CAppSettings& settings, QWidget* parent)
    : QWidget(parent), m_Server(server), m_Settings(settings),
      m_pModel(new QStandardItemModel(0, ColumnCount, this)), m_pList(new CBlueListCtrl),
      m_pModes(new QButtonGroup(this)), m_pMaxAttempts(new QSpinBox),
      m_pAllowForeign(new QCheckBox(u"允許外部 IP 執行 PORT 命令"_s)), m_pMenu(new QMenu(this))
{
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(NewFilterGroup(), 1);
    pLayout->addWidget(NewLoginGroup());
    pLayout->addWidget(NewFxpGroup());
    BuildMenu();
    LoadSettings();
    ReloadList();
    // A connection thread that changes the list (SITE ADDIP, DELIP) waits
    // here until the page shows the change, as for a sent message. The
    // store may still call a listener that is being removed, so the call
    // checks that the page is still there.
    m_Server.GetSecurityManager().SetChangeListener([page = QPointer<CSecurityPage>(this)] {
        CallOnMainThread([page] {
            if (page)
                page->ReloadList();
        });
    });
    m_bInitialised = true;
}

// The listener is removed first, so that the manager does not keep one for a page that is gone.
// The filter mode written here is the one last loaded or clicked.
CSecurityPage::~CSecurityPage()
{
    m_Server.GetSecurityManager().SetChangeListener({});
    m_Settings.WriteInt(kSettings, u"IPFilterMode", m_nFilterMode);
}

QWidget* CSecurityPage::NewFilterGroup()
{
    auto* pGroup = new QGroupBox(u"IP 位址限制"_s);
    auto* pLayout = new QVBoxLayout(pGroup);
    const QString modes[] = {u"不限制連線 IP"_s, u"拒絕下列 IP 連線"_s, u"僅授權下列 IP 連線"_s};
    for (int nMode = 0; nMode < 3; ++nMode) {
        auto* pRadio = new QRadioButton(modes[nMode]);
        pRadio->setObjectName(u"filterMode%1"_s.arg(nMode));
        // The button id is the filter mode itself, so the order of the texts above fixes the
        // numbers that the server and the settings receive.
        m_pModes->addButton(pRadio, nMode);
        // Only the button and its text take clicks, not the row beside them.
        pLayout->addWidget(pRadio, 0, Qt::AlignLeft);
    }
    // idClicked reports clicks only, so checking a button in LoadSettings does not come back to
    // SetFilterMode.
    connect(m_pModes, &QButtonGroup::idClicked, this, &CSecurityPage::SetFilterMode);

    m_pModel->setHorizontalHeaderLabels({u"IP 位址"_s, u"IP 位址 (區段終點)"_s});
    m_pList->setModel(m_pModel);
    m_pList->setObjectName(u"ipList"_s);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The edit and delete commands work on one row at a time.
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_pList, &QAbstractItemView::doubleClicked, this, &CSecurityPage::EditSelected);
    pLayout->addWidget(m_pList, 1);

    QPushButton* pAdd = NewButton(u"新增 IP 位址"_s, u"addAddressButton"_s);
    QPushButton* pEdit = NewButton(u"編輯 IP 位址"_s, u"editAddressButton"_s);
    QPushButton* pDelete = NewButton(u"刪除 IP 位址"_s, u"deleteAddressButton"_s);
    connect(pAdd, &QPushButton::clicked, this, &CSecurityPage::AddEntry);
    connect(pEdit, &QPushButton::clicked, this, &CSecurityPage::EditSelected);
    connect(pDelete, &QPushButton::clicked, this, &CSecurityPage::DeleteSelected);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(pAdd);
    pButtons->addWidget(pEdit);
    pButtons->addWidget(pDelete);
    pLayout->addLayout(pButtons);
    return pGroup;
}

QWidget* CSecurityPage::NewLoginGroup()
{
    auto* pGroup = new QGroupBox(u"登入失敗保護"_s);
    m_pMaxAttempts->setObjectName(u"maxLoginAttempts"_s);
    m_pMaxAttempts->setRange(0, MaxLoginAttemptsLimit);
    // valueChanged also fires when LoadSettings sets the value, which is why the slot checks
    // m_bInitialised. By default it fires while typing too: entering 25 applies 2 and then 25.
    connect(m_pMaxAttempts, &QSpinBox::valueChanged, this, &CSecurityPage::SetMaxLoginAttempts);
    auto* pLayout = new QHBoxLayout(pGroup);
    pLayout->addWidget(new QLabel(u"連線登入失敗"_s));
    pLayout->addWidget(m_pMaxAttempts);
    pLayout->addWidget(new QLabel(u"次以後，自動加入 IP 限制清單 ( 0 代表不限制)"_s));
    pLayout->addStretch();
    return pGroup;
}

QWidget* CSecurityPage::NewFxpGroup()
{
    auto* pGroup = new QGroupBox(u"啟用 FXP"_s);
    m_pAllowForeign->setObjectName(u"allowForeignAddress"_s);
    connect(m_pAllowForeign, &QCheckBox::clicked, this, &CSecurityPage::SetAllowForeignAddress);
    auto* pLayout = new QVBoxLayout(pGroup);
    pLayout->addWidget(m_pAllowForeign, 0, Qt::AlignLeft);
    return pGroup;
}

void CSecurityPage::BuildMenu()
{
    m_pMenu->setObjectName(u"securityMenu"_s);
    m_pMenu->addAction(u"新增 IP 位址..."_s, this, &CSecurityPage::AddEntry);
    m_pMenu->addAction(u"編輯 IP 位址..."_s, this, &CSecurityPage::EditSelected);
    m_pMenu->addAction(u"刪除 IP 位址"_s, this, &CSecurityPage::DeleteSelected);
}

void CSecurityPage::contextMenuEvent(QContextMenuEvent* event)
{
    m_pMenu->popup(event->globalPos());
}

// A stored mode without a button leaves all three unchecked, but m_nFilterMode keeps the number.
// The spin box clamps what it shows to its range, so a stored 20000 appears as 9999 while the
// setting stays as it was.
void CSecurityPage::LoadSettings()
{
    m_nFilterMode = m_Settings.GetInt(kSettings, u"IPFilterMode");
    if (QAbstractButton* pMode = m_pModes->button(m_nFilterMode))
        pMode->setChecked(true);
    m_pMaxAttempts->setValue(m_Settings.GetInt(kSettings, u"MaxLoginAttempts"));
    // As the apply step reads it: any number but 0 allows.
    m_pAllowForeign->setChecked(m_Settings.GetInt(kSettings, u"AllowForeignAddress") != 0);
}

void CSecurityPage::SetFilterMode(int nMode)
{
    m_nFilterMode = nMode;
    m_Server.SetIPFilterMode(nMode);
    m_Settings.WriteInt(kSettings, u"IPFilterMode", nMode);
}

void CSecurityPage::SetMaxLoginAttempts(int nAttempts)
{
    // Keeps the value shown by LoadSettings from being applied and stored again.
    if (!m_bInitialised)
        return;
    m_Server.SetMaxLoginAttempts(nAttempts);
    m_Settings.WriteInt(kSettings, u"MaxLoginAttempts", nAttempts);
}

void CSecurityPage::SetAllowForeignAddress(bool bAllow)
{
    if (!m_bInitialised)
        return;
    m_Server.SetAllowForeignAddress(bAllow);
    m_Settings.WriteInt(kSettings, u"AllowForeignAddress", bAllow ? 1 : 0);
}

// Rebuilds all rows from the store, which drops the selection; SaveIPList therefore selects its
// row only afterwards.
void CSecurityPage::ReloadList()
{
    m_pModel->removeRows(0, m_pModel->rowCount());
    for (const QString& entry : m_Server.GetSecurityManager().GetIPList()) {
        AppendRow(SplitIPEntry(entry));
    }
    AutoSizeColumns(*m_pList);
}

void CSecurityPage::AppendRow(const Row& row)
{
    m_pModel->appendRow({new QStandardItem(row.first), new QStandardItem(row.second)});
}

// Gives -1 when nothing is selected, which the callers take as nothing to do.
int CSecurityPage::SelectedRow() const
{
    const QModelIndexList rows = m_pList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// A row outside the list is ignored, so -1 serves as "select nothing" after a deletion.
void CSecurityPage::SelectRow(int nRow)
{
    if (nRow < 0 || nRow >= m_pModel->rowCount())
        return;
    m_pList->setCurrentIndex(m_pModel->index(nRow, Start));
}

// Both ends must match, in any letter case. A range that merely overlaps or contains another is
// not a duplicate.
bool CSecurityPage::HasRow(const Row& row) const
{
    for (int nRow = 0; nRow < m_pModel->rowCount(); ++nRow) {
        if (m_pModel->item(nRow, Start)->text().compare(row.first, Qt::CaseInsensitive) == 0 &&
            m_pModel->item(nRow, End)->text().compare(row.second, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList CSecurityPage::RowEntries() const
{
    QStringList entries;
    for (int nRow = 0; nRow < m_pModel->rowCount(); ++nRow) {
        const QString end = m_pModel->item(nRow, End)->text();
        QString entry = m_pModel->item(nRow, Start)->text();
        if (!end.isEmpty())
            entry += u' ' + end;
        entries << entry;
    }
    return entries;
}

// Gives no row when the dialog is cancelled and also, without a message, when the list already
// holds the same row. An edit confirmed without changes falls under the second case, since the row
// then finds itself.
std::optional<CSecurityPage::Row> CSecurityPage::AskRow(CAddIPDlg::Purpose purpose,
                                                        const Row& shown)
{
    CAddIPDlg dialog(purpose, shown.first, shown.second, this);
    if (CUserPrompts::RunDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QString start = dialog.StartAddress();
    Row row{start, dialog.EndAddress().isEmpty() ? start : dialog.EndAddress()};
    if (HasRow(row))
        return std::nullopt;
    return row;
}

void CSecurityPage::AddEntry()
{
    const std::optional<Row> row = AskRow(CAddIPDlg::Purpose::Add, {});
    if (!row)
        return;
    // The row enters the model before the store has accepted it; SaveIPList takes it out again by
    // reloading if the list is refused.
    AppendRow(*row);
    SaveIPList(m_pModel->rowCount() - 1);
}

void CSecurityPage::EditSelected()
{
    const int nRow = SelectedRow();
    if (nRow < 0)
        return;
    const std::optional<Row> row =
        AskRow(CAddIPDlg::Purpose::Edit,
               {m_pModel->item(nRow, Start)->text(), m_pModel->item(nRow, End)->text()});
    if (!row)
        return;
    m_pModel->item(nRow, Start)->setText(row->first);
    m_pModel->item(nRow, End)->setText(row->second);
    SaveIPList(nRow);
}

void CSecurityPage::DeleteSelected()
{
    const int nRow = SelectedRow();
    if (nRow < 0)
        return;
    m_pModel->removeRow(nRow);
    SaveIPList(-1);
}

// Adds a single address without asking the operator, as a range that starts and ends with it. It
// does nothing when HasEntryWithLowEnd already finds the address among the rows.
void CSecurityPage::AddIPAddress(const QString& address)
{
    if (HasEntryWithLowEnd(RowEntries(), address))
        return;
    AppendRow({address, address});
    SaveIPList(m_pModel->rowCount() - 1);
}

// Offers the model's rows to the store, with three outcomes: saved; refused, where the rows return
// to the stored list; or taken but not written, where the rows stay and a warning follows. nRow is
// the row to select unless the list was refused.
void CSecurityPage::SaveIPList(int nRow)
{
    // Collected before the update, because the listener rebuilds the model during it.
    const QStringList entries = RowEntries();
    CSecurityManager& filter = m_Server.GetSecurityManager();
    // Taken, the store's listener has shown its entries again already.
    const bool bSaved = filter.UpdateIPList(entries);
    const QStringList stored = filter.GetIPList();
    // A failed update alone does not tell a refusal from a failed write. If the store now holds
    // exactly these entries, it took them and only the file is missing.
    if (!bSaved && stored != entries) {
        // Refused: the store kept its list, which the page shows again.
        ReloadList();
        QStringList refused;
        for (const QString& entry : entries) {
            // Names only the entries that are invalid and new. One that the store already holds is
            // not blamed for the refusal, even if it fails the check.
            if (!IsValidIPEntry(entry) && !stored.contains(entry))
                refused << entry;
        }
        CUserPrompts::ShowWarning(
            this, Caption(),
            u"IP 限制清單不接受這個項目 (前後不可有空白，也不可有控制字元)：\n%1"_s.arg(
                refused.join(u'\n')));
        return;
    }
    // Comes after the update, since a reload by the listener would have cleared an earlier
    // selection.
    SelectRow(nRow);
    if (!bSaved)
        CUserPrompts::ShowWarning(this, Caption(),
                                  u"無法寫入 iplist.xml，伺服器下次啟動時將失去這次的變更。"_s);
}
