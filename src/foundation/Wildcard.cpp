/*
 * Compares name and pattern with two indices that never move back; a filter tries its patterns in
 * order until one matches or an empty one ends the test.
 */
#include "foundation/Wildcard.h"

#include "foundation/StringHelpers.h"

using namespace Qt::StringLiterals;

namespace {

bool SameLetter(QChar a, QChar b)
{
    return a.toCaseFolded() == b.toCaseFolded();
}

} // namespace

bool MatchWildcard(const QString& name, const QString& pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    while (n < name.size() && p < pattern.size()) {
        const QChar wanted = pattern.at(p);
        if (wanted == u'*') {
            ++p;
            if (p == pattern.size()) {
                n = name.size();
                break;
            }
            // p stays on the character sought, which the next round compares. With "*.txt" and
            // "a.b.txt", n stops at 1, the dots match, then "t" fails against "b".
            const qsizetype found = name.indexOf(pattern.at(p), n, Qt::CaseSensitive);
            n = found < 0 ? name.size() : found;
            continue;
        }
        if (wanted != u'?' && !SameLetter(wanted, name.at(n)))
            return false;
        ++n;
        ++p;
    }
    const QStringView rest = QStringView(pattern).mid(p);
    if (n == name.size() && rest.isEmpty())
        return true;
    // For "*.*" and "readme" the star finds no dot and n goes to 6, leaving ".*" over.
    return rest == u".*"_s && !name.contains(u'.');
}

bool MatchesTypeFilter(const QString& name, const QString& filter)
{
    return CTypeFilter(filter).Matches(name);
}

CTypeFilter::CTypeFilter(const QString& filter)
{
    SplitString(filter, u';', m_Patterns);
}

bool CTypeFilter::Matches(const QString& name) const
{
    for (const QString& pattern : m_Patterns) {
        if (pattern.isEmpty())
            return false;
        if (MatchWildcard(name, pattern))
            return true;
    }
    return false;
}
