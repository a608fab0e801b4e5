// PORT arguments: parse -> PASV reply text -> parse gives the same address
// and port (for every port a socket can have), and only six comma-separated
// parts are ever accepted.

#include "FuzzSupport.h"

#include "ftp/DataAddress.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString argument = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    CPortArgument parsed;
    const bool bParsed = ParsePortArgument(argument, parsed);
    FUZZ_CHECK(bParsed == (argument.count(u',') == 5), argument);
    if (!bParsed)
        return 0;
    FUZZ_CHECK(parsed.strAddress.count(u'.') == 3, parsed.strAddress);
    // A PASV reply only ever announces a port the server listens on.
    if (parsed.nPort < 0 || parsed.nPort > 65535)
        return 0;

    const QString reply = PassiveModeReply(parsed.strAddress, quint16(parsed.nPort));
    const qsizetype open = reply.indexOf(u'(');
    FUZZ_CHECK(reply.startsWith("227 Entering Passive Mode ("_L1) && reply.endsWith(u')'), reply);
    CPortArgument again;
    FUZZ_CHECK(ParsePortArgument(reply.mid(open + 1, reply.size() - open - 2), again), reply);
    FUZZ_CHECK(again.strAddress == parsed.strAddress && again.nPort == parsed.nPort,
               argument + u" -> "_s + reply);
    return 0;
}
