#pragma once

#include <QWidget>

class CBlueListCtrl;
class QMenu;
class QStandardItemModel;

// The guest messages page: the messages left with SITE MSG during this run,
// one row each (address, guest, time, text). They live only in this list.
//
// Threads: main thread only.
class CMessagesPage : public QWidget
{
    Q_OBJECT

public:
    explicit CMessagesPage(QWidget* parent = nullptr);

    void AddMessage(const QString& user, const QString& address, const QString& text);
    void Copy() const;
    void Export();
    void DeleteSelected();
    void SetContextMenu(QMenu& menu);

protected:
    // Sizes the columns whenever the list's client area changes size.
    bool eventFilter(QObject* pWatched, QEvent* event) override;

private:
    void SizeColumns();
    QString AllMessages() const;

    QStandardItemModel* m_pModel;
    CBlueListCtrl* m_pList;
};
