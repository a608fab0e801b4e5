#include "foundation/TlsContext.h"

#include "foundation/TlsSessionToken.h"

#include <QFile>
#include <QStringList>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr unsigned char kSessionIdContext[] = "tarvex-ftp";

SSL_CTX* NewServerContext(bool bKernelOffload)
{
    SSL_CTX* pContext = SSL_CTX_new(TLS_server_method());
    if (!pContext)
        return nullptr;
    SSL_CTX_set_min_proto_version(pContext, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(pContext, TLS1_3_VERSION);
    // Renegotiation is a way to make the server work for nothing; no FTP
    // client needs it. A peer that ends the TCP stream without close_notify
    // ends it as a plain FTP client would: many FTP clients do exactly that
    // after an upload.
    SSL_CTX_set_options(pContext, SSL_OP_NO_RENEGOTIATION | SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_CIPHER_SERVER_PREFERENCE);
    if (bKernelOffload)
        SSL_CTX_set_options(pContext, SSL_OP_ENABLE_KTLS);
    // Partial writes let a large buffer go out record by record on a
    // non-blocking socket; a retried write may come from another buffer
    // holding the same bytes (TlsChannel keeps them).
    SSL_CTX_set_mode(pContext, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_session_id_context(pContext, kSessionIdContext, sizeof kSessionIdContext - 1);
    SSL_CTX_set_session_cache_mode(pContext, SSL_SESS_CACHE_SERVER);
    InstallSessionTokenHooks(pContext);
    return pContext;
}

} // namespace

bool CTlsContext::IsKeyFileShared(const QString& strKeyFile)
{
    struct stat info {};
    if (stat(QFile::encodeName(strKeyFile).constData(), &info) != 0)
        return false; // the load reports the missing file
    return (info.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

CTlsContext::CTlsContext(SSL_CTX* pContext, bool bKernelOffload)
    : m_pContext(pContext)
    , m_bKernelOffload(bKernelOffload)
{
}

CTlsContext::~CTlsContext()
{
    SSL_CTX_free(m_pContext);
}

std::shared_ptr<const CTlsContext> CTlsContext::Load(const QString& strCertificateFile, const QString& strKeyFile,
                                                     bool bKernelOffload, QString& rstrError)
{
    if (IsKeyFileShared(strKeyFile)) {
        rstrError = u"key file readable or writable by group or others"_s;
        return nullptr;
    }
    ERR_clear_error();
    SSL_CTX* pContext = NewServerContext(bKernelOffload);
    if (!pContext) {
        rstrError = TakeErrorText();
        return nullptr;
    }
    std::shared_ptr<const CTlsContext> pLoaded(new CTlsContext(pContext, bKernelOffload));
    const bool bLoaded =
        SSL_CTX_use_certificate_chain_file(pContext, QFile::encodeName(strCertificateFile).constData()) == 1
        && SSL_CTX_use_PrivateKey_file(pContext, QFile::encodeName(strKeyFile).constData(), SSL_FILETYPE_PEM) == 1
        && SSL_CTX_check_private_key(pContext) == 1;
    if (!bLoaded) {
        rstrError = TakeErrorText();
        return nullptr;
    }
    return pLoaded;
}

QString CTlsContext::TakeErrorText()
{
    QStringList texts;
    while (const unsigned long nError = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(nError, text, sizeof text);
        texts.append(QString::fromLatin1(text));
    }
    return texts.isEmpty() ? u"unknown error"_s : texts.join(u"; "_s);
}
