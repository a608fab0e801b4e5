// TLS on the control connection (AUTH TLS, implicit TLS, CCC) and the
// protection of data connections (PBSZ, PROT). The handshake runs inside
// the connection's event loop, one step per socket notification, so the
// idle time-out still ends a client that stops half-way.
#include "ftp/ControlSocket.h"

#include "foundation/TlsChannel.h"
#include "foundation/TlsSessionToken.h"
#include "ftp/DataSocket.h"
#include "server/ConnectThread.h"
#include "server/FTPServer.h"

using namespace Qt::StringLiterals;

namespace {

enum TlsRequire { TLS_OPTIONAL = 0, TLS_LOGIN = 1, TLS_LOGIN_AND_DATA = 2 };

} // namespace

void CControlSocket::SetTlsContext(std::shared_ptr<const CTlsContext> pContext)
{
    // The data connections must use the context whose ticket keys issued
    // the control connection's session.
    if (!m_pTls)
        m_pTlsContext = std::move(pContext);
}

bool CControlSocket::StartImplicitTls(std::shared_ptr<const CTlsContext> pContext)
{
    if (!pContext)
        return false;
    m_pTlsContext = std::move(pContext);
    m_bImplicitTls = true;
    BeginTlsHandshake();
    return true;
}

bool CControlSocket::RunTlsCommand(const QString& strCommand, const QString& strArgument)
{
    if (strCommand == "AUTH"_L1)
        DoAuth(strArgument);
    else if (strCommand == "PBSZ"_L1)
        DoPbsz(strArgument);
    else if (strCommand == "PROT"_L1)
        DoProt(strArgument);
    else if (strCommand == "CCC"_L1)
        DoCcc(strArgument);
    else
        return false;
    return true;
}

// SSL and TLS-C are the older names that clients still send.
void CControlSocket::DoAuth(const QString& strArgument)
{
    const QString strMechanism = strArgument.trimmed().toUpper();
    if (strMechanism.isEmpty()) {
        SendResponse(u"501 Syntax error: Invalid number of parameters."_s);
        return;
    }
    if (m_eTls != TlsState::Off) {
        SendResponse(u"503 The control connection is already protected."_s);
        return;
    }
    if (strMechanism != "TLS"_L1 && strMechanism != "TLS-C"_L1 && strMechanism != "SSL"_L1) {
        SendResponse(u"504 AUTH type not supported."_s);
        return;
    }
    if (!SendResponse(u"234 AUTH TLS successful, proceed with negotiation."_s))
        return;
    // Whatever came behind AUTH before the handshake was not protected: it
    // is dropped, not run as if it had been.
    m_ReceiveBuffer = CReceiveBuffer();
    m_bPbszSent = false;
    m_bProtectData = false;
    BeginTlsHandshake();
}

void CControlSocket::DoPbsz(const QString& strArgument)
{
    if (strArgument.trimmed().isEmpty()) {
        SendResponse(u"501 Syntax error: Invalid number of parameters."_s);
        return;
    }
    if (m_eTls != TlsState::On) {
        SendResponse(u"503 PBSZ needs a protected control connection: send AUTH TLS first."_s);
        return;
    }
    m_bPbszSent = true;
    SendResponse(u"200 PBSZ=0"_s);
}

void CControlSocket::DoProt(const QString& strArgument)
{
    const QString strLevel = strArgument.trimmed().toUpper();
    if (strLevel.isEmpty()) {
        SendResponse(u"501 Syntax error: Invalid number of parameters."_s);
        return;
    }
    if (!m_bPbszSent) {
        SendResponse(u"503 PROT needs PBSZ first."_s);
        return;
    }
    if (strLevel == "C"_L1) {
        if (Server().GetTlsRequire() >= TLS_LOGIN_AND_DATA) {
            SendResponse(u"534 Request denied for policy reasons: data connections must be protected."_s);
            return;
        }
        m_bProtectData = false;
        SendResponse(u"200 Protection level set to C."_s);
    } else if (strLevel == "P"_L1) {
        m_bProtectData = true;
        SendResponse(u"200 Protection level set to P."_s);
    } else if (strLevel == "S"_L1 || strLevel == "E"_L1) {
        SendResponse(u"536 Requested PROT level not supported by mechanism."_s);
    } else {
        SendResponse(u"504 Command not implemented for that parameter."_s);
    }
}

// The reply still goes protected; then both sides close TLS properly and
// the connection goes on in clear text. PROT stays as it was.
void CControlSocket::DoCcc(const QString&)
{
    if (m_eTls != TlsState::On) {
        SendResponse(u"533 The control connection is not protected."_s);
        return;
    }
    if (!SendResponse(u"200 CCC command successful, the control connection is clear text now."_s))
        return;
    m_eTls = TlsState::Clearing;
    ContinueClearing();
}

void CControlSocket::BeginTlsHandshake()
{
    if (m_TlsSessionToken.isEmpty())
        m_TlsSessionToken = NewSessionToken();
    m_pTls = std::make_unique<CTlsChannel>(m_pTlsContext, Descriptor());
    m_pTls->SetSessionToken(m_TlsSessionToken);
    m_eTls = TlsState::Handshaking;
    ContinueHandshake();
}

void CControlSocket::OnSend(int /*nErrorCode*/)
{
    try {
        ContinueTls();
    } catch (const std::exception&) {
        PostTraceLine(u"CControlSocket::OnSend()發生錯誤"_s, 3);
    }
}

void CControlSocket::ContinueTls()
{
    if (m_eTls == TlsState::Handshaking)
        ContinueHandshake();
    else if (m_eTls == TlsState::Clearing)
        ContinueClearing();
}

void CControlSocket::ContinueHandshake()
{
    switch (m_pTls->Accept()) {
    case CTlsChannel::Handshake::Pending:
        WaitForTlsSocket();
        return;
    case CTlsChannel::Handshake::Failed:
        EndTlsWithFailure(u"TLS 交握"_s);
        return;
    case CTlsChannel::Handshake::Done:
        break;
    }
    m_eTls = TlsState::On;
    m_pTls->StampSessionToken();
    m_pThread->MarkActivity();
    PostTraceLine(u"控制連線已加密（%1）"_s.arg(m_pTls->Description()), 0);
    if (std::exchange(m_bImplicitTls, false))
        m_pThread->AdmitAndGreet();
}

void CControlSocket::ContinueClearing()
{
    switch (m_pTls->ShutDown(true)) {
    case CTlsChannel::Handshake::Pending:
        WaitForTlsSocket();
        return;
    case CTlsChannel::Handshake::Failed:
        EndTlsWithFailure(u"CCC"_s);
        return;
    case CTlsChannel::Handshake::Done:
        break;
    }
    m_pTls.reset();
    m_eTls = TlsState::Off;
    PostTraceLine(u"控制連線已回到明文（CCC）"_s, 0);
}

// A client that sends no TLS after AUTH learns why it is dropped; the
// garbage ends this connection only.
void CControlSocket::EndTlsWithFailure(const QString& strWhat)
{
    PostTraceLine(u"%1失敗：%2"_s.arg(strWhat, m_pTls->ErrorText()), 3);
    const bool bExplicitHandshake = m_eTls == TlsState::Handshaking && !m_bImplicitTls;
    m_pTls.reset();
    m_eTls = TlsState::Off;
    if (bExplicitHandshake)
        SendResponse(u"421 TLS negotiation failed, closing control connection."_s);
    CloseAndQuit();
}

void CControlSocket::WaitForTlsSocket()
{
    // Reading is always watched; writing only on request.
    if (m_pTls->WaitingFor() == CTlsChannel::Wait::Write)
        RequestSendNotification();
}

// A required protection that cannot be had (the certificate did not load)
// refuses too: an operator who asked for it never wants passwords or files
// in clear text instead.
bool CControlSocket::RefusedUnprotectedLogin()
{
    if (m_eTls == TlsState::On || Server().GetTlsRequire() < TLS_LOGIN)
        return false;
    SendResponse(m_pTlsContext ? u"530 This server requires TLS: send AUTH TLS before USER and PASS."_s
                               : u"530 This server requires TLS, which is not available now."_s);
    return true;
}

bool CControlSocket::RefusedUnprotectedData()
{
    if ((m_bProtectData && m_pTlsContext) || Server().GetTlsRequire() < TLS_LOGIN_AND_DATA)
        return false;
    SendResponse(u"521 Data connection cannot be opened with this PROT setting: send PBSZ 0 and PROT P."_s);
    return true;
}

std::unique_ptr<CDataSocket> CControlSocket::NewDataSocket()
{
    auto pDataSocket = std::make_unique<CDataSocket>(this, m_TransferFigures, m_bUtf8);
    pDataSocket->SetNotifierPool(&m_DataNotifiers);
    if (m_bProtectData && m_pTlsContext)
        pDataSocket->ProtectWithTls(m_pTlsContext, m_TlsSessionToken, Server().GetTlsSessionReuse());
    return pDataSocket;
}
