#include "ftp/DataAddress.h"

#include "foundation/StringHelpers.h"
#include "ftp/CommandArgument.h"

#include <QStringList>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPortParts = 6;

// Read the way atoi reads; values beyond int are held at its bounds.
int ReadLeadingInteger(const QString& strText)
{
    return int(std::clamp<qint64>(ReadSignedDecimal(strText), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

// ",n" for n from 0 to 255.
QChar* WriteByteNumber(QChar* pNext, unsigned nByte)
{
    *pNext++ = u',';
    if (nByte >= 100)
        *pNext++ = QChar(u'0' + nByte / 100);
    if (nByte >= 10)
        *pNext++ = QChar(u'0' + nByte / 10 % 10);
    *pNext++ = QChar(u'0' + nByte % 10);
    return pNext;
}

} // namespace

bool ParsePortArgument(const QString& strArgument, CPortArgument& rResult)
{
    QStringList parts;
    if (SplitString(strArgument, u',', parts) != kPortParts + 1)
        return false;
    int numbers[kPortParts] = {};
    for (int i = 0; i < kPortParts; ++i)
        numbers[i] = ReadLeadingInteger(parts[i]);
    rResult.strAddress = QString::asprintf("%d.%d.%d.%d", numbers[0], numbers[1], numbers[2], numbers[3]);
    rResult.nPort = int(std::clamp<qint64>(qint64(numbers[4]) * 256 + numbers[5], std::numeric_limits<int>::min(),
                                           std::numeric_limits<int>::max()));
    return true;
}

// Written straight into the reply's buffer: replacing in a copy and making
// the two number texts cost four times as much.
QString PassiveModeReply(const QString& strAddress, quint16 nPort)
{
    constexpr QStringView prefix = u"227 Entering Passive Mode (";
    constexpr qsizetype kPortTextMax = 9; // ",255,255)"
    QString strReply(prefix.size() + strAddress.size() + kPortTextMax, Qt::Uninitialized);
    QChar* pNext = std::copy(prefix.begin(), prefix.end(), strReply.data());
    pNext = std::replace_copy(strAddress.cbegin(), strAddress.cend(), pNext, QChar(u'.'), QChar(u','));
    pNext = WriteByteNumber(pNext, nPort / 256);
    pNext = WriteByteNumber(pNext, nPort % 256);
    *pNext++ = u')';
    strReply.truncate(pNext - strReply.constData());
    return strReply;
}
