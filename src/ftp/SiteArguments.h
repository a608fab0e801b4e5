#pragma once

#include <QString>
#include <QStringList>

// The argument of a SITE administration command taken apart. Words are
// separated by runs of spaces (a stray second space must not make an empty
// name or password); the result holds exactly `nCount` words, those that
// were not given empty and those beyond `nCount` dropped.
QStringList SiteWords(const QString& strArgument, qsizetype nCount);

// Where word `nIndex` (from 0) of the argument begins, split as SiteWords
// splits it; -1 when the argument has fewer words.
qsizetype SiteWordStart(QStringView strArgument, qsizetype nIndex);

// A folder written in one word: each "+" stands for a space.
QString SiteFolder(const QString& strWord);
