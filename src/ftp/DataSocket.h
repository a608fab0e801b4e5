#pragma once

#include "foundation/AsyncSocket.h"
#include "ftp/SpeedThrottle.h"
#include "ftp/TransferFile.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class CConnectThread;
class CControlSocket;
class CDataHandshake;
class CTlsChannel;
class CTlsContext;
class CTransferFigures;

// The data connection of one FTP session: a listening socket after PASV, or
// an outgoing connection in active mode, which then carries one listing, one
// download or one upload. Replies, the session status and the file events go
// through the control connection and its thread. When the transfer ends the
// object asks the control connection to delete it (EndDataConnection), since
// it must not be deleted inside its own notification.
//
// With a speed limit, blocks follow the limit's rules (CSpeedThrottle).
// Without one, a download hands the file to the kernel in large pieces, an
// upload moves up to 256 KiB per notification from the socket to the file
// without passing through this process, and a listing is offered whole.
//
// Protected (PROT P), the connection runs a TLS handshake as the server
// before it counts as connected, and with the session check on it is
// accepted only when it resumed its control connection's session
// (TlsSessionToken.h). A passive socket treats a peer that fails either as
// it treats one from a foreign address: that connection is closed and the
// socket goes on waiting for the client, since whoever reaches the port
// first must not cost the client its transfer. Handshakes cost work, so
// after eight such peers the command fails with the last refusal's reply,
// as it does when the wait ends after one. A protected download without a
// limit reads the file in large pieces into TLS records, or hands it to the
// kernel when the kernel encrypts (kernel TLS); an upload reads many
// records per system call and writes the file in blocks of up to 256 KiB.
// Counts, replies and file events are those of a plain transfer.
//
// Threads: created, used and deleted on the connection's thread only; the
// figures it publishes are read by the main thread (CTransferFigures).
class CDataSocket : public CAsyncSocket
{
public:
    // `bUtf8`: the session's encoding of listing text, taken now.
    CDataSocket(CControlSocket* pControlSocket, CTransferFigures& figures, bool bUtf8);
    ~CDataSocket() override;

    enum class PassiveSetup { Listening, NoFreePort, ListenFailed };
    // Listens on the first free port of nFirstPort to nLastPort, searching
    // upwards from nStartPort and on from nFirstPort once past the end (from
    // nFirstPort when nStartPort lies outside the range). Sweeps the range
    // again every 10 ms while every port is taken, for at most nTimeLimitMs
    // from the first taken port.
    // 0 to 0 lets the system choose.
    PassiveSetup ListenOnPortRange(int nFirstPort, int nLastPort, int nStartPort, int nTimeLimitMs, int nBacklog);
    // The port ListenOnPortRange listens on.
    quint16 ListeningPort() const { return m_nListeningPort; }
    // A passive socket takes its connection only once a command needs it:
    // clients connect right after the PASV reply, and accepting then would
    // wake the thread once more for every transfer. Takes a connection that
    // waits already at once. Its notifiers are held (HoldNotifiers) until
    // the command waits or returns. Only the first call of a command acts.
    void StartAccepting();
    // A protected passive socket takes its connections, and runs their
    // handshakes, as soon as they come, before any command needs them:
    // curl connects and sends its ClientHello after the PASV reply but then
    // waits for TYPE's reply without reading on, and its next look at the
    // handshake came 0.2 s later when the server answered it only at RETR.
    // Does nothing for a plain socket.
    void AcceptProtectedAtOnce();
    // A passive connection is taken only from this address; empty takes any.
    void SetRequiredPeer(const QString& strAddress) { m_strRequiredPeer = strAddress; }
    bool IsConnected() const { return m_bConnected; }
    // The reply for the last protected connection refused while the
    // command waits; empty when none was.
    const QString& RefusalReply() const { return m_strRefusalReply; }

    // The connection is to be protected with TLS. `token`: the control
    // connection's; with bRequireReuse its session must be resumed.
    void ProtectWithTls(std::shared_ptr<const CTlsContext> pContext, const QByteArray& token, bool bRequireReuse);

    // Set before a transfer starts. KB/s, 0 for no limit.
    void SetSpeedLimit(int nKBps) { m_Throttle.SetLimit(nKBps); }
    // The account's quota in bytes (0: none) and its used space now.
    void SetUploadRules(qint64 nQuotaMax, qint64 nQuotaUsed, bool bAllowQuotaOverflow, bool bDeleteIncomplete);
    // Bytes this connection has counted against the quota.
    qint64 GetUploadedBytes() const { return m_nUploadedBytes; }

    // Listing text in UTF-8, sent in the session's encoding.
    void SendListing(const QByteArray& utf8Text);
    // A plain passive connection that waits already is taken, and the file
    // opened, before the command's 150 leaves. The client reads the 150 and
    // then waits for the data; when the data follows the 150 at once, the
    // client finds both on waking, and the server wakes it once per file
    // instead of twice: on loopback that wake-up is the largest part of a
    // small download's cost. Does nothing for a protected connection, whose
    // handshake may answer on the control connection.
    void PrepareDownload(const QString& strResolvedPath);
    // From nRestartOffset when that lies inside the file, else from 0. The
    // file is opened by the path with its links followed that was checked,
    // unless PrepareDownload opened it.
    void StartDownload(const QString& strPath, const QString& strResolvedPath, qint64 nRestartOffset);
    // At nRestartOffset when above 0, else into an emptied file.
    void StartUpload(const QString& strPath, qint64 nRestartOffset);

protected:
    void OnReceive(int nErrorCode) override;
    void OnSend(int nErrorCode) override;
    void OnAccept(int nErrorCode) override;
    void OnConnect(int nErrorCode) override;
    void OnClose(int nErrorCode) override;

private:
    enum class Sent { Progress, WouldBlock, Failed };
    enum class PortAttempt { Listening, Taken, CreateFailed, ListenFailed };

    PortAttempt TryListenOn(int nPort, int nBacklog);

    CConnectThread* Thread() const;
    bool IsThreadQuitting() const;
    int Status() const;
    void SetStatus(int nStatus);
    void Reply(const QString& strText) const;
    void PostDestroy() const;
    void PostFileEvent(int nCode) const;
    void Guarded(const char* pszHandler, void (CDataSocket::*pWork)(int), int nErrorCode);
    void TraceHandlerFailure(const char* pszHandler) const;

    void AcceptConnection(int nErrorCode);
    void FinishConnect(int nErrorCode);
    void HandleClose(int nErrorCode);
    void HandleReceive(int nErrorCode);
    void SendData(int nErrorCode);
    void DiscardIncoming();

    // TLS (DataSocketTls.cpp).
    // A protected connection's handshake, apart from this socket.
    void BeginHandshake(int nSocket);
    void HandshakeSettled(CDataHandshake& handshake);
    // The connection becomes this socket's (the listener goes).
    void TakeHandshake(CDataHandshake& handshake);
    // Closes the peer's connection; true while the wait goes on.
    bool RefuseHandshake(CDataHandshake& handshake, const QString& strTrace, const QString& strReply);
    void FailProtectedConnection(const QString& strReply);
    // Through TLS when protected; -1 when nothing was taken, WouldBlock()
    // telling why.
    qint64 SendBytes(const char* pData, qint64 nSize);
    qint64 ReceiveBytes(char* pBuffer, qint64 nSize);
    bool WouldBlock() const;
    // An unlimited protected download: kernel TLS, or large reads into
    // TLS records.
    Sent SendFileThroughTls();
    // Sends close_notify first when protected.
    void CloseConnection();

    // Sending (DataSocketSend.cpp).
    void SendListingBlocks();
    QByteArray EncodeListing(const QByteArray& utf8Text) const;
    void SendFileBlocks();
    Sent SendFilePiece();
    Sent SendFileBlock();
    void AdvanceFile(qint64 nBytes);
    void CountSent(qint64 nBytes);
    void FinishSending(const QString& strReply, int nFileEvent);

    // Receiving (DataSocketReceive.cpp).
    // What one receive notification reads of an upload.
    void ReceiveUploadBlocks();
    qint64 ReceiveUploadBlock();
    qint64 ReceiveIntoBuffer();
    bool CheckUploadQuota(qint64 nBytes);
    void CompleteUpload();
    void FailUpload(const QString& strReply, bool bDeleteFile);

    CControlSocket* const m_pControlSocket;
    CTransferFigures& m_Figures;
    const bool m_bUtf8;
    QString m_strRequiredPeer;
    quint16 m_nListeningPort = 0;
    bool m_bAccepting = false;
    bool m_bConnected = false;
    bool m_bTransferStarted = false;
    bool m_bDeleteIncomplete = false;
    bool m_bAllowQuotaOverflow = false;
    CSpeedThrottle m_Throttle;
    QString m_strFileName;
    qint64 m_nPosition = 0;
    qint64 m_nTotalSize = 0;
    qint64 m_nUploadedBytes = 0;
    qint64 m_nBytesTransferred = 0;
    CTransferFile m_File;
    qint64 m_nPreparedSize = 0; // m_File's size when PrepareDownload opened it
    QByteArray m_ListingBytes; // the listing as it goes on the wire
    QByteArray m_UploadBuffer; // reused for every block of an upload
    qint64 m_nQuotaMax = 0;
    qint64 m_nQuotaUsed = 0;

    // TLS, when protected.
    std::shared_ptr<const CTlsContext> m_pTlsContext;
    QByteArray m_ControlToken;
    bool m_bRequireReuse = true;
    std::unique_ptr<CTlsChannel> m_pTls;
    std::vector<std::unique_ptr<CDataHandshake>> m_Handshakes; // oldest first
    int m_nRefusedHandshakes = 0;
    QString m_strRefusalReply;
    QByteArray m_FileBuffer;       // what an unlimited protected download read ahead
    qint64 m_nFileBufferStart = 0; // its position in the file
};
