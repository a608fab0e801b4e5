#pragma once

#include <QString>

// The path with every symbolic link on it followed and "." and ".." steps
// gone, as the system would find it; steps that do not exist yet are kept
// as written, after the links that lead to them. A link at the end that
// leads nowhere yet is followed too: writing through it would make its
// target. Where links loop or nest too deep, the path as far as it was
// resolved.
QString ResolvedPath(const QString& strPath);
