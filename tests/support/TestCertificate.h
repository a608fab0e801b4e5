#pragma once

// A self-signed certificate for the TLS tests, made in this process with
// OpenSSL (no openssl program: a fork in a process that already runs
// threads is what ThreadSanitizer cannot follow).

#include <QFile>
#include <QString>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>

// server.crt and server.key (mode 0600) in `folder`: a P-256 key and a
// certificate for CN=127.0.0.1 valid for two days. False on failure.
inline bool MakeTestCertificate(const QString& strFolder)
{
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> pCertificate(X509_new(), X509_free);
    if (!pKey || !pCertificate)
        return false;
    X509_set_version(pCertificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(pCertificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(pCertificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(pCertificate.get()), 2 * 24 * 3600);
    X509_NAME* pName = X509_get_subject_name(pCertificate.get());
    X509_NAME_add_entry_by_txt(pName, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    X509_set_issuer_name(pCertificate.get(), pName);
    X509_set_pubkey(pCertificate.get(), pKey.get());
    if (X509_sign(pCertificate.get(), pKey.get(), EVP_sha256()) == 0)
        return false;
    const auto write = [&](const QString& strName, auto writePem) {
        FILE* pFile = std::fopen(QFile::encodeName(strFolder + u'/' + strName).constData(), "w");
        if (!pFile)
            return false;
        const bool bWritten = writePem(pFile) == 1;
        return std::fclose(pFile) == 0 && bWritten;
    };
    return write(QStringLiteral("server.key"),
                 [&](FILE* pFile) { return PEM_write_PrivateKey(pFile, pKey.get(), nullptr, nullptr, 0, nullptr, nullptr); })
        && QFile::setPermissions(strFolder + QStringLiteral("/server.key"), QFile::ReadOwner | QFile::WriteOwner)
        && write(QStringLiteral("server.crt"), [&](FILE* pFile) { return PEM_write_X509(pFile, pCertificate.get()); });
}
