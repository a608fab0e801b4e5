#include "foundation/AtomicFile.h"

#include <QSaveFile>

bool SaveFileAtomically(const QString& path, const QByteArray& data, FileAccess access)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file before any byte is written, so a secret is
    // never readable by others, not even for a moment.
    if (access == FileAccess::OwnerOnly
        && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    // QSaveFile::commit() does not check the final flush of its buffer, so a
    // small file that hits a full device would be renamed into place truncated.
    if (file.write(data) != data.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
