#pragma once

#include "ftp/CommandTable.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

// The pure part of reading an FTP command line: decoding its bytes, the text
// that the trace shows, and the split into command word and argument with the
// rewriting rules for ABOR, SITE and OPTS. No socket and no session involved.

struct CommandLine
{
    QString strCommand;  // upper case, after the rewriting rules
    QString strArgument; // as given, further spaces included (upper case after OPTS)
    qsizetype nArgumentStart = 0; // where the argument begins in the line
    int nCode = CMD_UNKNOWN; // the command table's row of strCommand
};

// True when the line's first word (up to the first space, any letter case) is
// one of the commands that carry a path, the ones whose lines a UTF-8 session
// sends in UTF-8.
bool IsPathCommandLine(QByteArrayView line);

// The text of a received line: UTF-8 for a path-carrying command of a UTF-8
// session, the ANSI code page otherwise.
QString DecodeCommandLine(QByteArrayView line, bool bUtf8Session);

// What the trace shows for a received line, given what ParseCommandLine
// made of it. With masking on, the passwords of the command that runs (after
// the rewriting rules, so SITE and OPTS forms too) show as one "*" per
// character: the argument of PASS and PSWD, of ADDUSER after the account
// name, of SETATTR ... PASSWORD after the attribute. A plain PASS line is
// traced "PASS " and the stars; every other line keeps the text before the
// password as it is.
QString CommandTraceText(const QString& line, const std::optional<CommandLine>& command,
                         bool bMaskPassword);

// Splits a decoded line into command word and argument and applies the
// rewriting rules. Nothing (no reply at all) when the command word is empty,
// which is the case for a line beginning with a space.
std::optional<CommandLine> ParseCommandLine(const QString& line);
