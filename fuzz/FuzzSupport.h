#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

// Helpers shared by the fuzz targets: turning fuzzer bytes into Qt text and
// stopping with a readable message when a property does not hold (abort()
// makes libFuzzer keep the input as a crash).

inline QString TakeUtf8(FuzzedDataProvider& provider, size_t nMaxBytes)
{
    return QString::fromStdString(provider.ConsumeRandomLengthString(nMaxBytes));
}

inline QString RemainingUtf8(FuzzedDataProvider& provider)
{
    return QString::fromStdString(provider.ConsumeRemainingBytesAsString());
}

// A file in a folder that lives as long as the fuzzing process, in memory
// where possible: the stores sync every save to disk, which would otherwise
// dominate each run.
inline QString ScratchFilePath(const QString& strName)
{
    static const QString strBase = QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm")
                                                                                   : QDir::tempPath();
    static const QTemporaryDir folder(strBase + QStringLiteral("/tarvex-fuzz-XXXXXX"));
    return folder.filePath(strName);
}

[[noreturn]] inline void PropertyFailed(const char* pszWhat, const QString& strDetail = {})
{
    QByteArray detail = strDetail.toUtf8();
    detail.replace('\0', "\\0"); // would end the printed text
    std::fprintf(stderr, "property failed: %s\n%s\n", pszWhat, detail.constData());
    std::abort();
}

// Replaces the scratch file `strName` with `bytes`; returns its path.
inline QString WriteScratchFile(const QString& strName, const QByteArray& bytes)
{
    const QString strPath = ScratchFilePath(strName);
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        PropertyFailed("writing a scratch file", strPath);
    return strPath;
}

#define FUZZ_CHECK(condition, detail) \
    do { \
        if (!(condition)) \
            PropertyFailed(#condition, detail); \
    } while (false)
