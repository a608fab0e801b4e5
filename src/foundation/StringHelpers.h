#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Appends to `parts` every piece of `text` between `separator`s, each with
// white space trimmed at both ends; an empty text gives one empty piece.
// Returns the number of pieces plus one: callers that expect n pieces test
// for n + 1 (a PORT argument of six numbers gives 7).
int SplitString(const QString& text, QChar separator, QStringList& parts);

// The characters that can end or break a line somewhere the text goes (a
// reply, the trace, a data file, a terminal): C0 controls (tab included),
// DEL, C1 controls and the Unicode line and paragraph separators. Inline:
// every reply and trace line is scanned with it, character by character.
inline bool IsControlCharacter(QChar ch)
{
    const char16_t code = ch.unicode();
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

// Printable ASCII: space to tilde. Text of nothing else needs no escape
// wherever it goes, and every ASCII-compatible character set (UTF-8, BIG5,
// the ISO 8859 sets) encodes it as the characters' own values. Nearly every
// reply, command line and trace line is such text, so the paths they take
// test for it first and skip the general work.
inline bool IsPrintableAscii(QChar ch)
{
    return unsigned(ch.unicode()) - 0x20u < 0x5Fu;
}

bool IsPrintableAscii(QStringView text);

// Writes `text` to `out` as one byte per character when every character is
// printable ASCII; false otherwise, with what `out` holds to be discarded.
// The test and the copy in one pass; `out` has room for text.size() bytes.
bool CopyPrintableAscii(QStringView text, char* out);

// Text that a data file keeps exactly as it is, as account names and IP
// filter entries must be: no control character and no white space at either
// end (the XML reader trims values and drops tabs and line breaks). The
// empty text is such a text.
bool IsTrimmedSingleLine(QStringView text);
