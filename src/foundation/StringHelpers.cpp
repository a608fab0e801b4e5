#include "foundation/StringHelpers.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int SplitString(const QString& text, QChar separator, QStringList& parts)
{
    const QStringList pieces = text.split(separator, Qt::KeepEmptyParts);
    for (const QString& piece : pieces)
        parts.append(piece.trimmed());
    return int(pieces.size()) + 1;
}

#if defined(__SSE2__)
namespace {

// Whether all eight code units are printable ASCII. Signed comparisons:
// units from 0x8000 on are negative, below space.
bool ArePrintableAscii(__m128i units)
{
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi16(units, _mm_set1_epi16(0x1F)),
                                            _mm_cmplt_epi16(units, _mm_set1_epi16(0x7F)));
    return _mm_movemask_epi8(printable) == 0xFFFF;
}

__m128i EightUnits(const char16_t* pUnit)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pUnit));
}

} // namespace
#endif

// Every reply, command line and trace line passes here, on both ends of the
// trace: eight characters at a time where the processor has SSE2 (every
// x86-64), the rest one by one.
bool IsPrintableAscii(QStringView text)
{
    const char16_t* pUnit = text.utf16();
    const char16_t* const pEnd = pUnit + text.size();
#if defined(__SSE2__)
    for (; pEnd - pUnit >= 8; pUnit += 8) {
        if (!ArePrintableAscii(EightUnits(pUnit)))
            return false;
    }
#endif
    return std::all_of(pUnit, pEnd, [](char16_t unit) { return IsPrintableAscii(QChar(unit)); });
}

bool CopyPrintableAscii(QStringView text, char* out)
{
    const char16_t* pUnit = text.utf16();
    const char16_t* const pEnd = pUnit + text.size();
#if defined(__SSE2__)
    for (; pEnd - pUnit >= 8; pUnit += 8, out += 8) {
        const __m128i units = EightUnits(pUnit);
        if (!ArePrintableAscii(units))
            return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
    }
#endif
    for (; pUnit != pEnd; ++pUnit, ++out) {
        if (!IsPrintableAscii(QChar(*pUnit)))
            return false;
        *out = char(*pUnit);
    }
    return true;
}

bool IsTrimmedSingleLine(QStringView text)
{
    if (text.isEmpty())
        return true;
    return !text.front().isSpace() && !text.back().isSpace()
        && std::none_of(text.begin(), text.end(), IsControlCharacter);
}
