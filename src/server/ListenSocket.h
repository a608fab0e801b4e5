#pragma once

#include "foundation/AsyncSocket.h"

class CFTPServer;

// The server's listening socket, on the main thread: every waiting
// connection is handed to the server, which gives it a thread of its own.
//
// When the process has no descriptor left, a waiting connection cannot even
// be accepted, and the listener would be told about it again at once, over
// and over. A spare descriptor held for that moment is given up to accept
// the connection and refuse it, then taken again.
class CListenSocket : public CAsyncSocket
{
public:
    // bImplicitTls: its connections speak TLS from the first byte.
    explicit CListenSocket(CFTPServer& server, bool bImplicitTls = false);
    ~CListenSocket() override;

protected:
    void OnAccept(int nErrorCode) override;

private:
    bool RefuseWithSpareDescriptor();

    CFTPServer& m_Server;
    const bool m_bImplicitTls;
    int m_nSpareDescriptor = -1; // main thread
};
