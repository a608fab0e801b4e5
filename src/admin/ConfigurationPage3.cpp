/*
 * Shows what is done at each server event and lets the operator change it in a dialog. The table
 * model is the working copy: rows read from the events file are put into its cells, and
 * RowsShown() collects them again for editing and saving. A confirmed edit goes from the dialog to
 * the cells, then to the file, and after that the server reloads it. The row number serves as the
 * event number throughout.
 */
#include "admin/ConfigurationPage3.h"

#include "admin/AutoSizeColumns.h"
#include "admin/EventsPropertiesDlg.h"
#include "admin/PageControls.h"
#include "admin/PageTable.h"
#include "admin/UserPrompts.h"
#include "controls/BlueListCtrl.h"
#include "controls/WidgetColor.h"
#include "server/FTPServer.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int EventListId = 1158;
constexpr int EditButtonId = 1169;

// The row texts, in the order of the event numbers.
const std::array<QString, EVENT_COUNT>& EventTexts()
{
    // The position is the event number, so 4 is a deleted file and 8 a connecting user. A text in
    // the wrong place would label a row with the wrong event.
    static const std::array<QString, EVENT_COUNT> texts = {
        u"檔案下載完成"_s,
        u"檔案上傳完成"_s,
        u"檔案下載失敗"_s,
        u"檔案上傳失敗"_s,
        u"檔案被刪除"_s,
        u"重新命名"_s,
        u"新增資料夾"_s,
        u"刪除資料夾"_s,
        u"使用者連線"_s,
        u"使用者離線"_s,
        u"使用者登入"_s,
        u"同時連線數到達最大限制"_s,
        u"單一 IP 連線數到達最大限制"_s,
    };
    return texts;
}

// Gives each cell an item, even an empty one, because the model returns null for a cell that has
// none and ShowRows() and RowsShown() use the items unchecked.
QList<QStandardItem*> NewRow(int nEvent)
{
    QList<QStandardItem*> cells;
    cells << new QStandardItem(EventTexts()[nEvent]);
    for (int nColumn = CConfigurationPage3::SoundColumn; nColumn < CConfigurationPage3::ColumnCount;
         ++nColumn)
        cells << new QStandardItem;
    return cells;
}

} // namespace

CConfigurationPage3::CConfigurationPage3(CFTPServer& server, QWidget* parent)
    : QWidget(parent), m_Server(server), m_pEvents(new QStandardItemModel(0, ColumnCount, this)),
      m_pList(NewPageList(this, m_pEvents, u"eventList"_s, EventListId))
{
    setObjectName(u"eventActionsTab"_s);
    setAutoFillBackground(true);
    SetWidgetColor(*this, QPalette::Window, FindPage(PageType::Configuration)->background);
    BuildList();
    auto* pEdit = new QPushButton(u"設定(&C)..."_s);
    pEdit->setObjectName(u"editEventButton"_s);
    pEdit->setProperty("controlId", EditButtonId);
    connect(pEdit, &QPushButton::clicked, this, &CConfigurationPage3::EditSelectedEvent);

    auto* pGroup = new QGroupBox(u"事件"_s);
    auto* pGroupLayout = new QVBoxLayout(pGroup);
    pGroupLayout->addWidget(m_pList, 1);
    pGroupLayout->addWidget(pEdit, 0, Qt::AlignRight);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pGroup);

    // A missing or unreadable file leaves the cells empty; the next
    // confirmed edit writes a whole new one.
    EventRows rows;
    ReadEventRows(CFTPServer::EventsFilePath(), rows);
    ShowRows(rows);
}

void CConfigurationPage3::BuildList()
{
    m_pEvents->setHorizontalHeaderLabels({u"事件"_s, u"音效"_s, u"應用程式"_s, u"引數"_s});
    for (int nEvent = 0; nEvent < EVENT_COUNT; ++nEvent)
        m_pEvents->appendRow(NewRow(nEvent));
    // The arguments column is kept at width 0, so nothing may stretch it.
    m_pList->header()->setStretchLastSection(false);
    // Lets the arguments column shrink to 0, which the header's usual minimum would not allow.
    m_pList->header()->setMinimumSectionSize(0);
    connect(m_pList, &QAbstractItemView::doubleClicked, this,
            &CConfigurationPage3::EditSelectedEvent);
}

void CConfigurationPage3::ShowRows(const EventRows& rows)
{
    for (int nEvent = 0; nEvent < EVENT_COUNT; ++nEvent) {
        m_pEvents->item(nEvent, SoundColumn)->setText(rows[nEvent].m_strSound);
        m_pEvents->item(nEvent, ProgramColumn)->setText(rows[nEvent].m_strApplication);
        m_pEvents->item(nEvent, ArgumentsColumn)->setText(rows[nEvent].m_strArguments);
    }
    // The automatic sizing comes first, so that it cannot undo the width of 0 set after it.
    AutoSizeColumns(*m_pList);
    // The arguments are seen in the properties dialog only.
    m_pList->setColumnWidth(ArgumentsColumn, 0);
}

EventRows CConfigurationPage3::RowsShown() const
{
    EventRows rows = EmptyEventRows();
    for (int nEvent = 0; nEvent < EVENT_COUNT; ++nEvent) {
        rows[nEvent].m_strSound = m_pEvents->item(nEvent, SoundColumn)->text();
        rows[nEvent].m_strApplication = m_pEvents->item(nEvent, ProgramColumn)->text();
        // The column has no width but its cells still hold their texts, so a save keeps the
        // arguments.
        rows[nEvent].m_strArguments = m_pEvents->item(nEvent, ArgumentsColumn)->text();
    }
    return rows;
}

void CConfigurationPage3::EditSelectedEvent()
{
    // The button can be pressed with no row selected, and then nothing happens.
    const QModelIndexList selected = m_pList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int nEvent = selected.constFirst().row();
    // All rows are taken, since the file is written as a whole; only the chosen one is replaced
    // after the dialog.
    EventRows rows = RowsShown();
    CEventsPropertiesDlg dialog(rows[nEvent], this);
    if (CUserPrompts::RunDialog(dialog) != QDialog::Accepted)
        return;
    rows[nEvent] = dialog.ChosenAction();
    // SaveEventActions() takes its rows from the cells, so they have to be filled first.
    ShowRows(rows);
    SaveEventActions();
}

void CConfigurationPage3::SaveEventActions()
{
    // When writing fails, the server is not told to reload, while the list still shows the edit.
    if (!WriteEventRows(CFTPServer::EventsFilePath(), RowsShown())) {
        CUserPrompts::ShowWarning(this, window()->windowTitle(),
                                  u"無法儲存事件設定檔 events.xml！"_s);
        return;
    }
    m_Server.ReloadEventActions();
}
