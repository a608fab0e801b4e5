/*
 * Turns a passive address setting into an address and judges whether it is private;
 * CheckServerAddress passes its result through ClassifyAddress, so both give the same verdict for
 * one address.
 */
#include "admin/ServerAddressCheck.h"

#include "foundation/NetAddress.h"

using namespace Qt::StringLiterals;

bool IsExternalAddressSetting(const QString& strSetting)
{
    return strSetting.compare(u"由外部伺服器取得"_s, Qt::CaseInsensitive) == 0;
}

CheckedAddress CheckServerAddress(const QString& strSetting)
{
    QString strAddress = strSetting;
    if (strAddress.isEmpty() || strAddress.compare(u"default"_s, Qt::CaseInsensitive) == 0) {
        // The lookup writes its answer into strAddress, which a failure replaces with loopback.
        if (!GetLocalIPAddress(strAddress))
            strAddress = u"127.0.0.1"_s;
    }
    return ClassifyAddress(strAddress);
}

CheckedAddress ClassifyAddress(const QString& strAddress)
{
    return {strAddress, IsPrivateAddress(strAddress)};
}
