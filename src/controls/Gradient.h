#pragma once

#include <QColor>
#include <QRect>

class QPainter;

// Fills `rect` with a linear blend from `from` at its start to `to` at its
// end: left to right for Qt::Horizontal, top to bottom for Qt::Vertical. The
// first and last pixel lines carry the two colours themselves.
void FillGradient(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to,
                  Qt::Orientation orientation);
