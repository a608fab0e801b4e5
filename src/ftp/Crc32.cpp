/*
 * Computes CRC-32 with a table built at compile time, one lookup per byte. The file reader knows
 * nothing of the checksum: it passes blocks to a callback, which here feeds one running register.
 */
#include "ftp/Crc32.h"

#include <QFile>

#include <array>

namespace {

constexpr std::array<quint32, 256> MakeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < table.size(); ++n) {
        quint32 value = n;
        // Entry 128 shifts down to 1 in seven steps; the eighth drops that bit and leaves
        // 0xEDB88320.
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
    // The register carries over between calls, so block boundaries do not affect the result.
    for (const char byte : data)
        m_nRegister = kCrcTable[(m_nRegister ^ static_cast<quint8>(byte)) & 0xFFu] ^ (m_nRegister >> 8);
}

FileReadEnd ReadFileBlocks(const QString& strPath, const std::function<void(QByteArrayView)>& consume,
                           const std::function<bool()>& carryOn)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return FileReadEnd::Failed;
    QByteArray block(CRC_FILE_BLOCK_SIZE, Qt::Uninitialized);
    // Also asked before the read that finds the end, so a refusal there gives Stopped although
    // every byte was consumed.
    while (!carryOn || carryOn()) {
        const qint64 nRead = file.read(block.data(), block.size());
        if (nRead < 0)
            return FileReadEnd::Failed;
        if (nRead == 0)
            return FileReadEnd::Done;
        // The next read overwrites this block, so the callback must not keep the view.
        consume(QByteArrayView(block.constData(), nRead));
    }
    return FileReadEnd::Stopped;
}

std::optional<quint32> FileCrc32(const QString& strPath, const std::function<bool()>& carryOn)
{
    CCrc32 crc;
    switch (ReadFileBlocks(strPath, [&crc](QByteArrayView data) { crc.Add(data); }, carryOn)) {
    case FileReadEnd::Done:
        return crc.Value();
    case FileReadEnd::Failed:
        return 0;
    case FileReadEnd::Stopped:
        break;
    }
    return std::nullopt;
}
