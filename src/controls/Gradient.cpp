#include "controls/Gradient.h"

#include <QLinearGradient>
#include <QPainter>

void FillGradient(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to,
                  Qt::Orientation orientation)
{
    if (rect.isEmpty())
        return;
    // Pixel centres: the blend runs from the middle of the first pixel line
    // to the middle of the last, so both ends show their colour exactly.
    const QPointF start(rect.left() + 0.5, rect.top() + 0.5);
    const QPointF end = orientation == Qt::Horizontal ? QPointF(rect.right() + 0.5, start.y())
                                                      : QPointF(start.x(), rect.bottom() + 0.5);
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(rect, gradient);
}
