#pragma once

#include <QByteArray>
#include <QString>

namespace TestData {

// Path of a file under tests/fixtures.
QString fixturePath(const QString& relative);

QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& bytes);

// UTF-16 LE with byte-order mark, as the XML stores write their files.
QByteArray utf16WithBom(const QString& text);

} // namespace TestData
