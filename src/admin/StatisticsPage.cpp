/*
 * Fills two lists: the server's counters, and the transfer records tallied for the chosen
 * category. SetCounter turns a counter index into a row and goes through SetRowText, which also
 * drives the uptime clock: a text for the start-time row sets m_StartTime and starts or stops the
 * timer behind ShowUptime. ReloadRecords rebuilds the record model from the reports file and ends
 * in SortRecords, which heading clicks use too, so the sort members and the header's arrow stay in
 * step.
 */
#include "admin/StatisticsPage.h"

#include "admin/AutoSizeColumns.h"
#include "admin/PageControls.h"
#include "admin/ReportTally.h"
#include "controls/BlueListCtrl.h"
#include "foundation/XmlDocument.h"
#include "server/FTPServer.h"
#include "server/ServerMessages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
constexpr int CounterListId = 1062;
constexpr int RecordViewId = 1063;
constexpr int CategoryId = 1124;
constexpr int UptimeTimerMs = 1000;
const QString kStopped = u"停止"_s;
// The sort key of a record cell: folded text, or the count as a number.
constexpr int SortRole = Qt::UserRole;

struct CounterRow
{
    QString strLabel;
    QString strValue;
};

// The order is fixed by other code: RowOfCounter counts on rows 0 to 5 and on row 9, and the
// header's constants name rows 6, 7, 10 and 11. Row 8 is a blank spacer. A row inserted in the
// middle shifts all of these.
std::vector<CounterRow> CounterRows()
{
    return {{u"總連線數"_s, u"0"_s},
            {u"目前連線數"_s, u"0"_s},
            {u"已下載檔案"_s, u"0"_s},
            {u"已上傳檔案"_s, u"0"_s},
            {u"下載失敗數"_s, u"0"_s},
            {u"上傳失敗數"_s, u"0"_s},
            {u"接收檔案大小總計(KB)"_s, u"0"_s},
            {u"傳遞檔案大小總計(KB)"_s, u"0"_s},
            {{}, {}},
            {u"最大同時連線數"_s, u"0"_s},
            {u"伺服器啟動時間"_s, kStopped},
            {u"總計上線時間"_s, u"00:00:00"_s}};
}

// The first six counters use their index as the row, so their constants must run in list order.
// The maximum stands behind the spacer and is mapped to row 9 by hand; -1 makes SetCounter drop
// the value.
int RowOfCounter(int nIndex)
{
    if (nIndex >= COUNTER_TOTAL_CONNECTIONS && nIndex <= COUNTER_FAILED_UPLOADS)
        return nIndex;
    return nIndex == COUNTER_MAX_CONNECTIONS ? 9 : -1;
}

// Counts are keyed as numbers so that 9 sorts before 10; as text, "10" would come first. Folded
// text puts "Bob" and "bob" together.
QStandardItem* RecordCell(const ReportRow& row, ReportField field)
{
    auto* pItem = new QStandardItem(row.Text(field));
    if (field == ReportField::Downloads || field == ReportField::Uploads)
        pItem->setData(field == ReportField::Downloads ? row.nDownloads : row.nUploads, SortRole);
    else
        pItem->setData(row.Text(field).toCaseFolded(), SortRole);
    return pItem;
}

} // namespace

// Each list is built on its model, so the header must keep declaring the model ahead of its list.
CStatisticsPage::CStatisticsPage(QWidget* parent)
    : QWidget(parent), m_pCounters(new QStandardItemModel(0, 2, this)),
      m_pCounterList(NewPageList(this, m_pCounters, u"counterList"_s, CounterListId)),
      m_pCategory(new QComboBox(this)), m_pRecords(new QStandardItemModel(this)),
      m_pRecordView(NewPageList(this, m_pRecords, u"recordView"_s, RecordViewId)),
      m_pUptimeTimer(new QTimer(this))
{
    BuildCounterList();
    BuildRecordView();
    auto* pCategoryRow = new QHBoxLayout;
    pCategoryRow->addWidget(new QLabel(u"統計分類："_s, this));
    pCategoryRow->addWidget(m_pCategory, 1);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pCounterList, 1);
    pLayout->addLayout(pCategoryRow);
    pLayout->addWidget(m_pRecordView, 1);
    m_pUptimeTimer->setInterval(UptimeTimerMs);
    connect(m_pUptimeTimer, &QTimer::timeout, this, &CStatisticsPage::ShowUptime);
    ReloadRecords();
}

void CStatisticsPage::BuildCounterList()
{
    m_pCounters->setHorizontalHeaderLabels({u"統計資料項目"_s, u"數值"_s});
    for (const CounterRow& row : CounterRows())
        m_pCounters->appendRow({new QStandardItem(row.strLabel), new QStandardItem(row.strValue)});
    m_pCounterList->resizeColumnToContents(0);
}

void CStatisticsPage::BuildRecordView()
{
    m_pCategory->setObjectName(u"categoryList"_s);
    m_pCategory->setProperty("controlId", CategoryId);
    m_pCategory->addItems(ReportCategoryNames());
    // Connected after the names are added, because the first item added changes the current index
    // and would already trigger a reload.
    connect(m_pCategory, &QComboBox::currentIndexChanged, this, &CStatisticsPage::ReloadRecords);
    m_pRecords->setSortRole(SortRole);
    QHeaderView* pHeader = m_pRecordView->header();
    pHeader->setSectionsClickable(true);
    pHeader->setSortIndicatorShown(true);
    connect(pHeader, &QHeaderView::sectionClicked, this, [this](int nColumn) {
        // A second click on the sorted column reverses it, and another column starts ascending.
        // With column 0 ascending, a click on 0 gives descending, and a click on 2 then gives
        // ascending again.
        m_bAscending = nColumn != m_nSortColumn || !m_bAscending;
        SortRecords(nColumn);
    });
}

void CStatisticsPage::SetCounter(int nIndex, int nValue)
{
    const int nRow = RowOfCounter(nIndex);
    if (nRow >= 0)
        SetRowText(nRow, QString::number(nValue));
}

void CStatisticsPage::SetRowText(int nRow, const QString& text)
{
    m_pCounters->item(nRow, 1)->setText(text);
    if (nRow != StartTimeRow)
        return;
    // Start and stop alike put the uptime back to 00:00:00; the text itself is not parsed, so the
    // clock counts from this moment.
    m_StartTime = QDateTime::currentDateTime();
    m_pCounters->item(UptimeRow, 1)->setText(UptimeText(0));
    if (text == kStopped)
        m_pUptimeTimer->stop();
    else
        m_pUptimeTimer->start();
}

// The clock goes on while the page is hidden; only the row waits.
void CStatisticsPage::ShowUptime()
{
    // The uptime is worked out anew from m_StartTime on each tick, so late or skipped ticks add no
    // error.
    if (isVisible())
        m_pCounters->item(UptimeRow, 1)
            ->setText(UptimeText(m_StartTime.secsTo(QDateTime::currentDateTime())));
}

QString CStatisticsPage::UptimeText(qint64 nSeconds)
{
    // 90061 seconds are 1 day and a rest of 3661, which gives "1 day, 01:01:01".
    const qint64 nDays = nSeconds / 86400;
    const int nRest = int(nSeconds % 86400);
    const QString clock =
        QString::asprintf("%02d:%02d:%02d", nRest / 3600, nRest / 60 % 60, nRest % 60);
    if (nDays == 0)
        return clock;
    return u"%1 %2, %3"_s.arg(nDays).arg(nDays == 1 ? u"day"_s : u"days"_s, clock);
}

void CStatisticsPage::ReloadRecords()
{
    // Clearing the model removes the headings along with the rows, so both paths below set them
    // again.
    m_pRecords->clear();
    const int nCategory = m_pCategory->currentIndex();
    if (nCategory <= ReportCategory::None || nCategory >= ReportCategory::Count) {
        m_pRecords->setHorizontalHeaderLabels({u"尚未選擇項目"_s});
        return;
    }
    const std::vector<ReportColumn> columns = ReportColumns(nCategory);
    QStringList headings;
    for (const ReportColumn& column : columns)
        headings << column.strHeading;
    m_pRecords->setHorizontalHeaderLabels(headings);
    CXmlDocument document;
    // An unreadable file leaves the headings alone.
    if (document.Load(CFTPServer::ReportsFilePath())) {
        for (const ReportRow& row : TallyReports(document, nCategory)) {
            QList<QStandardItem*> cells;
            for (const ReportColumn& column : columns)
                cells << RecordCell(row, column.field);
            m_pRecords->appendRow(cells);
        }
    }
    AutoSizeColumns(*m_pRecordView);
    if (m_pRecords->rowCount() > 0)
        m_pRecordView->setCurrentIndex(m_pRecords->index(0, 0));
    SortRecords(0);
}

void CStatisticsPage::SortRecords(int nColumn)
{
    m_nSortColumn = nColumn;
    const Qt::SortOrder order = m_bAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_pRecords->sort(nColumn, order);
    m_pRecordView->header()->setSortIndicator(nColumn, order);
}

void CStatisticsPage::SetContextMenu(QMenu& menu)
{
    AttachContextMenu(*m_pRecordView, menu);
    AttachContextMenu(*m_pCounterList, menu);
}
