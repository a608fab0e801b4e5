#include "server/TimeText.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

QString FormatCLocaleTime(qint64 nSecondsSince1970)
{
    // Numeric fields only, so no locale takes part.
    return QDateTime::fromSecsSinceEpoch(nSecondsSince1970).toString(u"MM/dd/yy HH:mm:ss"_s);
}
