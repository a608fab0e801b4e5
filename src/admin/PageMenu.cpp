/*
 * Opens a popup menu on a view's context menu request, after asking an optional condition.
 */
#include "admin/PageMenu.h"

#include <QAbstractItemView>
#include <QMenu>

void AttachContextMenu(QAbstractItemView& view, QMenu& menu, std::function<bool()> canOpen)
{
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&view, &QWidget::customContextMenuRequested, &menu,
                     [&view, &menu, canOpen = std::move(canOpen)](const QPoint& point) {
                         // An empty function means yes; it is tested first because calling it
                         // would throw.
                         if (!canOpen || canOpen())
                             menu.popup(view.viewport()->mapToGlobal(point));
                     });
}
