#pragma once

#include <QString>

// True when `path` exists and is a folder (wantDirectory) or anything that is
// not a folder (!wantDirectory).
bool FileExists(const QString& path, bool wantDirectory);

// Creates every folder on the way to `path`: one creation for each "/" after
// the first character, whose failures are ignored (most of those folders
// exist already), then one for the whole path. Returns whether that last
// creation succeeded, so a folder that already existed gives false, and so
// does a path ending in "/" (its last creation repeats the one before it).
// Callers that only need the folder to be there test FileExists afterwards.
bool CreateDirectoryPath(const QString& path);
