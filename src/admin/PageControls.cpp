/*
 * Small building blocks shared by pages that show a list: creating the list over a model, tying a
 * popup menu to a view, filling a page with one control, and handing the column widths over to the
 * page. They keep no state of their own.
 */
#include "admin/PageControls.h"

#include "controls/BlueListCtrl.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

CBlueListCtrl* NewPageList(QWidget* pParent, QAbstractItemModel* pModel, const QString& name,
                           int nControlId)
{
    auto* pList = new CBlueListCtrl(pParent);
    pList->setModel(pModel);
    pList->setObjectName(name);
    pList->setProperty("controlId", nControlId);
    pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return pList;
}

void AttachContextMenu(QAbstractItemView& view, QMenu& menu, std::function<bool()> canOpen)
{
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the context object and the view the sender, so the connection ends with
    // whichever dies first and neither captured reference is used afterwards.
    QObject::connect(&view, &QWidget::customContextMenuRequested, &menu,
                     [&view, &menu, canOpen = std::move(canOpen)](const QPoint& point) {
                         if (!canOpen || canOpen())
                             menu.popup(view.viewport()->mapToGlobal(point));
                     });
}

void FillPage(QWidget& page, QWidget& control)
{
    auto* pLayout = new QVBoxLayout(&page);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(&control);
}

void LetPageSizeColumns(CBlueListCtrl& list, QObject& sizer)
{
    // A stretched last section would override the width the page sets, and a minimum above 0 would
    // keep a hidden key column visible.
    list.header()->setStretchLastSection(false);
    list.header()->setMinimumSectionSize(0);
    list.viewport()->installEventFilter(&sizer);
}
