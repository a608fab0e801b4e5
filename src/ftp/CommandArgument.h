#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Pure readings of the arguments of the file commands.

// The argument without trailing white space (the "trimmed" argument of
// CWD, DELE, RNFR, RNTO and SIZE; leading spaces belong to the name).
QString WithoutTrailingWhiteSpace(const QString& strArgument);

// REST's number: leading white space and one sign allowed, reading stops at
// the first non-digit, no digits gives 0, and a number too large for 64 bits
// gives the nearest limit.
qint64 ReadSignedDecimal(const QString& strText);

// MDTM's argument: "20110305142233 name" asks to set the time (the text
// before the first space is all digits), anything else names a file whose
// time is read.
struct MdtmArgument
{
    bool bSetTime = false;
    QString strTimeValue; // the digits, when setting
    QString strFileName;
};
MdtmArgument SplitMdtmArgument(const QString& strArgument);

// The time "YYYYMMDDhhmmss" (missing parts count as 0) as a local time of
// the server. A day past the month's end runs into the next month. Nothing
// when a part is out of range: year before 1900, month outside 1-12, day
// outside 1-31, hour above 23, minute or second above 59.
std::optional<QDateTime> ParseMdtmTime(const QString& strTimeValue);
