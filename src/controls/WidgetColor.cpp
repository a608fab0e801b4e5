/*
 * Edits a copy of the palette, so the other roles stay unchanged.
 */
#include "controls/WidgetColor.h"

#include <QWidget>

void SetWidgetColor(QWidget& widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette colors = widget.palette();
    colors.setColor(role, color);
    widget.setPalette(colors);
}
