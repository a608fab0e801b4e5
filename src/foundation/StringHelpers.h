#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Appends to `parts` every piece of `text` between `separator`s, each with
// white space trimmed at both ends; an empty text gives one empty piece.
// Returns the number of pieces plus one: callers that expect n pieces test
// for n + 1 (a PORT argument of six numbers gives 7).
int SplitString(const QString& text, QChar separator, QStringList& parts);
