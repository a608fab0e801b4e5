#include "admin/AutoSizeColumns.h"

#include <QAbstractItemModel>
#include <QTreeView>

namespace {
constexpr int MinColumnWidth = 10;
} // namespace

void AutoSizeColumns(QTreeView& list)
{
    // The view takes the heading into account as long as it is shown.
    for (int nColumn = 0; nColumn < list.model()->columnCount(); ++nColumn) {
        list.resizeColumnToContents(nColumn);
        if (list.columnWidth(nColumn) < MinColumnWidth)
            list.setColumnWidth(nColumn, MinColumnWidth);
    }
}
