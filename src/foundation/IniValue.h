#pragma once

#include <QString>
#include <QStringView>

// How one value is spelled after the "=" of a line in an INI file.
//
// A reader trims spaces and tabs around a value and takes off one pair of
// matching quotes around it, as the profile functions of other systems do, so
// a file edited by hand with "Port = 21" or Address="10.0.0.1" reads as meant.
// Inside the value a carriage return is spelled \r, a line feed \n and a
// backslash \\, so a text of several lines stays on one line of the file.
// Any other backslash is taken literally.

// The spelling of `text`, quoted where trimming or quote removal on reading
// would otherwise change it, so that DecodeIniValue gives `text` back.
QString EncodeIniValue(const QString& text);

// The text of the value spelled `raw` (everything after the "=").
QString DecodeIniValue(QStringView raw);

// Whether `c` is whitespace that a reader trims around names and values.
bool IsIniBlank(QChar c);

// `text` without the spaces and tabs at either end.
QStringView TrimIniBlanks(QStringView text);
