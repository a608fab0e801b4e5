// The commands that only a session with EnableExtensions runs: MODE, STRU
// and ALLO as RFC 959 has them, EPSV and EPRT of RFC 2428, HASH and OPTS
// HASH. MFMT sits beside MDTM in FileInfoCommands.cpp, MLSD, MLST and OPTS
// MLST in MachineListCommands.cpp. An IPv6 session runs EPSV and EPRT with
// the setting off too: they are its only way to a data connection.
#include "ftp/ControlSocket.h"

#include "foundation/NetAddress.h"
#include "ftp/CommandArgument.h"
#include "ftp/VirtualFileSystem.h"
#include "server/ConnectThread.h"

#include <QFileInfo>
#include <QLatin1StringView>
#include <QStringList>

#include <arpa/inet.h>

using namespace Qt::StringLiterals;

namespace {

const QString strInvalidParameter = u"501 Syntax error: Invalid parameter."_s;
const QString strNotForParameter = u"504 Command not implemented for that parameter."_s;

// "|1|132.235.1.2|6275|" with any delimiter the first character chooses: the
// protocol family, the address and the port; nothing unless it has that
// shape.
std::optional<QStringList> EprtFields(const QString& strArgument)
{
    if (strArgument.size() < 2)
        return std::nullopt;
    const QStringList fields = strArgument.split(strArgument.front());
    if (fields.size() != 5 || !fields.front().isEmpty() || !fields.back().isEmpty())
        return std::nullopt;
    return fields.mid(1, 3);
}

// Four decimal numbers with dots, written back in the form the peer's address
// has, so the foreign-address check compares like with like.
std::optional<QString> DottedIPv4(const QString& strText)
{
    in_addr address{};
    if (::inet_pton(AF_INET, strText.toLatin1().constData(), &address) != 1)
        return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    return QString::fromLatin1(::inet_ntop(AF_INET, &address, text, sizeof text));
}

// Without the extensions only these reach an IPv6 session.
bool IsDataConnectionExtension(QLatin1StringView word)
{
    return word == "EPSV"_L1 || word == "EPRT"_L1;
}

} // namespace

bool CControlSocket::RunExtensionCommand(const QString& strCommand, const QString& strArgument)
{
    struct Extension
    {
        QLatin1StringView word;
        bool bHasArguments;
        CommandHandler handler;
    };
    static const Extension extensions[] = {
        {"MODE"_L1, true, &CControlSocket::DoMode}, {"STRU"_L1, true, &CControlSocket::DoStru},
        {"ALLO"_L1, true, &CControlSocket::DoAllo}, {"EPSV"_L1, false, &CControlSocket::DoEpsv},
        {"EPRT"_L1, true, &CControlSocket::DoEprt}, {"MFMT"_L1, true, &CControlSocket::DoMfmt},
        {"HASH"_L1, true, &CControlSocket::DoHash}, {"OPTS"_L1, false, &CControlSocket::DoOpts},
        {"MLSD"_L1, false, &CControlSocket::DoMlsd}, {"MLST"_L1, false, &CControlSocket::DoMlst},
    };
    for (const Extension& extension : extensions) {
        if (strCommand != extension.word)
            continue;
        if (!m_bExtensions && !(IsIPv6Session() && IsDataConnectionExtension(extension.word)))
            return false;
        if (extension.bHasArguments && strArgument.isEmpty())
            SendResponse(u"501 Syntax error: Invalid number of parameters."_s);
        else
            (this->*extension.handler)(strArgument);
        return true;
    }
    return false;
}

void CControlSocket::DoMode(const QString& strArgument)
{
    const bool bStream = WithoutTrailingWhiteSpace(strArgument).compare("S"_L1, Qt::CaseInsensitive) == 0;
    SendResponse(bStream ? u"200 Mode set to S."_s : strNotForParameter);
}

void CControlSocket::DoStru(const QString& strArgument)
{
    const bool bFile = WithoutTrailingWhiteSpace(strArgument).compare("F"_L1, Qt::CaseInsensitive) == 0;
    SendResponse(bFile ? u"200 Structure set to F."_s : strNotForParameter);
}

// Files are written as they come, so there is nothing to reserve.
void CControlSocket::DoAllo(const QString&)
{
    SendResponse(u"202 No storage allocation necessary."_s);
}

bool CControlSocket::RefusedAfterEpsvAll()
{
    if (!m_bEpsvAll)
        return false;
    SendResponse(u"503 Only EPSV may be used after EPSV ALL."_s);
    return true;
}

// Family 1 is IPv4, 2 IPv6; a data connection has the family of the control
// connection.
QString CControlSocket::UnsupportedFamilyReply() const
{
    return IsIPv6Session() ? u"522 Network protocol not supported, use (2)"_s
                           : u"522 Network protocol not supported, use (1)"_s;
}

// The reply names no address: the client connects to the one it already
// talks to, which also spares a NAT the rewriting that PASV needs.
void CControlSocket::DoEpsv(const QString& strArgument)
{
    const QString strFamily = WithoutTrailingWhiteSpace(strArgument);
    if (strFamily.compare("ALL"_L1, Qt::CaseInsensitive) == 0) {
        m_bEpsvAll = true;
        SendResponse(u"200 EPSV ALL command successful."_s);
        return;
    }
    if (!strFamily.isEmpty() && strFamily != "1"_L1 && strFamily != "2"_L1) {
        SendResponse(strInvalidParameter);
        return;
    }
    if (!strFamily.isEmpty() && strFamily != (IsIPv6Session() ? "2"_L1 : "1"_L1)) {
        SendResponse(UnsupportedFamilyReply());
        return;
    }
    const std::optional<quint16> nPort = ListenPassive();
    if (!nPort)
        return;
    SendResponse(u"229 Entering Extended Passive Mode (|||%1|)"_s.arg(*nPort));
    m_bPassiveMode = true;
}

void CControlSocket::DoEprt(const QString& strArgument)
{
    if (RefusedAfterEpsvAll())
        return;
    const std::optional<QStringList> fields = EprtFields(WithoutTrailingWhiteSpace(strArgument));
    const bool bIPv6 = IsIPv6Session();
    if (fields && (*fields)[0] != (bIPv6 ? "2"_L1 : "1"_L1)) {
        SendResponse(UnsupportedFamilyReply());
        return;
    }
    bool bPortRead = false;
    const int nPort = fields ? (*fields)[2].toInt(&bPortRead) : 0;
    const std::optional<QString> address =
        !fields ? std::nullopt : bIPv6 ? CanonicalIPv6Text((*fields)[1]) : DottedIPv4((*fields)[1]);
    const bool bValid = address && bPortRead && nPort > 0 && nPort <= 0xFFFF;
    if (!bValid || !UseActiveAddress(*address, nPort)) {
        SendResponse(strInvalidParameter);
        return;
    }
    SendResponse(u"200 EPRT command successful."_s);
}

// The range is the whole file: partial ranges are not offered.
void CControlSocket::DoHash(const QString& strArgument)
{
    const QString strPath = WithoutTrailingWhiteSpace(strArgument);
    QString strLocalPath;
    if (!CheckFileOrReply(strPath, FTP_DOWNLOAD, strLocalPath))
        return;
    const qint64 nSize = QFileInfo(strLocalPath).size();
    const std::optional<QByteArray> digest = ComputeDigest(strLocalPath);
    if (!digest) {
        // Stopped by ABOR or the end of the session: nothing more is said.
        if (!m_bWaitAborted && !m_pThread->IsEnding())
            SendResponse(u"450 Can't read the file."_s);
        return;
    }
    SendResponse(u"213 %1 0-%2 %3 %4"_s.arg(HashAlgorithmName(m_eHashAlgorithm))
                     .arg(qMax<qint64>(nSize - 1, 0))
                     .arg(QString::fromLatin1(*digest), strPath));
}

// OPTS HASH names the session's algorithm, OPTS HASH name chooses one;
// OPTS MLST chooses facts; every other option stays unknown, as without the
// extensions.
void CControlSocket::DoOpts(const QString& strArgument)
{
    const QStringList words = strArgument.split(u' ');
    if (words.front() == "MLST"_L1) {
        DoOptsMlst(words.mid(1).join(u' '));
        return;
    }
    if (words.front() != "HASH"_L1) {
        DoNotImplemented(strArgument);
        return;
    }
    if (words.size() > 1) {
        const std::optional<HashAlgorithm> eAlgorithm = HashAlgorithmNamed(words[1]);
        if (!eAlgorithm) {
            SendResponse(u"504 Unknown hash algorithm."_s);
            return;
        }
        m_eHashAlgorithm = *eAlgorithm;
    }
    SendResponse(u"200 "_s + HashAlgorithmName(m_eHashAlgorithm));
}
