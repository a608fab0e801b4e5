/*
 * Collects guest messages in an item model and lets the operator copy, export or delete them.
 * AddMessage appends one row of finished text, and the model is the only store. Copy and Export
 * both take their text from AllMessages, so they give the same output and ignore the selection,
 * whereas DeleteSelected works on the selection alone.
 */
#include "admin/MessagesPage.h"

#include "admin/PageControls.h"
#include "admin/TextExport.h"
#include "controls/BlueListCtrl.h"

#include <QEvent>
#include <QStandardItemModel>
#include <QTime>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr int ListId = 1122;
constexpr int ColumnCount = 4;
} // namespace

CMessagesPage::CMessagesPage(QWidget* parent)
    : QWidget(parent), m_pModel(new QStandardItemModel(0, ColumnCount, this)),
      m_pList(NewPageList(this, m_pModel, u"messagesList"_s, ListId))
{
    m_pModel->setHorizontalHeaderLabels(
        {u"來源 IP 位址"_s, u"訪客帳號"_s, u"留言時間"_s, u"訊息內容"_s});
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Column 0 holds the address, which the guest column shows already.
    LetPageSizeColumns(*m_pList, *this);
    FillPage(*this, *m_pList);
}

void CMessagesPage::AddMessage(const QString& user, const QString& address, const QString& text)
{
    const QString guest =
        user.compare(u"anonymous"_s, Qt::CaseInsensitive) == 0 ? u"匿名[%1]"_s.arg(address) : user;
    m_pModel->appendRow({new QStandardItem(address), new QStandardItem(guest),
                         new QStandardItem(QTime::currentTime().toString(u"HH:mm:ss"_s)),
                         new QStandardItem(text)});
}

QString CMessagesPage::AllMessages() const
{
    QString text;
    for (int nRow = 0; nRow < m_pModel->rowCount(); ++nRow) {
        QStringList cells;
        // Column 0 is included although it has no width on screen, so each line starts with the
        // address. Every cell must hold an item, which AddMessage ensures.
        for (int nColumn = 0; nColumn < ColumnCount; ++nColumn)
            cells << m_pModel->item(nRow, nColumn)->text();
        text += cells.join(u", "_s) + u"\r\n"_s;
    }
    return text;
}

void CMessagesPage::Copy() const
{
    CopyToClipboard(AllMessages());
}

void CMessagesPage::Export()
{
    ExportToFile(this,
                 {u"messages.txt"_s, u"文字檔 (*.txt);;All Files (*.*)"_s, u"無法開啟失敗！"_s},
                 AllMessages());
}

void CMessagesPage::DeleteSelected()
{
    QList<int> rows;
    for (const QModelIndex& index : m_pList->selectionModel()->selectedRows())
        rows.append(index.row());
    // From the bottom up, so the rows still to go keep their numbers.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int nRow : rows)
        m_pModel->removeRow(nRow);
}

void CMessagesPage::SetContextMenu(QMenu& menu)
{
    AttachContextMenu(*m_pList, menu);
}

bool CMessagesPage::eventFilter(QObject* pWatched, QEvent* event)
{
    // Only a resize of the list's viewport matters here; every event is still passed on to the
    // base class.
    if (pWatched == m_pList->viewport() && event->type() == QEvent::Resize)
        SizeColumns();
    return QWidget::eventFilter(pWatched, event);
}

void CMessagesPage::SizeColumns()
{
    // For a viewport 800 wide an eighth is 100, so the columns get 0, 98, 98 and 598 and their sum
    // stays below the width.
    const int nEighth = m_pList->viewport()->width() / 8;
    const int widths[ColumnCount] = {0, nEighth - 2, nEighth - 2, nEighth * 6 - 2};
    for (int nColumn = 0; nColumn < ColumnCount; ++nColumn)
        m_pList->setColumnWidth(nColumn, widths[nColumn]);
}
