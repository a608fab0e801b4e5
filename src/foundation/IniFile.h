#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The lines of one INI file, held so that a change touches only the line of
// the key it sets: every other line (comments, keys and sections the program
// does not know, blank lines, odd spacing, CR LF or LF endings, a byte-order
// mark, bytes that are not valid UTF-8) is written back byte for byte.
//
// Section and key names compare without regard to case. Where a section or a
// key appears twice, the first one counts, for reading and for writing.
// Key lines before the first section header belong to no section.
class CIniFile
{
public:
    explicit CIniFile(const QByteArray& content = {});

    // The decoded text of the key, or nothing when the section or key is absent.
    std::optional<QString> Value(QStringView section, QStringView key) const;

    // Rewrites the key's line in place; a new key goes after the last
    // non-blank line of its section, a new section at the end of the file.
    void SetValue(QStringView section, QStringView key, const QString& text);

    QByteArray ToBytes() const;

private:
    enum class LineKind { Other, Section, Key };

    struct Line
    {
        QByteArray bytes;  // as read, without the line ending
        QByteArray ending; // "\r\n" or "\n"; empty only on a last line without one
        LineKind kind = LineKind::Other;
        QString name;      // trimmed section or key name
        QString rawValue;  // everything after the "=" of a key line
    };

    struct SectionRange
    {
        qsizetype header = -1; // index of the header line
        qsizetype end = -1;    // index after its last line
    };

    static Line ParseLine(QByteArray bytes, QByteArray ending);
    static QByteArray KeyLine(QStringView key, const QString& text);

    std::optional<SectionRange> FindSection(QStringView section) const;
    std::optional<qsizetype> FindKey(const SectionRange& range, QStringView key) const;
    qsizetype EndOfContent(const SectionRange& range) const;
    void InsertLine(qsizetype index, const QByteArray& bytes);
    void AppendSection(QStringView section, QStringView key, const QString& text);

    QByteArray m_arrByteOrderMark; // kept when the file had one
    QByteArray m_arrNewline;       // ending for new lines: the file's own style
    QList<Line> m_arrLines;
};
