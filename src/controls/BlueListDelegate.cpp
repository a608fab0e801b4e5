/*
 * Paints list cells in two ways: ordinary columns go through the base delegate, while the progress
 * column has its background drawn by the style and a bar painted over it. Both ways pass through
 * initStyleOption, so the focus and hover states are dropped for either.
 */
#include "controls/BlueListDelegate.h"

#include <QApplication>
#include <QPainter>
#include <utility>

namespace {
constexpr int BarMargin = 2;

QColor BarColor()
{
    return QColor(0, 0, 130);
}

QColor RestColor(bool selected)
{
    return selected ? QColor(214, 222, 247) : QColor(239, 243, 255);
}
} // namespace

void CBlueListDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Like the desktop's classic lists: no focus frame, no hover tint.
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
}

void CBlueListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    if (index.column() != m_nProgressColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    // The option handed to paint does not yet carry the cell's text or colours; the base class
    // fills them only in its own paint.
    initStyleOption(&cell, index);
    PaintProgress(painter, cell);
}

QSize CBlueListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Margin and frame line count at top and bottom: a font 16 pixels high needs 16 + 2 * (2 + 1)
    // = 22.
    if (index.column() == m_nProgressColumn)
        size.setHeight(qMax(size.height(), option.fontMetrics.height() + 2 * (BarMargin + 1)));
    return size;
}

// The cell's background (with the row's selection) comes first; the bar
// then fills all but a margin, and its percent text is drawn twice,
// each time clipped to one part of the bar, in the colour that reads on it.
void CBlueListDelegate::PaintProgress(QPainter* painter, QStyleOptionViewItem option) const
{
    const QString text = option.text;
    // The text is kept aside and cleared so that the style draws only the background, not the
    // number under the bar.
    option.text.clear();
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);
    if (text == QLatin1String("-1"))
        return;

    const QRect frame = option.rect.adjusted(BarMargin, BarMargin, -BarMargin, -BarMargin);
    const QRect inner = frame.adjusted(1, 1, -1, -1);
    const int percent = qBound(0, text.toInt(), 100);
    // With an inner width of 50 and 30 percent, the filled part is 15 pixels wide and the rest
    // takes the other 35. At 0 or 100 one part is empty.
    const QRect filled(inner.topLeft(), QSize(inner.width() * percent / 100, inner.height()));
    const QRect rest(QPoint(filled.right() + 1, inner.top()), inner.bottomRight());
    const bool selected = option.state & QStyle::State_Selected;

    painter->save();
    painter->setPen(BarColor());
    painter->setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the
    // reduction.
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    painter->fillRect(filled, BarColor());
    painter->fillRect(rest, RestColor(selected));
    painter->setFont(option.font);
    const QString label = text + QLatin1Char('%');
    for (const auto& [part, color] :
         {std::pair{filled, QColor(Qt::white)}, std::pair{rest, BarColor()}}) {
        painter->setClipRect(part);
        painter->setPen(color);
        painter->drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, label);
    }
    painter->restore();
}
