#pragma once

#include <QString>
#include <QStringList>

// The argument of a SITE administration command taken apart. Words are split
// at every single space, so two spaces in a row give an empty word; the
// result holds exactly `nCount` words, those that were not given empty and
// those beyond `nCount` dropped.
QStringList SiteWords(const QString& strArgument, qsizetype nCount);

// A folder written in one word: each "+" stands for a space.
QString SiteFolder(const QString& strWord);
