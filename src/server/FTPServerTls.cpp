// TLS of the server: the shared context and the implicit-TLS listener.
#include "server/FTPServer.h"

#include "foundation/TlsContext.h"
#include "server/ListenSocket.h"

using namespace Qt::StringLiterals;

// Every path ends in SetTlsContext, so a refused or failed load clears the earlier context instead
// of keeping it. Loading runs without the data lock; only the pointer swap takes it.
void CFTPServer::LoadTls(const QString& strCertificateFile, const QString& strKeyFile, bool bKernelOffload)
{
    if (strCertificateFile.isEmpty() || strKeyFile.isEmpty()) {
        SetTlsContext(nullptr);
        return;
    }
    // Checked before the load, so a key file that other users can read or write is never loaded.
    if (CTlsContext::IsKeyFileShared(strKeyFile)) {
        AddTraceLine(3, u"[%1] 私密金鑰檔 %2 可被群組或其他使用者讀寫，TLS 未啟用！"_s.arg(
                            QString::number(CurrentThreadId()), strKeyFile));
        SetTlsContext(nullptr);
        return;
    }
    QString strError;
    std::shared_ptr<const CTlsContext> pContext =
        CTlsContext::Load(strCertificateFile, strKeyFile, bKernelOffload, strError);
    if (!pContext) {
        AddTraceLine(3, u"[%1] 無法載入 TLS 憑證 %2 與私密金鑰 %3（%4），TLS 未啟用！"_s.arg(
                            QString::number(CurrentThreadId()), strCertificateFile, strKeyFile, strError));
    }
    SetTlsContext(std::move(pContext));
}

void CFTPServer::SetTlsContext(std::shared_ptr<const CTlsContext> pContext)
{
    std::lock_guard lock(m_csData);
    m_pTlsContext = std::move(pContext);
}

// The caller gets its own shared reference: a context replaced by a later LoadTls lives on until
// the last holder lets go.
std::shared_ptr<const CTlsContext> CFTPServer::GetTlsContext() const
{
    std::lock_guard lock(m_csData);
    return m_pTlsContext;
}

// True also when there is nothing to open (port 0 or no context), so LoadTls has to run first.
// False means only that the socket could not be opened.
bool CFTPServer::ListenImplicitTls()
{
    const int nPort = m_nImplicitTlsPort;
    if (nPort == 0 || !GetTlsContext())
        return true;
    m_pImplicitTlsListenSocket = OpenListenSocket(nPort, true);
    if (!m_pImplicitTlsListenSocket)
        return false;
    AddTraceLine(0, u"[%1] 隱含式 TLS 通訊埠 %2 已開始接受連線。"_s.arg(CurrentThreadId()).arg(nPort));
    return true;
}

int CFTPServer::GetImplicitTlsListeningPort() const
{
    QString strAddress;
    quint16 nPort = 0;
    if (!m_pImplicitTlsListenSocket || !m_pImplicitTlsListenSocket->GetSockName(strAddress, nPort))
        return 0;
    return nPort;
}
