/*
 * Fills a list widget with lines that carry their own colour as the item's foreground, which a
 * private delegate passes on or overrides when drawing. The selection colour is handled apart from
 * that, through the widget's palette.
 */
#include "controls/ColorListBox.h"

#include "controls/BlueColors.h"

#include <QApplication>
#include <QStyledItemDelegate>

namespace {
// Lines as high as a check mark (or the text, when that is taller); lines
// that are disabled show the palette's disabled text, not their own colour.
class CColorLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QWidget* view = option.widget;
        const int checkMark = view->style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, view);
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(),
                     qMax(checkMark, option.fontMetrics.height()));
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Must follow the base call, which writes the line's own colour into the same palette
        // entry.
        if (!(option->state & QStyle::State_Enabled))
            option->palette.setBrush(QPalette::Text, option->widget->palette().brush(
                                                         QPalette::Disabled, QPalette::Text));
    }
};
} // namespace

CColorListBox::CColorListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new CColorLineDelegate(this));
    // The view may measure one line and reuse its size, which suits lines of equal height.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void CColorListBox::AddLine(const QString& text, const QColor& color)
{
    InsertLine(count(), text, color);
}

void CColorListBox::InsertLine(int index, const QString& text, const QColor& color)
{
    // Created without a parent, so that insertItem decides the position; the list then owns the
    // item.
    auto* item = new QListWidgetItem(text);
    item->setForeground(color);
    // With three lines, index 10 becomes 3 and appends, and -1 becomes 0.
    insertItem(qBound(0, index, count()), item);
}

void CColorListBox::SetCustomSelectionColor(bool on)
{
    QPalette colors = palette();
    const QPalette desktop = QApplication::palette(this);
    // Only the highlight of these two groups changes; other colours set on the widget are kept.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colors.setBrush(group, QPalette::Highlight,
                        on ? QBrush(BlueColors::Selection())
                           : desktop.brush(group, QPalette::Highlight));
    }
    setPalette(colors);
}
