#pragma once

#include <QPalette>

class QWidget;

// Gives the widget `color` for `role` in every colour group, so the colour
// holds while the window is inactive too.
void SetWidgetColor(QWidget& widget, QPalette::ColorRole role, const QColor& color);
