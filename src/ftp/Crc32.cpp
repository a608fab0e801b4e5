#include "ftp/Crc32.h"

#include <QFile>

#include <array>

namespace {

constexpr std::array<quint32, 256> MakeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < table.size(); ++n) {
        quint32 value = n;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[n] = value;
    }
    return table;
}

constexpr std::array<quint32, 256> kCrcTable = MakeCrcTable();

} // namespace

void CCrc32::Add(QByteArrayView data)
{
    for (const char byte : data)
        m_nRegister = kCrcTable[(m_nRegister ^ static_cast<quint8>(byte)) & 0xFFu] ^ (m_nRegister >> 8);
}

std::optional<quint32> FileCrc32(const QString& strPath, const std::function<bool()>& carryOn)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 0;
    CCrc32 crc;
    QByteArray block(CRC_FILE_BLOCK_SIZE, Qt::Uninitialized);
    while (!carryOn || carryOn()) {
        const qint64 nRead = file.read(block.data(), block.size());
        if (nRead < 0)
            return 0;
        if (nRead == 0)
            return crc.Value();
        crc.Add(QByteArrayView(block.constData(), nRead));
    }
    return std::nullopt;
}
