/*
 * Shows one row for each connection, keyed by its thread id. AddOrRefreshUser and RemoveUser
 * change the model at once, while status, progress and speed go through SetCell into
 * m_PendingCells and reach the model together when the timer fires. m_Rows maps a thread id to a
 * persistent index, through which FindRow gives the present row. Disconnecting only asks the
 * server; the row stays until RemoveUser is called.
 */
#include "admin/OnlineUsersPage.h"

#include "admin/PageControls.h"
#include "controls/BlueListCtrl.h"
#include "server/FTPServer.h"

#include <QEvent>
#include <QStandardItemModel>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {
constexpr int ListId = 1001;
constexpr int RefreshMs = 200;

QStringList Headings()
{
    return {u"執行緒 ID"_s, u"使用者帳號"_s, u"使用者IP 位址"_s, u"登入時間"_s,
            u"狀態"_s,      u"傳遞進度"_s,   u"平均速度"_s};
}

QString SpeedText(int nKBPerSecond)
{
    return u"%1 KB/Sec"_s.arg(nKBPerSecond);
}
} // namespace

COnlineUsersPage::COnlineUsersPage(CFTPServer& server, QWidget* parent)
    : QWidget(parent), m_Server(server), m_pModel(new QStandardItemModel(0, ColumnCount, this)),
      m_pList(NewPageList(this, m_pModel, u"onlineUsersList"_s, ListId))
{
    m_pModel->setHorizontalHeaderLabels(Headings());
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->SetProgressColumn(Progress);
    // Column 0 holds the row's key and is never seen.
    LetPageSizeColumns(*m_pList, *this);
    FillPage(*this, *m_pList);
    // A single shot: the timer rests while nothing is waiting, and SetCell starts it again.
    m_Refresh.setSingleShot(true);
    m_Refresh.setInterval(RefreshMs);
    connect(&m_Refresh, &QTimer::timeout, this, &COnlineUsersPage::ShowPendingCells);
}

// The persistent index follows its row as others go: with connections in rows 0, 1 and 2, removing
// row 0 makes the last one report row 1. Returns -1 for an unknown id or a row that is gone.
int COnlineUsersPage::FindRow(unsigned nThreadId) const
{
    const auto row = m_Rows.constFind(nThreadId);
    return row != m_Rows.cend() && row->isValid() ? row->row() : -1;
}

// A thread id already listed keeps its row and has its cells reset to those of a new connection;
// an unknown one gets a new row at the end.
void COnlineUsersPage::AddOrRefreshUser(unsigned nThreadId, const QString& user,
                                        const QString& address)
{
    // What was waiting for the row belongs to the connection's earlier life.
    for (int nColumn = User; nColumn < ColumnCount; ++nColumn)
        m_PendingCells.remove({nThreadId, nColumn});
    int nRow = FindRow(nThreadId);
    if (nRow < 0) {
        nRow = m_pModel->rowCount();
        m_pModel->insertRow(nRow);
        m_pModel->setItem(nRow, ThreadId, new QStandardItem(QString::number(nThreadId)));
        // The index points at column 0, whose item is not replaced afterwards; the loop below puts
        // new items only in the columns from User on.
        m_Rows.insert(nThreadId, QPersistentModelIndex(m_pModel->index(nRow, ThreadId)));
    }
    // The texts must follow the order of the columns from User on, since the loop subtracts User
    // to find each one.
    const QStringList cells = {user,          address, QTime::currentTime().toString(u"HH:mm:ss"_s),
                               u"尚未登入"_s, u"-1"_s, SpeedText(0)};
    for (int nColumn = User; nColumn < ColumnCount; ++nColumn)
        m_pModel->setItem(nRow, nColumn, new QStandardItem(cells.at(nColumn - User)));
}

void COnlineUsersPage::RemoveUser(unsigned nThreadId)
{
    // The row has to be looked up before its entry leaves m_Rows, as FindRow depends on that
    // entry. Texts still waiting for it are skipped by ShowPendingCells.
    const int nRow = FindRow(nThreadId);
    m_Rows.remove(nThreadId);
    if (nRow >= 0)
        m_pModel->removeRow(nRow);
}

void COnlineUsersPage::SetCell(unsigned nThreadId, Column column, const QString& text)
{
    // A report for a connection that has no row is not stored; the server is told to disconnect
    // that thread instead.
    if (FindRow(nThreadId) < 0) {
        m_Server.DisconnectThread(nThreadId);
        return;
    }
    // Keyed by thread and column, so a newer text replaces one still waiting: progress 10, 11 and
    // 12 within one interval writes only 12.
    m_PendingCells.insert({nThreadId, column}, text);
    // A running timer is not restarted, or a steady stream of reports closer together than the
    // interval would put the display off for ever.
    if (!m_Refresh.isActive())
        m_Refresh.start();
}

void COnlineUsersPage::ShowPendingCells()
{
    for (auto cell = m_PendingCells.cbegin(); cell != m_PendingCells.cend(); ++cell) {
        // The row is looked up again here, because rows may have moved or gone since the text was
        // stored.
        const int nRow = FindRow(cell.key().first);
        if (nRow >= 0)
            m_pModel->item(nRow, cell.key().second)->setText(cell.value());
    }
    m_PendingCells.clear();
}

void COnlineUsersPage::SetStatus(unsigned nThreadId, const QString& status)
{
    SetCell(nThreadId, Status, status);
}

void COnlineUsersPage::SetProgress(unsigned nThreadId, int nPercent)
{
    SetCell(nThreadId, Progress, QString::number(nPercent));
}

void COnlineUsersPage::SetSpeed(unsigned nThreadId, int nKBPerSecond)
{
    SetCell(nThreadId, Speed, SpeedText(nKBPerSecond));
}

QList<int> COnlineUsersPage::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_pList->selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

void COnlineUsersPage::DisconnectSelected()
{
    // The rows go when the server reports the ends of the connections.
    for (int nRow : SelectedRows())
        m_Server.DisconnectThread(m_pModel->item(nRow, ThreadId)->text().toUInt());
}

void COnlineUsersPage::BlockSelected()
{
    // The signal is emitted once per selected row, so two selected connections from one address
    // emit it twice.
    for (int nRow : SelectedRows())
        emit BlockAddress(m_pModel->item(nRow, Address)->text());
}

void COnlineUsersPage::SetContextMenu(QMenu& menu)
{
    AttachContextMenu(*m_pList, menu, [this] { return !SelectedRows().isEmpty(); });
}

bool COnlineUsersPage::eventFilter(QObject* pWatched, QEvent* event)
{
    if (pWatched == m_pList->viewport() && event->type() == QEvent::Resize)
        SizeColumns();
    return QWidget::eventFilter(pWatched, event);
}

void COnlineUsersPage::SizeColumns()
{
    // For a viewport 605 wide w is 100, giving 0, 100, 100, 80, 100, 120 and 100. The 20 taken
    // from the login time goes to the progress column, so the sum stays six times w.
    const int w = (m_pList->viewport()->width() - 5) / 6;
    const int widths[ColumnCount] = {0, w, w, w - 20, w, w + 20, w};
    for (int nColumn = 0; nColumn < ColumnCount; ++nColumn)
        m_pList->setColumnWidth(nColumn, widths[nColumn]);
}
