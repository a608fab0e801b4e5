#pragma once

#include <QString>

class CDirectory;

// The rules that the account page, its dialogs and the account wizard share.

// The caption of the account editors' message boxes.
QString AccountCaption();

// True for an absolute path naming an existing folder: the only kind of path
// an account's folder is given.
bool IsExistingFolder(const QString& path);
// The path as an account stores it: absolute and without a trailing "/".
QString StoredFolderPath(const QString& path);
// Why a path is refused as an account's folder.
QString MissingFolderText(const QString& path);

// What the account store refuses as a name, said to the operator; empty for
// a name it takes.
QString NameProblem(const QString& name);

// The alias proposed for a folder: its last path component without spaces.
QString ProposedAlias(const QString& path);

// The rights of a folder as the virtual directory list shows them, for
// example "下載/瀏覽".
QString PermissionText(const CDirectory& folder);
