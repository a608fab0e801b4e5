#pragma once

#include <QStyledItemDelegate>

// Draws the cells of a blue list: without a focus frame, and one column, when
// chosen, as a progress bar of the percent that the cell reads (-1: blank).
class CBlueListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void SetProgressColumn(int column) { m_nProgressColumn = column; }
    int ProgressColumn() const { return m_nProgressColumn; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // A progress cell is tall enough for the bar's margins, frame and text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void PaintProgress(QPainter* painter, QStyleOptionViewItem option) const;

    int m_nProgressColumn = -1; // -1: none
};
