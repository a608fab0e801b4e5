#include "admin/AutoSizeColumns.h"

#include <QAbstractItemModel>
#include <QTreeView>

namespace {
constexpr int MinColumnWidth = 10;
} // namespace

void AutoSizeColumns(QTreeView& list)
{
    const int nColumns = list.model() ? list.model()->columnCount() : 0;
    for (int nColumn = 0; nColumn < nColumns; ++nColumn) {
        list.resizeColumnToContents(nColumn);
        if (list.columnWidth(nColumn) < MinColumnWidth)
            list.setColumnWidth(nColumn, MinColumnWidth);
    }
}
