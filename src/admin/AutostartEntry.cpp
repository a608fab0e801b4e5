#include "admin/AutostartEntry.h"

#include "foundation/AppDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
// An argument of the Exec key, quoted as the desktop entry rules want:
// inside double quotes a backslash, a double quote, a backquote and a
// dollar sign are escaped, and a per cent sign is doubled everywhere.
QString ExecArgument(const QString& argument)
{
    QString quoted;
    for (QChar ch : argument) {
        if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\')
            quoted += u'\\';
        quoted += ch;
    }
    return u'"' + quoted.replace(u"%"_s, u"%%"_s) + u'"';
}

QByteArray EntryText()
{
    const QString exec = ExecArgument(QCoreApplication::applicationFilePath()) + u" --data-dir "_s +
                         ExecArgument(QDir::cleanPath(GetAppDirectory()));
    return (u"[Desktop Entry]\n"
            u"Type=Application\n"
            u"Name=Quillon Tarvex\n"
            u"Exec="_s +
            exec +
            u"\n"
            u"Icon=tarvex\n"
            u"Terminal=false\n"
            u"X-GNOME-Autostart-enabled=true\n"_s)
        .toUtf8();
}
} // namespace

QString AutostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/autostart/tarvex.desktop"_s;
}

bool AddAutostartEntry()
{
    const QString path = AutostartEntryPath();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(EntryText()) >= 0 && file.commit();
}

void RemoveAutostartEntry()
{
    QFile::remove(AutostartEntryPath());
}
