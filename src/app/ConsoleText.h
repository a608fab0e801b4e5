#pragma once

#include <QString>

// Text for the terminal, in UTF-8, written at once.
void WriteStdout(const QString& text);
void WriteStderr(const QString& text);
// "tarvexd: " + text + line break, on standard error.
void WriteError(const QString& text);
