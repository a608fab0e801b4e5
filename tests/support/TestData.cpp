/*
 * Gives the tests fixture paths, whole-file reads and writes, and UTF-16 bytes.
 */
#include "support/TestData.h"

#include <QFile>

namespace TestData {

QString fixturePath(const QString& relative)
{
    return QStringLiteral(TARVEX_FIXTURES_DIR "/") + relative;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray utf16WithBom(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        // Low byte first: U+6B61 becomes 61 6B.
        bytes.append(char(unit & 0xFF));
        bytes.append(char(unit >> 8));
    }
    return bytes;
}

} // namespace TestData
