/*
 * Probes for ::1 by binding a throwaway TCP socket to it, with port 0 so that no port in use can
 * spoil the answer.
 */
#include "support/IPv6Loopback.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool HasIPv6Loopback()
{
    const int nSocket = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (nSocket < 0)
        return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bBound = ::bind(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(nSocket);
    return bBound;
}
