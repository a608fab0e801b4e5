#pragma once

#include <QByteArray>
#include <QString>

enum class FileAccess
{
    Shared,   // the usual permissions for a new file (umask applies)
    OwnerOnly // read and write for the owner alone: files that hold secrets
};

// Replaces the file at `path` with `data` in one step: the content is written
// to a temporary file beside it, flushed to disk and renamed over the old
// file, so a crash or a full disk leaves either the old file or the new one,
// never a part. Returns false, with the old file untouched, when any step
// fails.
bool SaveFileAtomically(const QString& path, const QByteArray& data, FileAccess access);
