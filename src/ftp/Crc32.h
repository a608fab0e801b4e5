#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// The CRC-32 of IEEE 802.3, as ZIP and PNG use it: reflected polynomial
// 0xEDB88320, register started at 0xFFFFFFFF and complemented at the end.
// "123456789" gives 0xCBF43926.
class CCrc32
{
public:
    void Add(QByteArrayView data);
    quint32 Value() const { return ~m_nRegister; }

private:
    quint32 m_nRegister = 0xFFFFFFFFu;
};

// Block size of the file checksum: a file of any size is read piece by piece.
inline constexpr qint64 CRC_FILE_BLOCK_SIZE = 51200;

// How a whole file went through ReadFileBlocks.
enum class FileReadEnd { Done, Failed, Stopped };

// Hands the file to `consume` block by block, from the start to the end.
// `carryOn`, when given, is asked before every block; Stopped once it says
// no.
FileReadEnd ReadFileBlocks(const QString& strPath, const std::function<void(QByteArrayView)>& consume,
                           const std::function<bool()>& carryOn);

// The CRC-32 of a whole file; 0 when the file cannot be opened or read.
// `carryOn`, when given, is asked before every block; nothing once it says
// no.
std::optional<quint32> FileCrc32(const QString& strPath, const std::function<bool()>& carryOn = {});
