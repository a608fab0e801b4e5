/*
 * Keeps a pointer to a connection's token in an ex-data slot of its SSL object and copies the
 * bytes into session application data, from where a resumed handshake reads them back for
 * comparison. The hooks go on the context before connections are made from it; the token is set
 * before the handshake and checked after it.
 */
#include "foundation/TlsSessionToken.h"

#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <cstring>

namespace {

constexpr int kTokenSize = 32;

int TokenIndex()
{
    // Initialised once per process, so setter and callbacks agree on one slot.
    static const int nIndex = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return nIndex;
}

const QByteArray* TokenOf(SSL* pSsl)
{
    return static_cast<const QByteArray*>(SSL_get_ex_data(pSsl, TokenIndex()));
}

void SetAppData(SSL_SESSION* pSession, const QByteArray& token)
{
    // OpenSSL copies the bytes; an empty token leaves the session unmarked.
    if (pSession && !token.isEmpty())
        SSL_SESSION_set1_ticket_appdata(pSession, token.constData(), size_t(token.size()));
}

int OnTicketMade(SSL* pSsl, void*)
{
    if (const QByteArray* pToken = TokenOf(pSsl))
        SetAppData(SSL_get_session(pSsl), *pToken);
    // Returning 0 would abort the handshake.
    return 1;
}

// What OpenSSL would do without a callback: the token is compared once the
// handshake is done, where the refusal can be answered on the control
// connection.
SSL_TICKET_RETURN OnTicketOpened(SSL*, SSL_SESSION*, const unsigned char*, size_t, SSL_TICKET_STATUS eStatus, void*)
{
    switch (eStatus) {
    case SSL_TICKET_SUCCESS:
        return SSL_TICKET_RETURN_USE;
    case SSL_TICKET_SUCCESS_RENEW:
        return SSL_TICKET_RETURN_USE_RENEW;
    case SSL_TICKET_EMPTY:
    case SSL_TICKET_NO_DECRYPT:
        // The handshake goes on in full and the client gets a new ticket.
        return SSL_TICKET_RETURN_IGNORE_RENEW;
    default:
        return SSL_TICKET_RETURN_IGNORE;
    }
}

} // namespace

void InstallSessionTokenHooks(SSL_CTX* pContext)
{
    TokenIndex();
    SSL_CTX_set_session_ticket_cb(pContext, OnTicketMade, OnTicketOpened, nullptr);
}

void SetSessionToken(SSL* pSsl, const QByteArray* pToken)
{
    SSL_set_ex_data(pSsl, TokenIndex(), const_cast<QByteArray*>(pToken));
}

void StampSessionToken(SSL* pSsl)
{
    if (const QByteArray* pToken = TokenOf(pSsl))
        SetAppData(SSL_get_session(pSsl), *pToken);
}

bool ResumedSessionCarries(SSL* pSsl, const QByteArray& token)
{
    if (token.isEmpty() || !SSL_session_reused(pSsl))
        return false;
    void* pData = nullptr;
    size_t nSize = 0;
    if (SSL_SESSION_get0_ticket_appdata(SSL_get0_session(pSsl), &pData, &nSize) != 1)
        return false;
    // Sizes are compared first, so a session without application data (0 bytes against 32) is
    // refused before any bytes are read.
    return nSize == size_t(token.size()) && CRYPTO_memcmp(pData, token.constData(), nSize) == 0;
}

QByteArray NewSessionToken()
{
    QByteArray token(kTokenSize, Qt::Uninitialized);
    // On failure the empty result matches no session, since ResumedSessionCarries refuses an empty
    // token.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(token.data()), kTokenSize) != 1)
        return QByteArray();
    return token;
}
