#include "foundation/FileHelpers.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

bool CreateOneDirectory(const QString& path)
{
    // mkdir itself, not QDir::mkpath: the result must say whether this very
    // call created the folder.
    return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0;
}

} // namespace

bool FileExists(const QString& path, bool wantDirectory)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir() == wantDirectory;
}

bool CreateDirectoryPath(const QString& path)
{
    for (qsizetype slash = path.indexOf(u'/', 1); slash >= 0; slash = path.indexOf(u'/', slash + 1))
        CreateOneDirectory(path.left(slash));
    return CreateOneDirectory(path);
}
