#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

// Empty when the widget, as painted now, shows `expected` at `pos` within
// `tolerance` per channel (gradients round differently by a step); else a
// text naming both colours, so QCOMPARE(..., QString()) shows the difference.
inline QString PixelMismatch(QWidget& widget, const QPoint& pos, const QColor& expected, int tolerance = 2)
{
    const QColor actual = widget.grab().toImage().pixelColor(pos);
    const bool near = qAbs(actual.red() - expected.red()) <= tolerance
        && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
    if (near)
        return QString();
    return QStringLiteral("at (%1,%2): %3 instead of %4")
        .arg(pos.x())
        .arg(pos.y())
        .arg(actual.name(), expected.name());
}
