#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Conversions between the program's UTF-16 text and the byte strings of the
// FTP control connection and of 8-bit files.
//
// The "ANSI code page" is one process-wide character set, named the iconv way
// ("BIG5", "CP950", "UTF-8", ...). It starts as the character set of the
// environment's locale (UTF-8 when that locale is C or POSIX) and is changed
// with SetAnsiCodePage, normally from the Settings key CodePage. It may be
// changed on the main thread while connection threads convert: every
// conversion uses either the old or the new character set, never a mix.
//
// The ANSI and UTF-8 conversions treat their strings as C strings: each
// stops at the first NUL, in either direction.

// Makes `iconvName` the ANSI code page; an empty name restores the locale's
// character set. Returns false, leaving the code page as it was, when iconv
// does not know the name.
bool SetAnsiCodePage(const QString& iconvName);

// The iconv name of the ANSI code page in use (never empty).
QString AnsiCodePage();

// True when the ANSI code page is UTF-8, so that text already in UTF-8
// needs no conversion.
bool IsAnsiCodePageUtf8();

// True when the ANSI code page encodes printable ASCII and CR LF as the
// characters' own values (UTF-8, BIG5, CP950, the ISO 8859 sets), so that
// such text needs no conversion.
bool IsAnsiCodePageAsciiCompatible();

// Text in the ANSI code page; a character it cannot represent becomes "?".
QByteArray ToAnsiString(QStringView text);
QString FromAnsiString(QByteArrayView bytes);

// Invalid UTF-8 sequences decode to U+FFFD.
QByteArray ToUtf8String(QStringView text);
QString FromUtf8String(QByteArrayView bytes);

// UTF-16 little-endian code units, without a byte-order mark; every code
// unit as it is, unpaired surrogates included. A trailing odd byte is ignored.
QByteArray ToUtf16LeBytes(QStringView text);
QString FromUtf16LeBytes(QByteArrayView bytes);
