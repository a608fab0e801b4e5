#pragma once

#include "ftp/Crc32.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The digests HASH offers, in the order FEAT names them.
enum class HashAlgorithm { Sha256, Sha1, Md5, Crc32 };

inline constexpr HashAlgorithm ALL_HASH_ALGORITHMS[] = {HashAlgorithm::Sha256, HashAlgorithm::Sha1,
                                                         HashAlgorithm::Md5, HashAlgorithm::Crc32};

// "SHA-256", "SHA-1", "MD5", "CRC32": the names of the HASH draft.
QString HashAlgorithmName(HashAlgorithm eAlgorithm);
// The algorithm of a name, any letter case; nothing for an unknown one.
std::optional<HashAlgorithm> HashAlgorithmNamed(const QString& strName);

// The digest of a whole file in lower-case hexadecimal (CRC32 as eight
// digits), read block by block; nothing when the file cannot be read or
// `carryOn` stopped it (see ReadFileBlocks).
std::optional<QByteArray> FileDigestHex(const QString& strPath, HashAlgorithm eAlgorithm,
                                        const std::function<bool()>& carryOn);
