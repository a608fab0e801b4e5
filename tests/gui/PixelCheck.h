#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>

// How many pixels of `area` (widget coordinates) pass `test`; text is found
// this way, as its exact glyph pixels depend on the font's smoothing.
inline int CountPixels(QWidget& widget, const QRect& area,
                       const std::function<bool(const QColor&)>& test)
{
    const QImage image = widget.grab(area).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixelColor(x, y)) ? 1 : 0;
    }
    return count;
}

// A test for CountPixels: within `tolerance` of `color` in every channel.
inline std::function<bool(const QColor&)> Near(const QColor& color, int tolerance)
{
    return [color, tolerance](const QColor& c) {
        return qAbs(c.red() - color.red()) <= tolerance &&
               qAbs(c.green() - color.green()) <= tolerance &&
               qAbs(c.blue() - color.blue()) <= tolerance;
    };
}

// Empty when the widget, as painted now, shows `expected` at `pos` within
// `tolerance` per channel (gradients round differently by a step); else a
// text naming both colours, so QCOMPARE(..., QString()) shows the difference.
inline QString PixelMismatch(QWidget& widget, const QPoint& pos, const QColor& expected,
                             int tolerance = 2)
{
    const QColor actual = widget.grab().toImage().pixelColor(pos);
    if (Near(expected, tolerance)(actual))
        return QString();
    return QStringLiteral("at (%1,%2): %3 instead of %4")
        .arg(pos.x())
        .arg(pos.y())
        .arg(actual.name(), expected.name());
}
