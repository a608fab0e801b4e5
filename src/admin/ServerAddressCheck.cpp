#include "admin/ServerAddressCheck.h"

#include "foundation/NetAddress.h"

using namespace Qt::StringLiterals;

CheckedAddress CheckServerAddress(const QString& strSetting,
                                  const std::function<QString()>& fetchExternal)
{
    QString strAddress = strSetting;
    if (strAddress.isEmpty() || strAddress.compare(u"default"_s, Qt::CaseInsensitive) == 0) {
        if (!GetLocalIPAddress(strAddress))
            strAddress = u"127.0.0.1"_s;
    } else if (strAddress.compare(u"由外部伺服器取得"_s, Qt::CaseInsensitive) == 0) {
        strAddress = fetchExternal();
    }
    return {strAddress, IsPrivateAddress(strAddress)};
}
