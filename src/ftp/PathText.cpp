/*
 * Works on slash-separated paths purely as text. UnifySeparators is the one step that turns
 * backslashes into "/"; the other checks here look for "/" alone, so a path with backslashes has
 * to go through it first. CleanPath asks IsCleanPath whether anything needs resolving and calls
 * QDir only if so, and IsCleanPath in turn uses a block scan to skip its walk by steps. Joining
 * and comparing ignore a trailing slash, while cutting does not.
 */
#include "ftp/PathText.h"

#include <QDir>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Whether some "/" is followed by "/" or ".", eight characters at a time.
bool HasSlashBeforeSlashOrDot(QStringView path)
{
    const char16_t* pUnit = path.utf16();
    // The path must not be empty, or this would point before its start; IsCleanPath has turned
    // empty paths away by then.
    const char16_t* const pLast = pUnit + path.size() - 1; // has no follower
#if defined(__SSE2__)
    const __m128i slash = _mm_set1_epi16(u'/');
    const __m128i dot = _mm_set1_epi16(u'.');
    // The follower load reads up to pUnit[8], so eight units must remain before the end: nine
    // characters make one block, eight make none.
    for (; pLast - pUnit >= 8; pUnit += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pUnit));
        const __m128i followers = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pUnit + 1));
        const __m128i followerMatches = _mm_or_si128(_mm_cmpeq_epi16(followers, slash), _mm_cmpeq_epi16(followers, dot));
        if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(units, slash), followerMatches)) != 0)
            return true;
    }
#endif
    // Takes the rest after the last full block, or the whole path without SSE2.
    for (; pUnit < pLast; ++pUnit) {
        if (pUnit[0] == u'/' && (pUnit[1] == u'/' || pUnit[1] == u'.'))
            return true;
    }
    return false;
}

QStringView WithoutTrailingSlashesView(QStringView path)
{
    qsizetype nLength = path.size();
    // Stops at one character, so "/" and "//" both give "/" and not an empty path.
    while (nLength > 1 && path.at(nLength - 1) == u'/')
        --nLength;
    return path.left(nLength);
}

} // namespace

// Most paths need no change: those are returned shared, without a copy.
QString UnifySeparators(const QString& strPath)
{
    const qsizetype nFirstChange = [&strPath] {
        for (qsizetype n = 0; n < strPath.size(); ++n) {
            if (strPath.at(n) == u'\\' || (strPath.at(n) == u'/' && n > 0 && strPath.at(n - 1) == u'/'))
                return n;
        }
        return strPath.size();
    }();
    if (nFirstChange == strPath.size())
        return strPath;
    QString strResult;
    strResult.reserve(strPath.size());
    strResult.append(QStringView(strPath).left(nFirstChange));
    for (QChar character : QStringView(strPath).mid(nFirstChange)) {
        if (character == u'\\')
            character = u'/';
        // Looks at the result, not the input, so mixed runs collapse too: "a\/b" becomes "a/b".
        if (character == u'/' && strResult.endsWith(u'/'))
            continue;
        strResult.append(character);
    }
    return strResult;
}

QString WithoutTrailingSlashes(const QString& strPath)
{
    return strPath.left(WithoutTrailingSlashesView(strPath).size());
}

QString WithTrailingSlash(const QString& strPath)
{
    return strPath.endsWith(u'/') ? strPath : strPath + u'/';
}

QString JoinPath(const QString& strFolder, QStringView name)
{
    QString strPath;
    strPath.reserve(strFolder.size() + 1 + name.size());
    strPath += strFolder;
    AppendPathStep(strPath, name);
    return strPath;
}

void AppendPathStep(QString& rstrFolder, QStringView name)
{
    // An empty folder gets the slash as well: "" and "a" give "/a".
    if (!rstrFolder.endsWith(u'/'))
        rstrFolder += u'/';
    rstrFolder += name;
}

QString CutLastSegment(const QString& strPath)
{
    return ParentFolder(strPath).toString();
}

QStringView ParentFolder(QStringView path)
{
    // "/a/b" gives "/a", "/a" gives "/", and "/" or "a" gives a null view. A trailing slash counts
    // as the last one, so "/a/" gives "/a". The view points into the caller's text.
    const qsizetype nSlash = path.lastIndexOf(u'/');
    if (nSlash > 0)
        return path.left(nSlash);
    return nSlash == 0 && path.size() > 1 ? QStringView(u"/") : QStringView();
}

QString CleanPath(const QString& strPath)
{
    return IsCleanPath(strPath) ? strPath : QDir::cleanPath(strPath);
}

// Every command asks about a path or two: one pass over the characters.
bool IsCleanPath(QStringView path)
{
    const qsizetype nSize = path.size();
    if (nSize == 0 || (nSize > 1 && path.back() == u'/'))
        return false;
    // An empty, "." or ".." step starts the path with "." or follows a "/"
    // with "/" or ".": most paths show neither, and need no walk by steps.
    if (path.front() != u'.' && !HasSlashBeforeSlashOrDot(path))
        return true;
    // A hit may still be harmless, as in "/.config", so the steps decide.
    const char16_t* pText = path.utf16();
    qsizetype nStepStart = 0;
    // Runs to nSize inclusive to close the last step, which no slash follows.
    for (qsizetype n = 0; n <= nSize; ++n) {
        if (n < nSize && pText[n] != u'/')
            continue;
        const qsizetype nLength = n - nStepStart;
        const bool bDots = nLength > 0 && nLength <= 2 && pText[nStepStart] == u'.'
            && (nLength == 1 || pText[nStepStart + 1] == u'.');
        // An empty step is allowed before a leading slash and at the end of "/"; "a//b" fails at n
        // = 2.
        if (bDots || (nLength == 0 && n > 0 && n < nSize))
            return false;
        nStepStart = n + 1;
    }
    return true;
}

bool IsSameFolder(QStringView first, QStringView second)
{
    first = WithoutTrailingSlashesView(first);
    second = WithoutTrailingSlashesView(second);
    // Compares exactly, letter case included; "/a/" equals "/a", but "" differs from "/".
    return first == second;
}
