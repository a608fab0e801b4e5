/*
 * Paints the account list's two pictures in code rather than loading them. Both start from the
 * same person shape, and the disabled one gets a red ring and slash painted on top.
 */
#include "admin/AccountIcons.h"

#include "controls/BlueColors.h"

#include <QPainter>
#include <QPixmap>

namespace {
constexpr int IconPixels = 32;

QPixmap PersonPicture(const QColor& color)
{
    QPixmap pixmap(IconPixels, IconPixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.darker(140), 1.5));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(10, 3, 12, 12));
    // Angles count in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse:
    // shoulders from y 17 to 29, inside the 32 pixels although the rectangle reaches 41.
    painter.drawChord(QRectF(4, 17, 24, 24), 0, 180 * 16);
    return pixmap;
}

QIcon MakeAccountIcon(bool bDisabled)
{
    if (!bDisabled)
        return QIcon(PersonPicture(BlueColors::Selection()));
    QPixmap pixmap = PersonPicture(QColor(170, 170, 170));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 30, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(15, 15, 15, 15));
    painter.drawLine(QPointF(18, 27), QPointF(27, 18));
    return QIcon(pixmap);
}
} // namespace

QIcon AccountIcon(bool bDisabled)
{
    // Painted at the first call, not at program start, because a QPixmap needs the running GUI
    // application.
    static const QIcon icons[2] = {MakeAccountIcon(false), MakeAccountIcon(true)};
    return icons[bDisabled ? 1 : 0];
}
