/*
 * Builds and cleans reply text in two independent steps. CodedLinesReply frames lines with a reply
 * code and escapes nothing; SafeReplyText takes a finished reply apart at CR LF, escapes each line
 * and joins them again. Both escaping functions decide by NeedsEscape and return the text
 * unchanged when it finds nothing.
 */
#include "ftp/ReplyText.h"

#include "foundation/StringHelpers.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kLineEnd = u"\r\n"_s;

bool NeedsEscape(QChar ch)
{
    return ch != u'\t' && IsControlCharacter(ch);
}

QString EscapeOf(QChar ch)
{
    switch (ch.unicode()) {
    case u'\r':
        return u"\\r"_s;
    case u'\n':
        return u"\\n"_s;
    case 0x2028:
        return u"\\u2028"_s;
    case 0x2029:
        return u"\\u2029"_s;
    default:
        return QString::asprintf("\\x%02X", unsigned(ch.unicode()));
    }
}

bool BeginsWithCode(QStringView line)
{
    // The size test comes first, as begin() + 3 would run past the end of a shorter line.
    return line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3,
                                           [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
}

} // namespace

QString EscapeControlCharacters(const QString& text)
{
    // Every trace line passes here: most need nothing and share the text.
    if (IsPrintableAscii(text) || std::none_of(text.begin(), text.end(), NeedsEscape))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar ch : text) {
        if (NeedsEscape(ch))
            escaped += EscapeOf(ch);
        else
            escaped += ch;
    }
    return escaped;
}

QString SafeReplyText(const QString& reply)
{
    // Most replies are one line without anything to escape.
    if (std::none_of(reply.begin(), reply.end(), NeedsEscape))
        return reply;
    // Splitting before escaping keeps the CR LF pairs; a lone CR or LF stays inside its line and
    // is escaped there.
    QStringList lines = reply.split(kLineEnd);
    const QString continuation = reply.left(3) + u'-';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString& line = lines[i];
        line = EscapeControlCharacters(line);
        const bool bInner = i > 0 && i + 1 < lines.size();
        // In "220-a", "221 b", "220 c" the middle line becomes " 221 b".
        if (bInner && BeginsWithCode(line) && !line.startsWith(continuation))
            line.prepend(u' ');
    }
    return lines.join(kLineEnd);
}

QString CodedLinesReply(QStringView code, QStringView text)
{
    QString reply;
    QStringView remaining = text;
    // "Hi", CR LF, "Bye" with code 221 gives "221- Hi" and "221 Bye"; empty text gives just "221
    // ".
    for (qsizetype nEnd = remaining.indexOf(kLineEnd); nEnd >= 0;
         nEnd = remaining.indexOf(kLineEnd)) {
        reply += code + u"- "_s + remaining.left(nEnd) + kLineEnd;
        remaining = remaining.mid(nEnd + 2);
    }
    reply += code + u' ' + remaining;
    return reply;
}
