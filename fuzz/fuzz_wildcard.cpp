// MatchWildcard and MatchesTypeFilter against a small reference matcher
// written from the documented rules, plus the promises clients rely on.

#include "FuzzSupport.h"

#include "foundation/Wildcard.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

bool SameIgnoringCase(char16_t a, char16_t b)
{
    return QChar(a).toCaseFolded() == QChar(b).toCaseFolded();
}

// The rules of Wildcard.h, read literally: walk both texts once; a "*" jumps
// to the first place at or after the current one where the next pattern
// character occurs (with case), or to the end.
bool ReferenceMatch(std::u16string_view name, std::u16string_view pattern)
{
    size_t n = 0;
    size_t p = 0;
    while (n < name.size() && p < pattern.size()) {
        if (pattern[p] == u'*') {
            if (p + 1 == pattern.size())
                return true; // a final "*" takes the whole rest of a non-empty rest
            const size_t found = name.find(pattern[p + 1], n);
            n = found == std::u16string_view::npos ? name.size() : found;
            ++p;
        } else if (pattern[p] == u'?' || SameIgnoringCase(pattern[p], name[n])) {
            ++n;
            ++p;
        } else {
            return false;
        }
    }
    const std::u16string_view rest = pattern.substr(p);
    return (n == name.size() && rest.empty()) || (rest == u".*" && name.find(u'.') == std::u16string_view::npos);
}

std::u16string_view View(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())};
}

bool ReferenceTypeFilter(const QString& name, const QString& filter)
{
    for (const QString& part : filter.split(u';')) {
        const QString pattern = part.trimmed();
        if (pattern.isEmpty())
            return false;
        if (ReferenceMatch(View(name), View(pattern)))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const QString name = TakeUtf8(provider, 64);
    const QString pattern = RemainingUtf8(provider);

    const bool matched = MatchWildcard(name, pattern);
    FUZZ_CHECK(matched == ReferenceMatch(View(name), View(pattern)), name + u" / "_s + pattern);
    // "*.*" shows every name except one whose only "." is its last
    // character: the final "*" would need a character that is not there.
    if (!name.isEmpty() && name.indexOf(u'.') != name.size() - 1)
        FUZZ_CHECK(MatchWildcard(name, u"*.*"_s), name);
    if (!name.contains(u'*') && !name.contains(u'?'))
        FUZZ_CHECK(MatchWildcard(name, name), name);
    FUZZ_CHECK(MatchesTypeFilter(name, pattern) == ReferenceTypeFilter(name, pattern), name + u" / "_s + pattern);
    return 0;
}
