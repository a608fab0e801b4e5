#pragma once

#include "foundation/AsyncSocket.h"

#include <QString>

#include <functional>
#include <memory>

class CTlsChannel;
class CTlsContext;

// One protected data connection while its TLS handshake runs, apart from
// the data connection's own socket: a passive socket goes on listening
// meanwhile, so a peer that stalls or fails its handshake keeps nobody else
// out. The handshake moves one step per socket notification, never
// blocking the thread.
//
// Threads: made, used and deleted on the connection's thread only.
class CDataHandshake : public CAsyncSocket
{
public:
    enum class Outcome { Pending, Done, Failed };
    // Told once, when the handshake has ended either way; the owner may
    // delete this object in it.
    using Settled = std::function<void(CDataHandshake&)>;

    // Takes the connected descriptor and starts at once; the first step may
    // already settle it.
    CDataHandshake(std::shared_ptr<const CTlsContext> pContext, int nSocket, Settled settled);
    ~CDataHandshake() override;
    void Start();

    Outcome Result() const { return m_eOutcome; }
    CTlsChannel& Channel() const { return *m_pTls; }
    // The channel and the descriptor go to the data connection.
    std::unique_ptr<CTlsChannel> TakeChannel() { return std::move(m_pTls); }

protected:
    void OnReceive(int nErrorCode) override;
    void OnSend(int nErrorCode) override;

private:
    void Step();
    void Settle(Outcome eOutcome);

    std::unique_ptr<CTlsChannel> m_pTls;
    const Settled m_Settled;
    Outcome m_eOutcome = Outcome::Pending;
};
