#include "admin/AdminIcons.h"

#include "admin/PageTable.h"
#include "controls/BlueColors.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

// Outside any namespace, as the resource system wants it.
static void LoadIconResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(tarvex);
        return true;
    }();
    Q_UNUSED(loaded);
}

using namespace Qt::StringLiterals;

namespace {
constexpr int IconPixels = 48;
constexpr int BannerPixels = 256;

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

void WizardMark(QPainter& painter)
{
    painter.drawPolygon(QPolygonF(
        {QPointF(24, 10), QPointF(28, 20), QPointF(38, 20), QPointF(30, 27), QPointF(33, 37),
         QPointF(24, 31), QPointF(15, 37), QPointF(18, 27), QPointF(10, 20), QPointF(20, 20)}));
}

void PersonMark(QPainter& painter)
{
    painter.drawEllipse(QRectF(18, 11, 12, 12));
    painter.drawChord(QRectF(12, 25, 24, 22), 0, 180 * 16);
}

// The application's picture (a folder with an upward arrow on a disc), drawn
// at `pixels` from the same shapes as src/resources/tarvex.svg.
QPixmap AppPicture(int pixels, const QColor& top, const QColor& bottom)
{
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / qreal(IconPixels), pixels / qreal(IconPixels));
    QLinearGradient disc(0, 3, 0, 45);
    disc.setColorAt(0, top);
    disc.setColorAt(1, bottom);
    painter.setPen(QPen(bottom.darker(120), 2));
    painter.setBrush(disc);
    painter.drawEllipse(QPointF(24, 24), 21, 21);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({QPointF(12, 18), QPointF(21, 18), QPointF(24, 21),
                                   QPointF(36, 21), QPointF(36, 35), QPointF(12, 35)}));
    painter.setBrush(bottom);
    painter.drawPolygon(
        QPolygonF({QPointF(24, 23), QPointF(30, 29), QPointF(26, 29), QPointF(26, 34),
                   QPointF(22, 34), QPointF(22, 29), QPointF(18, 29)}));
    return pixmap;
}

// Where Qt can draw SVG: the desktop theme's icon of that name (empty: none)
// or else the SVG of the resources. Elsewhere the same picture painted, so
// the window never goes without its icon (a theme's icon would be an SVG too).
QIcon SvgOrPainted(const QString& themeName, const QString& svgName, const QColor& top,
                   const QColor& bottom)
{
    LoadIconResources();
    if (QImageReader::supportedImageFormats().contains("svg")) {
        const QIcon svg(u":/tarvex/"_s + svgName);
        return themeName.isEmpty() ? svg : QIcon::fromTheme(themeName, svg);
    }
    QIcon icon;
    for (int pixels : {16, 24, 32, IconPixels, BannerPixels})
        icon.addPixmap(AppPicture(pixels, top, bottom));
    return icon;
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

QIcon AppIcon()
{
    return SvgOrPainted(u"tarvex"_s, u"tarvex.svg"_s, BlueColors::Light(), BlueColors::Dark());
}

QIcon StoppedIcon()
{
    return SvgOrPainted({}, u"tarvex-stopped.svg"_s, QColor(184, 184, 184), QColor(128, 128, 128));
}

QIcon SetupWizardIcon()
{
    return DiscIcon(QColor(230, 150, 30), WizardMark);
}

QIcon AccountWizardIcon()
{
    return DiscIcon(QColor(40, 160, 60), PersonMark);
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
