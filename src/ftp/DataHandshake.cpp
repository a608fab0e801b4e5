#include "ftp/DataHandshake.h"

#include "foundation/TlsChannel.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>

namespace {

// An upload's records, read in one system call for as many as this holds
// (what a plain upload moves per notification).
constexpr int kReadAheadSize = 256 * 1024;
// A download's records, sent in system calls of four whole TLS 1.3 records
// (16 KiB of data, a 5-byte header, the content type and a 16-byte tag).
// Against one call per record it saves processor time; larger batches saved
// a little more but held the client back: 1 GiB to curl moved 5 % faster
// with 64 KiB than with 256 KiB at 0.43 against 0.41 s/GiB. A buffer of
// exactly 64 KiB left a write of a few hundred bytes after every 16 records
// read ahead; with whole records the read ahead leaves in four full writes.
constexpr int kRecordsPerWrite = 4;
constexpr int kTls13RecordSize = SSL3_RT_MAX_PLAIN_LENGTH + SSL3_RT_HEADER_LENGTH + 1 + EVP_GCM_TLS_TAG_LEN;
constexpr int kWriteBufferSize = kRecordsPerWrite * kTls13RecordSize;

} // namespace

CDataHandshake::CDataHandshake(std::shared_ptr<const CTlsContext> pContext, int nSocket, Settled settled)
    : m_Settled(std::move(settled))
{
    AttachAccepted(nSocket);
    // No token of its own: a resumed session keeps the one it was issued
    // with, also in a ticket renewed here, and only that one is compared.
    // No tickets either: the control connection's session serves.
    m_pTls = std::make_unique<CTlsChannel>(std::move(pContext), nSocket);
    m_pTls->IssueNoTickets();
    m_pTls->ReadAhead(kReadAheadSize);
    m_pTls->CoalesceWrites(kWriteBufferSize);
}

CDataHandshake::~CDataHandshake() = default;

void CDataHandshake::Start()
{
    Step();
}

void CDataHandshake::OnReceive(int)
{
    Step();
}

void CDataHandshake::OnSend(int)
{
    Step();
}

// The peer's end or a reset comes from SSL_accept's own read, as a failure.
void CDataHandshake::Step()
{
    switch (m_pTls->Accept()) {
    case CTlsChannel::Handshake::Pending:
        if (m_pTls->WaitingFor() == CTlsChannel::Wait::Write)
            RequestSendNotification();
        return;
    case CTlsChannel::Handshake::Failed:
        Settle(Outcome::Failed);
        return;
    case CTlsChannel::Handshake::Done:
        Settle(Outcome::Done);
        return;
    }
}

// The owner may delete this object inside the call: it is told through a
// copy, and nothing of this object is touched after it.
void CDataHandshake::Settle(Outcome eOutcome)
{
    m_eOutcome = eOutcome;
    const Settled settled = m_Settled;
    settled(*this);
}
