#pragma once

#include <QByteArray>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// Ties a protected data connection to the control connection it belongs to,
// so that someone else who finds the passive port cannot take the transfer
// over even after a TLS handshake of his own.
//
// Every control connection gets a random token. The token rides in the
// application data of every session ticket the server issues on that
// connection (SSL_SESSION_set1_ticket_appdata in the ticket callback, for
// TLS 1.3 and 1.2 tickets alike), and is stamped on the connection's session
// itself once the handshake is done, for TLS 1.2 clients that resume by
// session id from the server's cache instead. A data connection's handshake
// is accepted only when it resumed a session (SSL_session_reused) and that
// session carries this control connection's token: a session of another
// connection, or a full handshake, is refused. The token never leaves the
// server in clear: tickets are encrypted with the context's ticket keys.
void InstallSessionTokenHooks(SSL_CTX* pContext);
// The token that tickets issued on this connection carry; pToken must
// outlive the SSL object.
void SetSessionToken(SSL* pSsl, const QByteArray* pToken);
// After the handshake: the session in the server's cache carries the token.
void StampSessionToken(SSL* pSsl);
// The handshake resumed a session that carries exactly this token.
bool ResumedSessionCarries(SSL* pSsl, const QByteArray& token);
// A fresh random token; empty when the system has no randomness to give.
QByteArray NewSessionToken();
