/*
 * Converts values between plain text and their one-line spelling. Encoding escapes first and
 * quotes second; decoding undoes this in reverse, trimming, removing one pair of quotes and then
 * unescaping.
 */
#include "foundation/IniValue.h"

namespace {

bool IsQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

bool HasEnclosingQuotes(QStringView text)
{
    // The size check keeps a lone quote character from counting as its own pair.
    return text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front();
}

QString Escape(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\\')
            escaped += u"\\\\";
        else if (c == u'\r')
            escaped += u"\\r";
        else if (c == u'\n')
            escaped += u"\\n";
        else
            escaped += c;
    }
    return escaped;
}

QString Unescape(QStringView text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        // Pairs are consumed from left to right, so an escaped backslash followed by "n" gives a
        // backslash and "n", not a line feed. A backslash at the very end has no partner and is
        // kept.
        if (c == u'\\' && next == u'\\') {
            plain += u'\\';
            ++i;
        } else if (c == u'\\' && next == u'r') {
            plain += u'\r';
            ++i;
        } else if (c == u'\\' && next == u'n') {
            plain += u'\n';
            ++i;
        } else {
            plain += c;
        }
    }
    return plain;
}

} // namespace

bool IsIniBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView TrimIniBlanks(QStringView text)
{
    while (!text.isEmpty() && IsIniBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && IsIniBlank(text.back()))
        text.chop(1);
    return text;
}

QString EncodeIniValue(const QString& text)
{
    const QString escaped = Escape(text);
    const bool trimmingWouldChangeIt =
        !escaped.isEmpty() && (IsIniBlank(escaped.front()) || IsIniBlank(escaped.back()));
    // Text already in quotes gets a second pair, because decoding strips one: "a" is stored as
    // ""a"" and reads back with its own quotes.
    if (trimmingWouldChangeIt || HasEnclosingQuotes(escaped))
        return u'"' + escaped + u'"';
    return escaped;
}

QString DecodeIniValue(QStringView raw)
{
    QStringView value = TrimIniBlanks(raw);
    if (HasEnclosingQuotes(value))
        value = value.sliced(1, value.size() - 2);
    return Unescape(value);
}
