/*
 * Paints a title bar in layers: a two-part background, the title, a triangle after it and an icon
 * at the right edge. The title is shortened first to the room the other parts leave, and the same
 * font serves measuring and drawing, so the triangle lands just behind the text.
 */
#include "controls/InfobarCtrl.h"

#include "controls/Gradient.h"

#include <QPainter>

namespace {
constexpr int TitleLeft = 5;
constexpr int TitlePixels = 14;
constexpr int IconSize = 32;
constexpr int IconFromRight = 34;
constexpr int TriangleGap = 6;
constexpr int TriangleWidth = 5;
constexpr int BarHeight = 40;

QColor TitleColor()
{
    return QColor(237, 237, 237);
}
} // namespace

CInfobarCtrl::CInfobarCtrl(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CInfobarCtrl::SetTitle(const QString& title)
{
    m_strTitle = title;
    // Painted text is invisible to assistive tools, so they get the title here, in full even when
    // the bar shows it shortened.
    setAccessibleName(title);
    update();
}

void CInfobarCtrl::SetIcon(const QIcon& icon)
{
    m_Icon = icon;
    update();
}

QSize CInfobarCtrl::sizeHint() const
{
    return QSize(400, BarHeight);
}

QSize CInfobarCtrl::minimumSizeHint() const
{
    return QSize(IconFromRight + TitleLeft, BarHeight);
}

QFont CInfobarCtrl::TitleFont() const
{
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPixelSize(TitlePixels);
    return titleFont;
}

QString CInfobarCtrl::ShownTitle() const
{
    // The fixed parts take 5 + 6 + 5 + 34 + 6 = 56 pixels, so a bar 400 wide leaves 344 for the
    // title. Narrower than 56 the result is negative and is raised to 0.
    const int room =
        width() - TitleLeft - TriangleGap - TriangleWidth - IconFromRight - TriangleGap;
    return QFontMetrics(TitleFont()).elidedText(m_strTitle, Qt::ElideMiddle, qMax(0, room));
}

void CInfobarCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int upperHeight = height() / 2;
    FillGradient(painter, QRect(0, 0, width(), upperHeight), QColor(160, 160, 160),
                 QColor(76, 76, 76), Qt::Vertical);
    // Takes the remainder, so an odd height leaves no gap: 41 splits into 20 and 21.
    painter.fillRect(QRect(0, upperHeight, width(), height() - upperHeight), QColor(30, 31, 33));

    const QString title = ShownTitle();
    painter.setFont(TitleFont());
    painter.setPen(TitleColor());
    const QRect textRect(TitleLeft, 0, width(), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    if (!title.isEmpty())
        PaintTriangle(painter,
                      TitleLeft + QFontMetrics(TitleFont()).horizontalAdvance(title) + TriangleGap);

    if (!m_Icon.isNull()) {
        const QRect iconRect(width() - IconFromRight, (height() - IconSize) / 2, IconSize,
                             IconSize);
        m_Icon.paint(&painter, iconRect);
    }
}

// Points to the right, like a path separator after the page's name.
void CInfobarCtrl::PaintTriangle(QPainter& painter, int left) const
{
    // At height 40 and left 111 the corners are (111, 15), (116, 20) and (111, 25).
    const int middle = height() / 2;
    const QPoint points[] = {QPoint(left, middle - TriangleWidth),
                             QPoint(left + TriangleWidth, middle),
                             QPoint(left, middle + TriangleWidth)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(TitleColor());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPolygon(points, 3);
}
