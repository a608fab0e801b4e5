#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

// The server's TLS configuration: certificate chain, private key, TLS 1.2
// and 1.3 only at OpenSSL's default security level, and the session tickets
// that tie a data connection to its control connection (TlsChannel.h).
//
// Threads: made on the main thread when the settings are applied and never
// changed after; connection threads share it read-only through a
// shared_ptr (SSL_CTX's own reference counts and session cache are
// thread-safe). A connection keeps the context it started with, so new
// settings reach only later connections and never change one that is under
// way.
class CTlsContext
{
public:
    ~CTlsContext();
    CTlsContext(const CTlsContext&) = delete;
    CTlsContext& operator=(const CTlsContext&) = delete;

    // Loads the PEM certificate chain and the private key. Nothing, with
    // rstrError set, when a file cannot be read, the key does not fit the
    // certificate, or the key file may be read or written by the group or
    // others (a key others can read is no secret). bKernelOffload lets
    // OpenSSL hand the record layer to the kernel where it can.
    static std::shared_ptr<const CTlsContext> Load(const QString& strCertificateFile, const QString& strKeyFile,
                                                   bool bKernelOffload, QString& rstrError);

    // The group or others may read or write the file (Load refuses it).
    static bool IsKeyFileShared(const QString& strKeyFile);

    SSL_CTX* Handle() const { return m_pContext; }
    bool KernelOffload() const { return m_bKernelOffload; }

    // The OpenSSL error queue of this thread as one text, emptied.
    static QString TakeErrorText();

private:
    CTlsContext(SSL_CTX* pContext, bool bKernelOffload);

    SSL_CTX* const m_pContext;
    const bool m_bKernelOffload;
};
