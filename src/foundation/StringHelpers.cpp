#include "foundation/StringHelpers.h"

#include <algorithm>

int SplitString(const QString& text, QChar separator, QStringList& parts)
{
    const QStringList pieces = text.split(separator, Qt::KeepEmptyParts);
    for (const QString& piece : pieces)
        parts.append(piece.trimmed());
    return int(pieces.size()) + 1;
}

bool IsTrimmedSingleLine(QStringView text)
{
    if (text.isEmpty())
        return true;
    return !text.front().isSpace() && !text.back().isSpace()
        && std::none_of(text.begin(), text.end(), IsControlCharacter);
}
