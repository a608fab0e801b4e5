#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QWidget>

class CBlueListCtrl;
class CFTPServer;
class QMenu;
class QStandardItemModel;

// The online users page: one row per connection, keyed by its thread id
// (column 0, kept at width 0), with the user, the address, the login time,
// the status, the download progress drawn as a bar and the average speed.
// The server's events fill it; the operator can end the selected
// connections or have their addresses blocked. Status, progress and speed
// reach the rows a few times a second: a busy server reports them
// thousands of times a second, far faster than anyone reads them, and
// every change would repaint the list.
//
// Threads: main thread only.
class COnlineUsersPage : public QWidget
{
    Q_OBJECT

public:
    enum Column
    {
        ThreadId,
        User,
        Address,
        LoginTime,
        Status,
        Progress,
        Speed,
        ColumnCount
    };

    // The server must outlive the page.
    explicit COnlineUsersPage(CFTPServer& server, QWidget* parent = nullptr);

    void AddOrRefreshUser(unsigned nThreadId, const QString& user, const QString& address);
    void RemoveUser(unsigned nThreadId);
    // Each ends the connection instead when it has no row: the window has
    // lost track of it, and a connection nobody can see must not go on.
    void SetStatus(unsigned nThreadId, const QString& status);
    void SetProgress(unsigned nThreadId, int nPercent);
    void SetSpeed(unsigned nThreadId, int nKBPerSecond);

    void DisconnectSelected();
    // Emits BlockAddress for the address of every selected row.
    void BlockSelected();
    void SetContextMenu(QMenu& menu);

signals:
    void BlockAddress(const QString& address);

protected:
    // Sizes the columns whenever the list's client area changes size.
    bool eventFilter(QObject* pWatched, QEvent* event) override;

private:
    void SizeColumns();
    int FindRow(unsigned nThreadId) const;
    void SetCell(unsigned nThreadId, Column column, const QString& text);
    void ShowPendingCells();
    QList<int> SelectedRows() const;

    CFTPServer& m_Server;
    QStandardItemModel* m_pModel;
    // The row of each connection, by thread id: the page is told about every
    // transfer step, and searching the rows for each one cost more than the
    // rest of the window's work together.
    QHash<unsigned, QPersistentModelIndex> m_Rows;
    // The newest text of each changed cell, by thread id and column, until
    // m_Refresh shows them.
    QHash<std::pair<unsigned, int>, QString> m_PendingCells;
    QTimer m_Refresh;
    CBlueListCtrl* m_pList;
};
