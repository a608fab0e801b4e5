/*
 * Styles a label as a link once, at construction, and acts when the left button is released over
 * it.
 */
#include "controls/StaticLink.h"

#include "controls/WidgetColor.h"

#include <QDesktopServices>
#include <QMouseEvent>

CStaticLink::CStaticLink(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    SetWidgetColor(*this, QPalette::WindowText, QColor(0, 0, 255));
    setCursor(Qt::PointingHandCursor);
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // The widget that took the press also gets the release, so dragging off the link before
    // letting go cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (m_nCommandId)
        emit CommandTriggered(m_nCommandId);
    else if (m_Address.isValid())
        QDesktopServices::openUrl(m_Address);
}
