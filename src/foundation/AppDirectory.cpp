#include "foundation/AppDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace {

struct Override
{
    QMutex lock;   // guards dir: written at start-up, read from any thread
    QString dir;   // absolute, ending with "/"; empty = no override
};

Override& TheOverride()
{
    static Override instance;
    return instance;
}

QString AbsoluteFolder(const QString& dir)
{
    QString folder = QDir(dir).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString ExecutableFolder()
{
    // /proc/self/exe names the executable even when argv[0] does not, and
    // needs no application object; it never changes during the run.
    static const QString folder = AbsoluteFolder(
        QFileInfo(QFile::symLinkTarget(u"/proc/self/exe"_s)).absolutePath());
    return folder;
}

} // namespace

QString GetAppDirectory()
{
    {
        Override& chosen = TheOverride();
        const QMutexLocker locker(&chosen.lock);
        if (!chosen.dir.isEmpty())
            return chosen.dir;
    }
    const QString fromEnvironment = qEnvironmentVariable("TARVEX_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return AbsoluteFolder(fromEnvironment);
    return ExecutableFolder();
}

void SetAppDirectoryOverride(const QString& dir)
{
    const QString folder = dir.isEmpty() ? QString() : AbsoluteFolder(dir);
    Override& chosen = TheOverride();
    const QMutexLocker locker(&chosen.lock);
    chosen.dir = folder;
}
