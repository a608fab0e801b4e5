#pragma once

#include <QString>

// The data folder holds the settings, the accounts with their password
// hashes, the IP list, the event actions, the transfer records and the
// trace, and a new account's home is that folder unless the operator names
// another. Those files are never served, whatever an account's folders say,
// and neither the folder nor any folder above it may be renamed or removed:
// the files would leave their protection with it. Paths are judged with
// their symbolic links followed, so no link reaches around the guard.
// Safe on any thread.

// Whether the path names one of the server's files (or the temporary and
// moved-aside copies written beside them).
bool IsServerFile(const QString& strLocalPath);
// The same for a path whose links ResolvedPath has already followed.
bool IsResolvedServerFile(const QString& strResolvedPath);
// Whether a name in the data folder is one of the server's files.
bool IsServerFileName(QStringView name);
// Whether the folder is the data folder itself.
bool IsDataFolder(const QString& strFolder);

// Whether the path is the data folder or a folder above it.
bool HoldsDataFolder(const QString& strLocalPath);
