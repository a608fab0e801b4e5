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

QString PassiveModeReply(const QString& strAddress, int nPort)
{
    QString strNumbers = strAddress;
    strNumbers.replace(u'.', u',');
    // Concatenated in one allocation: formatting with arg parses the
    // pattern and cost more than the PASV command's whole parse.
    return u"227 Entering Passive Mode ("_s + strNumbers + u',' + QString::number(nPort / 256) + u',' +
           QString::number(nPort % 256) + u')';
}
