#pragma once

#include "foundation/AsyncSocket.h"

class CFTPServer;

// The server's listening socket, on the main thread: every waiting
// connection is handed to the server, which gives it a thread of its own.
class CListenSocket : public CAsyncSocket
{
public:
    explicit CListenSocket(CFTPServer& server)
        : m_Server(server)
    {
    }

protected:
    void OnAccept(int nErrorCode) override;

private:
    CFTPServer& m_Server;
};
