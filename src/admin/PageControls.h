#pragma once

#include <functional>

class CBlueListCtrl;
class QAbstractItemModel;
class QAbstractItemView;
class QMenu;
class QObject;
class QString;
class QWidget;

// A read-only list of a page showing `pModel`, named for tests and for the
// screenshot scripts by its object name and its control id.
CBlueListCtrl* NewPageList(QWidget* pParent, QAbstractItemModel* pModel, const QString& name,
                           int nControlId);

// Opens `menu` where the operator asks for the context menu of `view`;
// `canOpen`, when given, decides at that moment whether it opens at all.
void AttachContextMenu(QAbstractItemView& view, QMenu& menu, std::function<bool()> canOpen = {});

// Lays `control` out to fill the page, without margins.
void FillPage(QWidget& page, QWidget& control);

// For a list whose page sets the column widths from the list's client
// width: `sizer` gets the list's viewport resize events through its event
// filter, a column may be 0 wide (a key column nobody needs to see), and the
// last column keeps the width it is given.
void LetPageSizeColumns(CBlueListCtrl& list, QObject& sizer);
