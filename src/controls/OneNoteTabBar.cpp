/*
 * Sizes, paints and hover-tracks slanted tabs in place of the style's own drawing. The size hints
 * reserve room for the slant, the bold title and the drop of unselected tabs; painting then works
 * inside the rectangles QTabBar lays out from those hints. Mouse events keep m_nHotTab current and
 * request a repaint, and PaintTab reads it to choose the face colour.
 */
#include "controls/OneNoteTabBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <array>

namespace {
constexpr int Slant = 12;         // how far a tab's left side leans
constexpr int Padding = 10;       // around the title
constexpr int UnselectedDrop = 3; // unselected tabs start this much lower
constexpr int Corner = 4;

QColor OutlineColor()
{
    return QColor(59, 97, 156);
}
} // namespace

COneNoteTabBar::COneNoteTabBar(QWidget* parent) : QTabBar(parent)
{
    // Without tracking, move events arrive only while a button is held and hovering would go
    // unnoticed.
    setMouseTracking(true);
    // paintEvent draws its own line along the bottom, so the style's base is off; without
    // expanding, tabs keep the width of their hint.
    setDrawBase(false);
    setExpanding(false);
}

COneNoteTabBar::TabColors COneNoteTabBar::ColorsOf(int tab)
{
    static const std::array<TabColors, 8> colors{{
        {QColor(220, 229, 247), QColor(142, 171, 229)},
        {QColor(255, 244, 214), QColor(255, 220, 122)},
        {QColor(235, 240, 226), QColor(191, 207, 162)},
        {QColor(251, 226, 226), QColor(240, 162, 162)},
        {QColor(234, 228, 246), QColor(188, 169, 226)},
        {QColor(225, 236, 233), QColor(158, 193, 183)},
        {QColor(253, 233, 218), QColor(247, 185, 136)},
        {QColor(243, 230, 236), QColor(217, 174, 194)},
    }};
    return colors[tab % colors.size()];
}

QFont COneNoteTabBar::TitleFont(bool selected) const
{
    QFont titleFont = font();
    titleFont.setBold(selected);
    return titleFont;
}

// Every tab is as wide as its bold title needs, so selecting one never moves
// the others.
QSize COneNoteTabBar::tabSizeHint(int index) const
{
    const QFontMetrics metrics(TitleFont(true));
    // A bold title 50 pixels wide in a font 16 high gives 12 + 50 + 20 = 82 by 16 + 10 + 3 = 29.
    return QSize(Slant + metrics.horizontalAdvance(tabText(index)) + 2 * Padding,
                 metrics.height() + Padding + UnselectedDrop);
}

QSize COneNoteTabBar::minimumTabSizeHint(int index) const
{
    // The minimum equals the full hint, so the layout has no leave to squeeze a tab and cut its
    // title.
    return tabSizeHint(index);
}

// The points run from bottom left over the top to bottom right and stop there: drawPolygon closes
// the shape to fill it, while drawPolyline leaves the bottom edge open. An 82 by 29 rectangle at
// the origin gives (0,28), (12,0), (77,0), (81,4), (81,28).
QPolygon COneNoteTabBar::TabOutline(const QRect& rect) const
{
    return QPolygon({rect.bottomLeft(), QPoint(rect.left() + Slant, rect.top()),
                     QPoint(rect.right() - Corner, rect.top()),
                     QPoint(rect.right(), rect.top() + Corner), rect.bottomRight()});
}

void COneNoteTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(OutlineColor());
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    // The selected tab comes last so that nothing covers its open bottom.
    for (int i = 0; i < count(); ++i) {
        if (i != currentIndex())
            PaintTab(painter, i);
    }
    if (currentIndex() >= 0)
        PaintTab(painter, currentIndex());
}

void COneNoteTabBar::PaintTab(QPainter& painter, int index) const
{
    const bool selected = index == currentIndex();
    QRect rect = tabRect(index);
    // Only the top moves, so tabs of both kinds still end on the same bottom line.
    if (!selected)
        rect.setTop(rect.top() + UnselectedDrop);
    const TabColors colors = ColorsOf(index);
    const QPolygon outline = TabOutline(rect);

    painter.setPen(Qt::NoPen);
    painter.setBrush(index == m_nHotTab && !selected ? colors.dark : colors.light);
    painter.drawPolygon(outline);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::white);
    // A white highlight one pixel inside the outline; on the selected tab it runs down to the
    // bottom edge. The outline is drawn after it and stays on top.
    painter.drawPolyline(TabOutline(rect.adjusted(1, 1, -1, selected ? 0 : -1)));
    painter.setPen(OutlineColor());
    painter.drawPolyline(outline);

    painter.setFont(TitleFont(selected));
    painter.setPen(isTabEnabled(index) ? palette().color(QPalette::WindowText)
                                       : palette().color(QPalette::Disabled, QPalette::WindowText));
    // Centring starts right of the slant, so the title keeps clear of the leaning side.
    painter.drawText(rect.adjusted(Slant, 0, 0, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     tabText(index));
}

void COneNoteTabBar::mouseMoveEvent(QMouseEvent* event)
{
    const int hot = tabAt(event->position().toPoint());
    // Moves within one tab cause no repaint; tabAt gives -1 off the tabs, which is also the value
    // for no hot tab.
    if (hot != m_nHotTab) {
        m_nHotTab = hot;
        update();
    }
    QTabBar::mouseMoveEvent(event);
}

void COneNoteTabBar::leaveEvent(QEvent* event)
{
    m_nHotTab = -1;
    update();
    QTabBar::leaveEvent(event);
}
