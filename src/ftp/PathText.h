#pragma once

#include <QString>

// Text operations on paths, shared by the virtual file system and the
// listing builder. Local and virtual paths both use "/".

// "\" becomes "/" and runs of "/" become one.
QString UnifySeparators(const QString& strPath);

// Without trailing "/", except that "/" itself stays "/".
QString WithoutTrailingSlashes(const QString& strPath);

// With exactly the trailing "/" it had, or one added.
QString WithTrailingSlash(const QString& strPath);

// The folder and the name joined by one "/".
QString JoinPath(const QString& strFolder, QStringView name);
// The same, in place.
void AppendPathStep(QString& rstrFolder, QStringView name);

// The path cut before its last "/": "/a/b" gives "/a", "/a" gives "/", and
// "/" or a text without "/" gives an empty text.
QString CutLastSegment(const QString& strPath);
// The same cut, as a view into `path`.
QStringView ParentFolder(QStringView path);

// QDir::cleanPath, without its cost for the usual path that is clean
// already: that one comes back shared, not copied.
QString CleanPath(const QString& strPath);
// Whether QDir::cleanPath would leave the path as it is: not empty, no
// doubled "/", no "." or ".." step, no trailing "/" but for "/" itself.
bool IsCleanPath(QStringView path);

// Whether two local folders are the same, letter case counting, without
// regard to trailing "/".
bool IsSameFolder(QStringView first, QStringView second);
