#pragma once

#include <QTreeView>

class CBlueListDelegate;

// A flat, full-row list of columns for the window's pages: selected rows in
// white on the window's selection blue, no focus frame, and optionally one
// column drawn as a progress bar.
class CBlueListCtrl : public QTreeView
{
    Q_OBJECT

public:
    explicit CBlueListCtrl(QWidget* parent = nullptr);

    // -1: no progress column.
    void SetProgressColumn(int column);
    int ProgressColumn() const;

private:
    CBlueListDelegate* m_pDelegate;
};
