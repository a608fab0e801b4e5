#include "admin/BuildVersion.h"

using namespace Qt::StringLiterals;

// The build passes the project version to this file alone, so that a new
// version recompiles one file.
QString BuildVersionText()
{
    return u"Version "_s + QStringLiteral(TARVEX_VERSION);
}
