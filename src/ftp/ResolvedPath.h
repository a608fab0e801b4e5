#pragma once

#include <QString>

// The path with every symbolic link on it followed and "." and ".." steps
// gone, as the system would find it; steps that do not exist yet are kept
// as written, after the links that lead to them. A link at the end that
// leads nowhere yet is followed too: writing through it would make its
// target. Where links loop or nest too deep, the path as far as it was
// resolved.
QString ResolvedPath(const QString& strPath);
// The same, telling also whether the path names an existing regular file
// (after its links), as the lookup that resolved it found it. A path that
// does not exist whole names none, wherever a link on it would lead.
QString ResolvedPath(const QString& strPath, bool& rbRegularFile);

// Whether the path, clean and absolute, names an existing regular file that
// no symbolic link leads to, so that ResolvedPath would give the path itself:
// one lookup that refuses links, and no question to /proc. Where a file
// system takes other spellings of a name for the same one (letter case,
// short names), the lookup accepts them as written, while ResolvedPath may
// spell them as the disk does. False also where the system cannot look a
// path up that way; ResolvedPath then tells.
bool IsRegularFileWithoutLinks(const QString& strPath);

// A descriptor of a path whose links ResolvedPath has followed, opened with
// open(2)'s flags: the lookup follows no link, so one put on the path since
// leads nowhere. Where the system cannot refuse links in a lookup (before
// Linux 5.6, or a container's filter), they are followed. -1 on failure.
int OpenResolvedPath(const QString& strResolvedPath, int nFlags);
