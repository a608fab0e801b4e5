#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class CDirectory;

// The rights of a home folder by the words the command line uses for them:
// list, download, upload, rename, delete and mkdir.

// The words, in the order above.
QStringList HomeRightWords();

// Reads "list,download" (words in any case and order, separated by commas)
// or "all". Returns the words in the order of HomeRightWords; nullopt, with
// the reason in `strError`, for an unknown or empty word.
std::optional<QStringList> ParseHomeRights(const QString& text, QString& strError);

// Gives the folder exactly the rights named by `words`.
void GrantHomeRights(CDirectory& home, const QStringList& words);

// The words of the rights the folder holds.
QStringList HomeRightsOf(const CDirectory& home);
