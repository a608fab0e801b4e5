#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

// A self-signed certificate and its key (mode 0600) made with openssl in
// `folder`; false when openssl failed.
inline bool MakeTestCertificate(const QString& strFolder)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-keyout"), strFolder + QStringLiteral("/server.key"), QStringLiteral("-out"),
                   strFolder + QStringLiteral("/server.crt")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return false;
    return QFile::setPermissions(strFolder + QStringLiteral("/server.key"), QFile::ReadOwner | QFile::WriteOwner);
}
