/*
 * Draws a flat button by hand: entering and leaving the mouse switch a flag and ask for a repaint,
 * and the paint step turns that flag into an underline. Size hint and text rectangle use the same
 * icon width plus gap, so they must change together.
 */
#include "controls/BlueButton.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {
constexpr int TextGap = 8;
}

CBlueButton::CBlueButton(QWidget* parent) : QAbstractButton(parent)
{
    // Reachable by Tab as well as by click, which is why painting includes a focus frame.
    setFocusPolicy(Qt::StrongFocus);
}

QSize CBlueButton::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    return QSize(iconSize().width() + TextGap + text.width(),
                 qMax(iconSize().height(), text.height()));
}

QRect CBlueButton::TextRect() const
{
    return rect().adjusted(iconSize().width() + TextGap, 0, 0, 0);
}

void CBlueButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!icon().isNull())
        icon().paint(&painter, QRect(QPoint(0, 0), iconSize()), Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);

    QFont textFont = font();
    textFont.setUnderline(m_bHot);
    painter.setFont(textFont);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (isEnabled()) {
        painter.setPen(Qt::white);
        painter.drawText(TextRect(), flags, text());
    } else {
        // The style draws disabled text, so it can apply its own effect instead of plain white.
        style()->drawItemText(&painter, TextRect(), flags, palette(), false, text(),
                              QPalette::WindowText);
    }

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Measured with the painter's current font, so the frame hugs the text, one pixel wider on
        // either side.
        focus.rect = painter.boundingRect(TextRect(), flags, text()).adjusted(-1, 0, 1, 0);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void CBlueButton::enterEvent(QEnterEvent* event)
{
    m_bHot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CBlueButton::leaveEvent(QEvent* event)
{
    m_bHot = false;
    update();
    QAbstractButton::leaveEvent(event);
}
