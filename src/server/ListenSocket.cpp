#include "server/ListenSocket.h"

#include "server/FTPServer.h"

#include <cerrno>

using namespace Qt::StringLiterals;

// The notification's error code is not looked at: the accept itself says
// whether a connection is there.
void CListenSocket::OnAccept(int /*nErrorCode*/)
{
    try {
        const int nSocket = AcceptDescriptor();
        if (nSocket >= 0) {
            m_Server.OnAccept(nSocket);
            return;
        }
        if (GetLastError() == EAGAIN || GetLastError() == EINTR)
            return;
    } catch (...) {
    }
    m_Server.AddTraceLine(3, u"[%1] CListenSocket::OnAccept()發生錯誤：防火牆不相容！"_s.arg(CFTPServer::CurrentThreadId()));
}
