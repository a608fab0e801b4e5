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
