/*
 * Turns the argument text of file commands into values, keeping no state between calls.
 * ReadSignedDecimal stops at the first character it cannot use and saturates instead of failing.
 * MDTM is read in two stages: SplitMdtmArgument tests only that the first word is made of digits,
 * however many, and ParseMdtmTime decides whether such digits form a time.
 */
#include "ftp/CommandArgument.h"

#include <algorithm>
#include <limits>

namespace {

// The white space of the C library's isspace in the "C" locale.
bool IsCSpace(QChar character)
{
    return character == u' ' || (character >= u'\t' && character <= u'\r');
}

bool IsDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

// The digits at `nStart` (at most `nLength` of them), 0 when the value is
// too short to reach there.
int TimePart(const QString& strValue, qsizetype nStart, qsizetype nLength)
{
    // A part cut short is read from what is there: in "201103051" the hour is 1, and minute and
    // second are 0.
    return strValue.size() > nStart ? strValue.mid(nStart, nLength).toInt() : 0;
}

} // namespace

QString WithoutTrailingWhiteSpace(const QString& strArgument)
{
    qsizetype nLength = strArgument.size();
    while (nLength > 0 && strArgument.at(nLength - 1).isSpace())
        --nLength;
    return strArgument.left(nLength);
}

qint64 ReadSignedDecimal(const QString& strText)
{
    qsizetype i = 0;
    while (i < strText.size() && IsCSpace(strText.at(i)))
        ++i;
    bool bNegative = false;
    if (i < strText.size() && (strText.at(i) == u'+' || strText.at(i) == u'-'))
        bNegative = strText.at(i++) == u'-';
    // Accumulated as a negative number, whose range reaches one further.
    constexpr qint64 nMin = std::numeric_limits<qint64>::min();
    qint64 nValue = 0;
    for (; i < strText.size() && IsDigit(strText.at(i)); ++i) {
        const int nDigit = strText.at(i).unicode() - u'0';
        // Tested before the step, because signed overflow is undefined. After -922337203685477580
        // the digit 8 still fits and gives exactly nMin; for 9 the bound is -922337203685477579,
        // so the value saturates.
        if (nValue < (nMin + nDigit) / 10) {
            nValue = nMin;
            break;
        }
        nValue = nValue * 10 - nDigit;
    }
    if (bNegative)
        return nValue;
    return nValue == nMin ? std::numeric_limits<qint64>::max() : -nValue;
}

MdtmArgument SplitMdtmArgument(const QString& strArgument)
{
    const qsizetype nSpace = strArgument.indexOf(u' ');
    const QString strFirst = strArgument.left(nSpace);
    // A leading space leaves strFirst empty, and all_of is true for an empty range; nSpace > 0
    // makes such an argument a file name.
    const bool bDigits = nSpace > 0 && std::all_of(strFirst.cbegin(), strFirst.cend(), IsDigit);
    if (!bDigits)
        return {false, QString(), strArgument};
    return {true, strFirst, strArgument.mid(nSpace + 1)};
}

std::optional<QDateTime> ParseMdtmTime(const QString& strTimeValue)
{
    const int nYear = strTimeValue.left(4).toInt();
    const int nMonth = TimePart(strTimeValue, 4, 2);
    const int nDay = TimePart(strTimeValue, 6, 2);
    const int nHour = TimePart(strTimeValue, 8, 2);
    const int nMinute = TimePart(strTimeValue, 10, 2);
    const int nSecond = TimePart(strTimeValue, 12, 2);
    if (nYear < 1900 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour > 23 || nMinute > 59
        || nSecond > 59)
        return std::nullopt;
    // Counting on from the first of the month keeps the date valid: "20110231" is February 1 plus
    // 30 days, March 3.
    const QDate date = QDate(nYear, nMonth, 1).addDays(nDay - 1);
    const QDateTime time(date, QTime(nHour, nMinute, nSecond), Qt::LocalTime);
    if (!time.isValid())
        return std::nullopt;
    return time;
}
