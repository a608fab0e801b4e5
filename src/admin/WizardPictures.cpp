#include "admin/WizardPictures.h"

#include "controls/BlueColors.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
constexpr QSize WatermarkSize(164, 314);
constexpr int HeaderPixels = 56;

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
    painter.drawChord(QRectF(23, 34, 21, 22), 0, 180 * 16);
}
} // namespace

QPixmap WizardWatermark()
{
    QPixmap pixmap(WatermarkSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, WatermarkSize.height());
    background.setColorAt(0, BlueColors::Dark());
    background.setColorAt(1, BlueColors::Light());
    painter.fillRect(pixmap.rect(), background);
    // Soft rings behind the picture.
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) {
        painter.setPen(QPen(QColor(255, 255, 255, 40 - i * 8), 10));
        painter.drawEllipse(QPointF(82, 200), 40.0 + i * 24, 40.0 + i * 24);
    }
    painter.translate(34, 152);
    painter.scale(2, 2);
    DrawFolderAndPerson(painter);
    return pixmap;
}

QPixmap WizardHeaderPicture()
{
    QPixmap pixmap(HeaderPixels, HeaderPixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(HeaderPixels / 48.0, HeaderPixels / 48.0);
    DrawFolderAndPerson(painter);
    return pixmap;
}
