/*
 * Paints the account wizard's picture from shapes, so one drawing serves different sizes.
 */
#include "admin/WizardPictures.h"

#include "controls/BlueColors.h"

#include <QPainter>

namespace {

// A folder with a person in front of it, in a box of 48x48 units.
void DrawFolderAndPerson(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 214, 102));
    painter.drawPolygon(QPolygonF({QPointF(4, 10), QPointF(18, 10), QPointF(22, 15),
                                   QPointF(40, 15), QPointF(40, 38), QPointF(4, 38)}));
    painter.setBrush(QColor(255, 232, 160));
    painter.drawRect(QRectF(4, 19, 36, 19));
    painter.setBrush(BlueColors::Selection());
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawEllipse(QRectF(28, 22, 11, 11));
    // Qt counts angles in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse:
    // shoulders with a flat edge at y = 45.
    painter.drawChord(QRectF(23, 34, 21, 22), 0, 180 * 16);
}
} // namespace

QPixmap AccountWizardPicture(int nPixels)
{
    QPixmap pixmap(nPixels, nPixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 96 pixels the factor is 2, so x = 4 lands on pixel 8.
    painter.scale(nPixels / 48.0, nPixels / 48.0);
    DrawFolderAndPerson(painter);
    return pixmap;
}
