// The first-address search over a fetched page's text (the part of the
// external address refresh that reads what a remote web page sends).

#include "FuzzSupport.h"

#include "foundation/CodePage.h"
#include "server/ExternalAddress.h"

#include <QStringList>

#include <arpa/inet.h>

using namespace Qt::StringLiterals;

namespace {

bool IsAddressText(const QString& text)
{
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'[' || c == u']'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pages are decoded from the ANSI code page, as the fetcher does.
    const QString page = FromAnsiString(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString address = FindFirstIPv4Address(page);
    if (address.isEmpty())
        return 0;
    FUZZ_CHECK(page.contains(address), page + u" -> "_s + address);
    FUZZ_CHECK(IsAddressText(address), address);
    in_addr converted{};
    FUZZ_CHECK(inet_aton(address.toLatin1().constData(), &converted) != 0 && converted.s_addr != INADDR_NONE,
               address);
    // The result is the start of the first token that has one.
    for (const QString& token : page.split(u' ', Qt::SkipEmptyParts)) {
        const QString found = FindFirstIPv4Address(token);
        if (!found.isEmpty()) {
            FUZZ_CHECK(found == address && token.startsWith(address), page + u" -> "_s + address);
            break;
        }
    }
    return 0;
}
