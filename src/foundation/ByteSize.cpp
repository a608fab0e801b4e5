#include "foundation/ByteSize.h"

#include <iterator>

using namespace Qt::StringLiterals;

QString FormatByteSize(qint64 bytes)
{
    if (bytes < 1024)
        return u"%1 bytes"_s.arg(bytes);

    static const QString units[] = {u"KB"_s, u"MB"_s, u"GB"_s, u"TB"_s, u"PB"_s, u"EB"_s};
    // 128 bits: a count near 2^63 times 100 does not fit in 64.
    using Wide = unsigned __int128;
    Wide unitSize = 1024;
    for (auto unit = std::begin(units);; ++unit, unitSize *= 1024) {
        // The value in hundredths of the unit, cut off, not rounded.
        const Wide hundredths = Wide(bytes) * 100 / unitSize;
        const bool lastUnit = std::next(unit) == std::end(units);
        const auto whole = qint64(hundredths / 100);
        if (hundredths < 1000)
            return u"%1.%2 %3"_s.arg(whole).arg(qint64(hundredths % 100), 2, 10, QChar(u'0')).arg(*unit);
        if (hundredths < 10000)
            return u"%1.%2 %3"_s.arg(whole).arg(qint64(hundredths / 10 % 10)).arg(*unit);
        if (hundredths < 100000 || lastUnit)
            return u"%1 %2"_s.arg(whole).arg(*unit);
    }
}
