#include "foundation/StringHelpers.h"

int SplitString(const QString& text, QChar separator, QStringList& parts)
{
    const QStringList pieces = text.split(separator, Qt::KeepEmptyParts);
    for (const QString& piece : pieces)
        parts.append(piece.trimmed());
    return int(pieces.size()) + 1;
}
