#pragma once

#include <QString>
#include <QStringView>

// What may reach the control connection and the trace. Client text echoed in
// a reply (a user name, a path, an argument) must not be able to start a
// line of its own, nor end a reply of several lines early.

// The text with every control character (IsControlCharacter) but tab shown
// as an escape: CR as "\r", LF as "\n", U+2028 and U+2029 as "\u2028" and
// "\u2029", any other as "\x" and two hex digits. A backslash stays as it is.
QString EscapeControlCharacters(const QString& text);

// A reply as it goes to the client. Only CR LF pairs separate its lines;
// inside a line, control characters are escaped. A line between the first
// and the last of a reply of several lines that begins with three digits is
// indented by one space, so that no client takes it for the closing line;
// only a continuation line of the reply's own code ("220-") stays as it is.
QString SafeReplyText(const QString& reply);

// A reply of the operator's lines, each prefixed with the code: "ddd- " for
// every line before the text's last CR LF, "ddd " for what follows it (the
// greeting, the goodbye).
QString CodedLinesReply(QStringView code, QStringView text);
