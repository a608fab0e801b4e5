// The commands that prepare and use data connections: PORT, PASV and P@SW,
// RETR, STOR, APPE and ABOR, and the life of the data connection itself.
#include "ftp/ControlSocket.h"

#include "foundation/MessageLoop.h"
#include "foundation/NetAddress.h"
#include "foundation/TlsChannel.h"
#include "ftp/CommandArgument.h"
#include "ftp/DataAddress.h"
#include "ftp/DataSocket.h"
#include "ftp/VirtualFileSystem.h"
#include "server/ConnectThread.h"
#include "server/FTPServer.h"
#include "server/ServerMessages.h"

#include <QDateTime>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDataConnectionWaitMs = 10000;
constexpr int kPassiveBindTimeLimitMs = 10000;
constexpr int kPassiveBacklog = 5;
// Ports below this serve system services; PORT may not aim at them.
constexpr int kFirstUnprivilegedPort = 1024;

const QString strOpeningData = u"150 Opening BINARY mode data connection for file transfer."_s;
const QString strCannotOpenData = u"425 Can't open data connection."_s;
const QString strCannotCreateDataSocket = u"421 Failed to create data connection socket."_s;
const QString strInvalidParameter = u"501 Syntax error: Invalid parameter."_s;

// "default" in any case. The settings hold it as written, so the exact
// comparison, a tenth of the cost of one that folds case, nearly always
// decides.
bool IsDefaultAddressWord(const QString& strAddress)
{
    constexpr QLatin1StringView word("default");
    return strAddress.size() == word.size()
        && (strAddress == word || strAddress.compare(word, Qt::CaseInsensitive) == 0);
}

} // namespace

CControlSocket::~CControlSocket()
{
    DestroyDataConnection();
    m_pThread->PostQuit();
}

// Only downloads publish a size, so a listing shows no percentage.
int CControlSocket::GetTransferPercent() const
{
    return m_TransferFigures.GetPercent();
}

int CControlSocket::GetTransferSpeed() const
{
    return m_TransferFigures.GetSpeed(QDateTime::currentSecsSinceEpoch());
}

// The client's address stays what it was when the session began, so its
// family is looked up once (every PASV asks twice).
bool CControlSocket::IsIPv6Session() const
{
    if (!m_bIPv6Session)
        m_bIPv6Session = IsIPv6AddressText(m_pThread->GetRemoteHost());
    return *m_bIPv6Session;
}

CAsyncSocket::Family CControlSocket::DataFamily() const
{
    return IsIPv6Session() ? Family::IPv6 : Family::IPv4;
}

bool CControlSocket::RefusedOnIPv6Session()
{
    if (!IsIPv6Session())
        return false;
    SendResponse(UnsupportedFamilyReply());
    return true;
}

void CControlSocket::DoPort(const QString& strArgument)
{
    if (RefusedAfterEpsvAll() || RefusedOnIPv6Session())
        return;
    CPortArgument port;
    if (!ParsePortArgument(strArgument, port) || !UseActiveAddress(port.strAddress, port.nPort)) {
        SendResponse(strInvalidParameter);
        return;
    }
    SendResponse(u"200 Port command successful."_s);
}

// Without FXP allowed, the data connection may only lead back to the
// client's own address, and not to a port of a system service there.
bool CControlSocket::UseActiveAddress(const QString& strAddress, int nPort)
{
    m_strDataAddress = strAddress;
    if (!Server().GetAllowForeignAddress()
        && (strAddress != m_pThread->GetRemoteHost() || quint16(nPort) < kFirstUnprivilegedPort)) {
        m_strDataAddress.clear();
        m_nDataPort = -1;
        return false;
    }
    m_nDataPort = nPort;
    m_bPassiveMode = false;
    return true;
}

void CControlSocket::DoPasv(const QString&)
{
    if (RefusedAfterEpsvAll() || RefusedOnIPv6Session())
        return;
    const std::optional<quint16> nPort = ListenPassive();
    if (!nPort)
        return;
    QString strAddress = Server().GetPassiveAddress();
    if (strAddress.isEmpty() || IsDefaultAddressWord(strAddress))
        strAddress = LocalAddress();
    SendResponse(PassiveModeReply(strAddress, *nPort));
    m_bPassiveMode = true;
}

// The passive socket takes a connection only from the client's address
// unless FXP is allowed.
std::optional<quint16> CControlSocket::ListenPassive()
{
    DestroyDataConnection();
    m_pDataSocket = NewDataSocket();
    int nFirstPort = 0;
    int nLastPort = 0;
    Server().GetPassiveRange(nFirstPort, nLastPort);
    const auto setup = m_pDataSocket->ListenOnPortRange(nFirstPort, nLastPort, Server().GetPassiveSearchStart(),
                                                        kPassiveBindTimeLimitMs, kPassiveBacklog);
    if (setup != CDataSocket::PassiveSetup::Listening) {
        DestroyDataConnection();
        SendResponse(setup == CDataSocket::PassiveSetup::NoFreePort ? u"421 Failed to create socket."_s
                                                                    : u"421 Failed to listen on socket."_s);
        return std::nullopt;
    }
    if (!Server().GetAllowForeignAddress())
        m_pDataSocket->SetRequiredPeer(m_pThread->GetRemoteHost());
    m_pDataSocket->AcceptProtectedAtOnce();
    const quint16 nPort = m_pDataSocket->ListeningPort();
    Server().SetPassiveSearchStart(nPort + 1);
    return nPort;
}

QString CControlSocket::LocalAddress()
{
    quint16 nPort = 0;
    if (m_strLocalAddress.isEmpty())
        GetSockName(m_strLocalAddress, nPort);
    return m_strLocalAddress;
}

bool CControlSocket::CreateDataConnection()
{
    if (!m_bPassiveMode && !ConnectActiveDataSocket())
        return false;
    if (!m_pDataSocket) {
        SendResponse(strCannotOpenData);
        return false;
    }
    if (m_bPassiveMode)
        m_pDataSocket->StartAccepting();
    const auto failed = [this] {
        return !m_pDataSocket || m_nStatus == STATUS_IDLE || m_bWaitAborted || m_pThread->IsQuitPosted();
    };
    // A client connects right after the PASV reply, so the connection
    // usually waits already: no wait to set up then.
    if (!failed() && m_pDataSocket->IsConnected())
        return true;
    // A failed connect or an ABOR ends the wait early, with its reply already
    // sent.
    m_pDataSocket->ArmNotifiers();
    BeginWait(CommandWait::DataConnection);
    const auto waited = qScopeGuard([this] { EndWait(); });
    WaitUntil([&] { return failed() || m_pDataSocket->IsConnected(); }, kDataConnectionWaitMs);
    if (failed())
        return false;
    if (m_pDataSocket->IsConnected())
        return true;
    // Only refused peers came: the last one's reason helps a client whose
    // own connection it was.
    const QString& strRefusal = m_pDataSocket->RefusalReply();
    SendResponse(strRefusal.isEmpty() ? strCannotCreateDataSocket : strRefusal);
    return false;
}

bool CControlSocket::ConnectActiveDataSocket()
{
    if (m_strDataAddress.isEmpty() || m_nDataPort == -1) {
        SendResponse(strCannotOpenData);
        return false;
    }
    DeleteDataSocket();
    m_pDataSocket = NewDataSocket();
    if (!m_pDataSocket->Create(0, true, DataFamily())) {
        SendResponse(strCannotCreateDataSocket);
        return false;
    }
    if (!m_pDataSocket->Connect(m_strDataAddress, quint16(m_nDataPort))) {
        SendResponse(strCannotOpenData);
        return false;
    }
    return true;
}

// Bytes an upload counted against the quota are added to the account when
// its data connection goes.
void CControlSocket::DeleteDataSocket()
{
    if (!m_pDataSocket)
        return;
    const qint64 nUploadedBytes = m_pDataSocket->GetUploadedBytes();
    m_pDataSocket.reset();
    if (m_User.m_nDiskSpaceMax == 0 || nUploadedBytes == 0)
        return;
    Server().GetUserManager().AddDiskSpaceUsed(m_User.m_strName, nUploadedBytes);
    m_User.m_nDiskSpaceUsed += nUploadedBytes;
}

void CControlSocket::DestroyDataConnection()
{
    if (!m_pDataSocket)
        return;
    DeleteDataSocket();
    m_strDataAddress.clear();
    m_nDataPort = -1;
    m_nRestartOffset = 0;
    m_bPassiveMode = false;
    m_pThread->SetStatusText(u"Idle"_s);
}

QString CControlSocket::TransferPathText(const QString& strLocalPath) const
{
    return Server().GetShowVirtualPath() ? VirtualPathOf(strLocalPath) : strLocalPath;
}

void CControlSocket::DoRetr(const QString& strArgument)
{
    QString strLocalPath;
    QString strResolvedPath;
    if (!CheckFileOrReply(WithoutTrailingWhiteSpace(strArgument), FTP_DOWNLOAD, strLocalPath, &strResolvedPath))
        return;
    if (m_bPassiveMode && m_pDataSocket)
        m_pDataSocket->PrepareDownload(strResolvedPath);
    if (!OpenTransferConnection(strOpeningData, STATUS_DOWNLOAD))
        return;
    m_pThread->SetStatusText(u"正在下載： "_s + TransferPathText(strLocalPath));
    m_pDataSocket->SetSpeedLimit(m_User.m_nMaxDownloadSpeed);
    m_pDataSocket->StartDownload(strLocalPath, strResolvedPath, m_nRestartOffset);
}

// The 150 reply comes before the data connection is made, so a missing PORT
// or PASV shows as 150 followed by 425.
bool CControlSocket::OpenTransferConnection(const QString& strOpeningReply, int nStatus)
{
    if (RefusedUnprotectedData()) {
        DestroyDataConnection();
        return false;
    }
    SendResponse(strOpeningReply);
    m_nStatus = nStatus;
    if (CreateDataConnection())
        return true;
    m_nStatus = STATUS_IDLE;
    DestroyDataConnection();
    return false;
}

void CControlSocket::DoStor(const QString& strArgument)
{
    StartUploadCommand(strArgument, false);
}

void CControlSocket::DoAppe(const QString& strArgument)
{
    StartUploadCommand(strArgument, true);
}

// APPE is STOR from the file's current end. A refused offset is forgotten,
// so the next STOR starts afresh.
void CControlSocket::StartUploadCommand(const QString& strArgument, bool bAppend)
{
    QString strLocalPath;
    switch (FileSystem().CheckFileAccess(WithoutTrailingWhiteSpace(strArgument), FTP_UPLOAD, strLocalPath)) {
    case ACCESS_OK:
        break;
    case ACCESS_DENIED:
        SendResponse(u"550 Permission denied."_s);
        return;
    default:
        SendResponse(u"550 Filename invalid."_s);
        return;
    }
    if (bAppend) {
        m_nRestartOffset = CTransferFile::SizeOf(strLocalPath);
    } else if (m_nRestartOffset > CTransferFile::SizeOf(strLocalPath)) {
        // Writing past the end would leave a hole: a file far larger than
        // the bytes its upload counted against the quota.
        m_nRestartOffset = 0;
        SendResponse(u"554 Restart offset beyond end of file."_s);
        return;
    }
    if (!OpenTransferConnection(strOpeningData, STATUS_UPLOAD))
        return;
    m_pThread->SetStatusText(u"正在上傳："_s + TransferPathText(strLocalPath));
    m_pDataSocket->SetSpeedLimit(m_User.m_nMaxUploadSpeed);
    // Other sessions of the account may have used space since this one
    // logged in; the store holds what they all counted.
    CUser stored;
    if (m_User.m_nDiskSpaceMax != 0 && Server().GetUserManager().GetUser(m_User.m_strName, stored))
        m_User.m_nDiskSpaceUsed = stored.m_nDiskSpaceUsed;
    m_pDataSocket->SetUploadRules(m_User.m_nDiskSpaceMax, m_User.m_nDiskSpaceUsed, Server().GetAllowQuotaOverflow(),
                                  Server().GetDeleteIncompleteUploads());
    m_pDataSocket->StartUpload(strLocalPath, m_nRestartOffset);
}

// The data connection is deleted after this command, not inside it. A
// command that waits is answered 426 here, as a transfer is; it then
// answers nothing itself.
void CControlSocket::DoAbor(const QString&)
{
    if (m_pDataSocket && m_nStatus != STATUS_IDLE)
        SendResponse(u"426 Data connection closed."_s);
    if (m_eWait == CommandWait::Checksum)
        SendResponse(u"426 Checksum aborted."_s);
    m_bWaitAborted = m_eWait != CommandWait::None;
    if (m_pDataSocket)
        EndDataConnection();
    SendResponse(u"226 ABOR command successful."_s);
}
