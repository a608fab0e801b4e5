#include "controls/BlueListCtrl.h"

#include "controls/BlueColors.h"
#include "controls/BlueListDelegate.h"

CBlueListCtrl::CBlueListCtrl(QWidget* parent) : QTreeView(parent), m_pDelegate(new CBlueListDelegate(this))
{
    setItemDelegate(m_pDelegate);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);

    QPalette colors = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Highlight, BlueColors::Selection());
        colors.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(colors);
}

void CBlueListCtrl::SetProgressColumn(int column)
{
    m_pDelegate->SetProgressColumn(column);
    viewport()->update();
}

int CBlueListCtrl::ProgressColumn() const
{
    return m_pDelegate->ProgressColumn();
}
