/*
 * Paints the bar's background itself, as a gradient or plain, and leaves the buttons to a style
 * sheet whose transparent background lets that paint show through.
 */
#include "controls/BlueToolBar.h"

#include "controls/BlueColors.h"
#include "controls/Gradient.h"

#include <QPainter>

CBlueToolBar::CBlueToolBar(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    // The transparent border reserves its pixel, so a button does not shift when hovered.
    setStyleSheet(QStringLiteral("QToolButton { color: rgb(255, 255, 192); background: transparent;"
                                 " border: 1px solid transparent; padding: 2px; }"
                                 "QToolButton:hover { border-color: palette(highlight); }"));
}

void CBlueToolBar::SetBlueLook(bool on)
{
    m_bBlueLook = on;
    update();
}

void CBlueToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_bBlueLook)
        FillGradient(painter, rect(), BlueColors::Dark(), BlueColors::Light(), Qt::Vertical);
    else
        painter.fillRect(rect(), BlueColors::Dark());
}
