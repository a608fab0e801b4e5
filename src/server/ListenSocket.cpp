/*
 * Takes waiting connections off the listening socket and passes each, with its peer address and
 * the implicit-TLS flag, to the server. When accept fails for lack of descriptors, the spare one
 * is closed to make room, the connection is refused, and the spare is opened again. Other failures
 * are traced, except those that only mean there is nothing to accept now.
 */
#include "server/ListenSocket.h"

#include "server/FTPServer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int OpenSpareDescriptor()
{
    return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// EMFILE is the limit of the process, ENFILE that of the whole system.
bool IsOutOfDescriptors(int nError)
{
    return nError == EMFILE || nError == ENFILE;
}

} // namespace

CListenSocket::CListenSocket(CFTPServer& server, bool bImplicitTls)
    : m_Server(server)
    , m_bImplicitTls(bImplicitTls)
    , m_nSpareDescriptor(OpenSpareDescriptor())
{
}

CListenSocket::~CListenSocket()
{
    if (m_nSpareDescriptor >= 0)
        close(m_nSpareDescriptor);
}

// The notification's error code is not looked at: the accept itself says
// whether a connection is there.
void CListenSocket::OnAccept(int /*nErrorCode*/)
{
    try {
        QString strPeerAddress;
        const int nSocket = AcceptDescriptor(&strPeerAddress);
        if (nSocket >= 0) {
            m_Server.OnAccept(nSocket, strPeerAddress, m_bImplicitTls);
            if (m_nSpareDescriptor < 0) // given up while descriptors were short
                m_nSpareDescriptor = OpenSpareDescriptor();
            return;
        }
        if (GetLastError() == EAGAIN || GetLastError() == EINTR)
            return;
        if (IsOutOfDescriptors(GetLastError()) && RefuseWithSpareDescriptor())
            return;
    } catch (...) {
    }
    m_Server.AddTraceLine(3, u"[%1] CListenSocket::OnAccept()發生錯誤：防火牆不相容！"_s.arg(CFTPServer::CurrentThreadId()));
}

bool CListenSocket::RefuseWithSpareDescriptor()
{
    if (m_nSpareDescriptor < 0)
        return false;
    // Closed before the accept, which needs the freed slot.
    close(m_nSpareDescriptor);
    QString strPeerAddress;
    const int nSocket = AcceptDescriptor(&strPeerAddress);
    if (nSocket >= 0)
        m_Server.RefuseForLackOfDescriptors(nSocket, strPeerAddress);
    // May give -1 again; OnAccept then retries after its next successful accept.
    m_nSpareDescriptor = OpenSpareDescriptor();
    return nSocket >= 0;
}
