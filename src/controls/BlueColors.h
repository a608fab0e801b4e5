#pragma once

#include <QColor>

// The colours that several controls share: the blue of the window's
// background and gradients, and the selection blue of lists.
namespace BlueColors {
inline QColor Dark()
{
    return QColor(32, 113, 185);
}
inline QColor Light()
{
    return QColor(85, 173, 219);
}
inline QColor Selection()
{
    return QColor(49, 106, 197);
}
} // namespace BlueColors
