/*
 * Translates hash algorithms to their names and back, and digests whole files. CRC32 runs through
 * CCrc32 and the others through QCryptographicHash, both fed by ReadFileBlocks; a read that ends
 * early yields no digest rather than a partial one.
 */
#include "ftp/FileHash.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

QString HashAlgorithmName(HashAlgorithm eAlgorithm)
{
    switch (eAlgorithm) {
    case HashAlgorithm::Sha256:
        return u"SHA-256"_s;
    case HashAlgorithm::Sha1:
        return u"SHA-1"_s;
    case HashAlgorithm::Md5:
        return u"MD5"_s;
    case HashAlgorithm::Crc32:
        break;
    }
    return u"CRC32"_s;
}

std::optional<HashAlgorithm> HashAlgorithmNamed(const QString& strName)
{
    // Comparing with HashAlgorithmName keeps both directions in step: "sha-256" matches, "SHA256"
    // does not.
    for (const HashAlgorithm eAlgorithm : ALL_HASH_ALGORITHMS) {
        if (strName.compare(HashAlgorithmName(eAlgorithm), Qt::CaseInsensitive) == 0)
            return eAlgorithm;
    }
    return std::nullopt;
}

namespace {

QCryptographicHash::Algorithm QtAlgorithm(HashAlgorithm eAlgorithm)
{
    switch (eAlgorithm) {
    case HashAlgorithm::Sha1:
        return QCryptographicHash::Sha1;
    case HashAlgorithm::Md5:
        return QCryptographicHash::Md5;
    // Crc32 would land here and be hashed as SHA-256, so FileDigestHex must branch off before
    // calling this.
    default:
        return QCryptographicHash::Sha256;
    }
}

} // namespace

std::optional<QByteArray> FileDigestHex(const QString& strPath, HashAlgorithm eAlgorithm,
                                        const std::function<bool()>& carryOn)
{
    if (eAlgorithm == HashAlgorithm::Crc32) {
        CCrc32 crc;
        if (ReadFileBlocks(strPath, [&crc](QByteArrayView data) { crc.Add(data); }, carryOn) != FileReadEnd::Done)
            return std::nullopt;
        // number() drops leading zeros; the padding turns abcd into 0000abcd.
        return QByteArray::number(crc.Value(), 16).rightJustified(8, '0');
    }
    QCryptographicHash hash(QtAlgorithm(eAlgorithm));
    if (ReadFileBlocks(strPath, [&hash](QByteArrayView data) { hash.addData(data); }, carryOn) != FileReadEnd::Done)
        return std::nullopt;
    return hash.result().toHex();
}
