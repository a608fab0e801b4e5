#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The pure part of reading an FTP command line: decoding its bytes, the text
// that the trace shows, and the split into command word and argument with the
// rewriting rules for ABOR, SITE and OPTS. No socket and no session involved.

struct CommandLine
{
    QString strCommand;  // upper case, after the rewriting rules
    QString strArgument; // as given, further spaces included
};

// True when the line's first word (up to the first space, any letter case) is
// one of the commands that carry a path, the ones whose lines a UTF-8 session
// sends in UTF-8.
bool IsPathCommandLine(const QByteArray& line);

// The text of a received line: UTF-8 for a path-carrying command of a UTF-8
// session, the ANSI code page otherwise.
QString DecodeCommandLine(const QByteArray& line, bool bUtf8Session);

// What the trace shows for a received line. With masking on, a PASS line
// shows one "*" per character of its argument, and so do the passwords of
// PSWD, SITE ADDUSER and SITE SETATTR ... PASSWORD, so no password reaches
// a log.
QString CommandTraceText(const QString& line, bool bMaskPassword);

// Splits a decoded line into command word and argument and applies the
// rewriting rules. Nothing (no reply at all) when the command word is empty,
// which is the case for a line beginning with a space.
std::optional<CommandLine> ParseCommandLine(const QString& line);
