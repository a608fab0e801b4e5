#pragma once

#include <QDateTime>
#include <QWidget>

class CBlueListCtrl;
class QComboBox;
class QMenu;
class QStandardItemModel;
class QTimer;

// The statistics page: the server's counters with the uptime clock, and a
// view of the transfer records in reports.xml by category, built only on
// demand (at creation, when the category changes, on refresh) and sorted by
// a click on a column heading.
//
// Threads: main thread only.
class CStatisticsPage : public QWidget
{
    Q_OBJECT

public:
    // The rows of the counter list whose text the window sets.
    static constexpr int ReceivedRow = 6;
    static constexpr int SentRow = 7;
    static constexpr int StartTimeRow = 10;
    static constexpr int UptimeRow = 11;

    explicit CStatisticsPage(QWidget* parent = nullptr);

    // A COUNTER_* index; other indexes are ignored.
    void SetCounter(int nIndex, int nValue);
    // A start time in the start-time row starts the uptime clock from now,
    // "停止" stops it.
    void SetRowText(int nRow, const QString& text);
    void ReloadRecords();
    void SetContextMenu(QMenu& menu);

    // "01:02:03", "1 day, 01:02:03", "2 days, 01:02:03".
    static QString UptimeText(qint64 nSeconds);

private:
    void BuildCounterList();
    void BuildRecordView();
    void ShowUptime();
    void SortRecords(int nColumn);

    QStandardItemModel* m_pCounters;
    CBlueListCtrl* m_pCounterList;
    QComboBox* m_pCategory;
    QStandardItemModel* m_pRecords;
    CBlueListCtrl* m_pRecordView;
    QTimer* m_pUptimeTimer;
    QDateTime m_StartTime;
    int m_nSortColumn = 0;
    bool m_bAscending = true;
};
