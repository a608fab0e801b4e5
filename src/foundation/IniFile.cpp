/*
 * Splits the content into lines, classifies each one and keeps its original bytes beside the
 * parsed name and value. Lookups scan that list from the top, first for the section header and
 * then for the key within its range. Changes build a new line as bytes and send it through the
 * same parser as lines read from a file, so the bytes and the parsed fields of a line agree.
 * Output is the byte-order mark followed by each line's bytes and ending.
 */
#include "foundation/IniFile.h"

#include "foundation/IniValue.h"

#include <algorithm>

namespace {

const QByteArray kUtf8ByteOrderMark("\xEF\xBB\xBF");

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsCommentStart(QChar c)
{
    return c == u';' || c == u'#';
}

bool IsBlank(const QByteArray& bytes)
{
    // True for an empty line too, since all_of holds over no characters.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == ' ' || c == '\t'; });
}

} // namespace

CIniFile::CIniFile(const QByteArray& content)
    : m_arrNewline("\n")
{
    QByteArrayView rest(content);
    if (rest.startsWith(kUtf8ByteOrderMark)) {
        m_arrByteOrderMark = kUtf8ByteOrderMark;
        // Held apart from the first line, so that rewriting that line cannot lose the mark.
        rest = rest.sliced(kUtf8ByteOrderMark.size());
    }
    while (!rest.isEmpty()) {
        const qsizetype lineFeed = rest.indexOf('\n');
        QByteArrayView bytes = lineFeed < 0 ? rest : rest.first(lineFeed);
        QByteArray ending = lineFeed < 0 ? QByteArray() : QByteArray("\n");
        // A CR counts as part of the ending only directly before the LF; elsewhere it stays in the
        // line's bytes.
        if (lineFeed >= 0 && bytes.endsWith('\r')) {
            bytes.chop(1);
            ending = "\r\n";
        }
        // The first line decides the style of added lines; if it has no ending, the "\n" set above
        // stays.
        if (m_arrLines.isEmpty() && !ending.isEmpty())
            m_arrNewline = ending;
        m_arrLines.append(ParseLine(bytes.toByteArray(), ending));
        rest = lineFeed < 0 ? QByteArrayView() : rest.sliced(lineFeed + 1);
    }
}

CIniFile::Line CIniFile::ParseLine(QByteArray bytes, QByteArray ending)
{
    Line line;
    line.bytes = std::move(bytes);
    line.ending = std::move(ending);
    // Invalid UTF-8 turns into replacement characters in this text only; ToBytes writes
    // line.bytes.
    const QString text = QString::fromUtf8(line.bytes);
    const QStringView trimmed = TrimIniBlanks(text);
    if (trimmed.isEmpty() || IsCommentStart(trimmed.front()))
        return line;
    if (trimmed.front() == u'[') {
        // The last bracket closes the name, so "[a]b]" is section "a]b". Without one the line
        // stays Other, even when it contains "=".
        const qsizetype close = trimmed.lastIndexOf(u']');
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = TrimIniBlanks(trimmed.sliced(1, close - 1)).toString();
        }
        return line;
    }
    // Split at the first "=", so "a=b=c" is key "a" with raw value "b=c".
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals >= 0) {
        line.kind = LineKind::Key;
        line.name = TrimIniBlanks(trimmed.first(equals)).toString();
        line.rawValue = trimmed.sliced(equals + 1).toString();
    }
    return line;
}

QByteArray CIniFile::KeyLine(QStringView key, const QString& text)
{
    return key.toUtf8() + '=' + EncodeIniValue(text).toUtf8();
}

std::optional<CIniFile::SectionRange> CIniFile::FindSection(QStringView section) const
{
    for (qsizetype i = 0; i < m_arrLines.size(); ++i) {
        if (m_arrLines[i].kind != LineKind::Section || !SameName(m_arrLines[i].name, section))
            continue;
        // The end is exclusive: with headers at 4 and 7 the range is {4, 7} and its keys lie at 5
        // and 6.
        SectionRange range{i, i + 1};
        while (range.end < m_arrLines.size() && m_arrLines[range.end].kind != LineKind::Section)
            ++range.end;
        return range;
    }
    return std::nullopt;
}

std::optional<qsizetype> CIniFile::FindKey(const SectionRange& range, QStringView key) const
{
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        if (m_arrLines[i].kind == LineKind::Key && SameName(m_arrLines[i].name, key))
            return i;
    }
    return std::nullopt;
}

std::optional<QString> CIniFile::Value(QStringView section, QStringView key) const
{
    const auto range = FindSection(section);
    const auto index = range ? FindKey(*range, key) : std::nullopt;
    if (!index)
        return std::nullopt;
    return DecodeIniValue(m_arrLines[*index].rawValue);
}

void CIniFile::SetValue(QStringView section, QStringView key, const QString& text)
{
    const auto range = FindSection(section);
    if (!range) {
        AppendSection(section, key, text);
        return;
    }
    if (const auto index = FindKey(*range, key)) {
        Line& line = m_arrLines[*index];
        // The line is rebuilt, so spacing around "=" is not kept: "Port = 21" set to 22 becomes
        // "Port=22". Its own ending stays, even in a file of mixed endings.
        line = ParseLine(KeyLine(line.name, text), line.ending); // keeps the name as spelled in the file
        return;
    }
    InsertLine(EndOfContent(*range), KeyLine(key, text));
}

// After the section's last non-blank line, so that blank lines that set it
// apart from the next section stay after the new key.
qsizetype CIniFile::EndOfContent(const SectionRange& range) const
{
    qsizetype end = range.end;
    // Stops just below the header, so a section of blank lines gets its key there. With header 0,
    // key 1, blank 2 and the next header 3, the result is 2.
    while (end > range.header + 1 && IsBlank(m_arrLines[end - 1].bytes))
        --end;
    return end;
}

void CIniFile::AppendSection(QStringView section, QStringView key, const QString& text)
{
    // One blank line sets the new section apart, unless the file is empty or already ends in a
    // blank line.
    if (!m_arrLines.isEmpty() && !IsBlank(m_arrLines.back().bytes))
        InsertLine(m_arrLines.size(), {});
    InsertLine(m_arrLines.size(), '[' + section.toUtf8() + ']');
    InsertLine(m_arrLines.size(), KeyLine(key, text));
}

void CIniFile::InsertLine(qsizetype index, const QByteArray& bytes)
{
    // An unterminated last line needs an ending first, or the new line would run on from it.
    // Inserts further up always follow a line that has one.
    if (index == m_arrLines.size() && !m_arrLines.isEmpty() && m_arrLines.back().ending.isEmpty())
        m_arrLines.back().ending = m_arrNewline;
    m_arrLines.insert(index, ParseLine(bytes, m_arrNewline));
}

QByteArray CIniFile::ToBytes() const
{
    QByteArray bytes = m_arrByteOrderMark;
    for (const Line& line : m_arrLines)
        bytes += line.bytes + line.ending;
    return bytes;
}
