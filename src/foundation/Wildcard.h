#pragma once

#include <QString>
#include <QStringList>

// Matches a file name against a pattern of "*" and "?" in one pass, without
// backtracking, comparing characters without regard to case:
// - "?" takes any one character;
// - "*" skips the name up to the first occurrence of the pattern character
//   that follows it, compared WITH case (to the end of the name when "*" is
//   last or that character does not occur), and matching goes on from there;
// - the name matches when name and pattern are used up together, or when the
//   rest of the pattern is exactly ".*" and the name has no "." at all.
// Clients rely on the consequences: "*.*" matches every name, with or without
// a dot; "*.txt" does not match a.b.txt (the "*" stops at the first ".");
// abc* matches abcd but not abc; a? does not match a.
bool MatchWildcard(const QString& name, const QString& pattern);

// An account's file type filter: patterns separated by ";", white space
// around each ignored, tried in order with MatchWildcard. An empty pattern
// ends the test with no match, so an empty filter hides every name.
bool MatchesTypeFilter(const QString& name, const QString& filter);

// The same filter taken apart once, for testing many names.
class CTypeFilter
{
public:
    explicit CTypeFilter(const QString& filter);
    bool Matches(const QString& name) const;

private:
    QStringList m_Patterns;
};
