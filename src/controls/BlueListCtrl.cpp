/*
 * Sets up a tree view as a flat table and hands all cell drawing to one delegate, which also holds
 * the progress column number.
 */
#include "controls/BlueListCtrl.h"

#include "controls/BlueColors.h"
#include "controls/BlueListDelegate.h"
#include "controls/WidgetColor.h"

CBlueListCtrl::CBlueListCtrl(QWidget* parent)
    : QTreeView(parent), m_pDelegate(new CBlueListDelegate(this))
{
    setItemDelegate(m_pDelegate);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    SetWidgetColor(*this, QPalette::Highlight, BlueColors::Selection());
    SetWidgetColor(*this, QPalette::HighlightedText, Qt::white);
}

void CBlueListCtrl::SetProgressColumn(int column)
{
    m_pDelegate->SetProgressColumn(column);
    // The delegate cannot repaint the view by itself, so cells already on screen are redrawn here.
    viewport()->update();
}

int CBlueListCtrl::ProgressColumn() const
{
    return m_pDelegate->ProgressColumn();
}
