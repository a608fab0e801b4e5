#include "admin/AdminIcons.h"

#include "admin/PageTable.h"
#include "controls/BlueColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
constexpr int IconPixels = 48;

// A disc in `color` with a lighter rim, the common ground of every icon here;
// `drawMark` adds the icon's own sign in a 48x48 box.
template <typename DrawMark> QIcon DiscIcon(const QColor& color, DrawMark drawMark)
{
    QPixmap pixmap(IconPixels, IconPixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.lighter(150), 3));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(3, 3, IconPixels - 6, IconPixels - 6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    drawMark(painter);
    return QIcon(pixmap);
}

void NoMark(QPainter&) {}

void TriangleMark(QPainter& painter)
{
    painter.drawPolygon(QPolygonF({QPointF(19, 14), QPointF(35, 24), QPointF(19, 34)}));
}

void SquareMark(QPainter& painter)
{
    painter.drawRect(QRectF(16, 16, 16, 16));
}

void HouseMark(QPainter& painter)
{
    painter.drawPolygon(
        QPolygonF({QPointF(24, 11), QPointF(37, 23), QPointF(33, 23), QPointF(33, 36),
                   QPointF(15, 36), QPointF(15, 23), QPointF(11, 23)}));
}

// One bar per page type, so the pages' icons differ at a glance.
void BarsMark(QPainter& painter, int nBars)
{
    for (int i = 0; i < nBars; ++i)
        painter.drawRect(QRectF(14, 13 + i * 4, 20, 2.5));
}
} // namespace

QIcon LampIcon(const QColor& color)
{
    return DiscIcon(color, NoMark);
}

QIcon RunningIcon()
{
    return DiscIcon(BlueColors::Dark(), TriangleMark);
}

QIcon StoppedIcon()
{
    return DiscIcon(QColor(128, 128, 128), TriangleMark);
}

QIcon StartButtonIcon()
{
    return DiscIcon(QColor(40, 160, 60), TriangleMark);
}

QIcon StopButtonIcon()
{
    return DiscIcon(QColor(200, 40, 40), SquareMark);
}

QIcon HomeButtonIcon()
{
    return DiscIcon(BlueColors::Light(), HouseMark);
}

QIcon PageIcon(int nPageType)
{
    if (nPageType == PageType::Home)
        return HomeButtonIcon();
    return DiscIcon(BlueColors::Selection(),
                    [nPageType](QPainter& painter) { BarsMark(painter, nPageType + 1); });
}
