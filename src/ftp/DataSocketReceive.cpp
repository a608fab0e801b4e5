// Receiving over the data connection: uploads and the disk quota.
#include "ftp/DataSocket.h"

#include "foundation/TlsChannel.h"
#include "ftp/ControlSocket.h"
#include "ftp/TransferFigures.h"
#include "server/ConnectThread.h"
#include "server/ServerMessages.h"

#include <QFile>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

// What one notification of an unlimited upload reads at most. Through a
// buffer this large: one wake of the thread takes what the socket holds,
// and a 1 GiB upload cost 0.25 s of processor time against 0.33 with 256 KiB
// blocks and 0.45 when spliced through a pipe into the file in 256 KiB steps
// (the page references cost more than the copy they save).
constexpr qint64 kUnlimitedReadSize = 1024 * 1024;

} // namespace

// A quota already used up refuses the upload before the file is touched,
// whether or not overflow is allowed.
void CDataSocket::StartUpload(const QString& strPath, qint64 nRestartOffset)
{
    m_strFileName = strPath;
    if (m_nQuotaMax != 0 && m_nQuotaUsed >= m_nQuotaMax) {
        SetStatus(STATUS_IDLE);
        Reply(u"452 Disk quota exceeded. Transfer aborted."_s);
        PostDestroy();
        return;
    }
    if (!m_File.OpenForWriting(strPath, nRestartOffset)) {
        SetStatus(STATUS_IDLE);
        Reply(u"450 Can't access file."_s);
        PostDestroy();
        PostFileEvent(UPLOAD_FAILED);
        return;
    }
    m_bTransferStarted = true;
}

// A protected upload reads as much per notification as a plain one
// does (many TLS records, CTlsChannel::Read), and reads on while TLS holds
// bytes back (decrypted, or records read ahead), which the socket would not
// announce again. With a limit, one block as before (the limit's sleep is in each).
void CDataSocket::ReceiveUploadBlocks()
{
    qint64 nHandled = 0;
    qint64 nRead = 0;
    do {
        nRead = ReceiveUploadBlock();
        nHandled += nRead;
    } while (nRead > 0 && m_pTls
             && (m_pTls->HasPendingBytes() || (m_Throttle.Limit() == 0 && nHandled < kUnlimitedReadSize)));
}

// Returns the bytes handled, 0 when there is nothing more to do now: the
// socket is drained for the moment, the upload has ended (completed, failed
// or refused by the quota), or the thread is quitting.
qint64 CDataSocket::ReceiveUploadBlock()
{
    if (Status() != STATUS_UPLOAD || !m_File.IsOpen() || IsThreadQuitting())
        return 0;
    m_Throttle.ThrottleBlock(); // only delays: the block is read either way
    const qint64 nRead = ReceiveIntoBuffer();
    if (nRead < 0) {
        if (!WouldBlock())
            FailUpload(u"426 Connection closed. Transfer aborted."_s, m_bDeleteIncomplete);
        return 0;
    }
    if (nRead == 0) {
        CompleteUpload();
        return 0;
    }
    Thread()->AddBytesReceived(nRead);
    if (CheckUploadQuota(nRead))
        return 0;
    m_Throttle.CountBlock(nRead);
    m_nBytesTransferred += nRead;
    m_Figures.AddBytesTransferred(nRead);
    if (!m_File.WriteAll(m_UploadBuffer.constData(), nRead)) {
        FailUpload(u"450 Can't access file."_s, false);
        return 0;
    }
    return nRead;
}

qint64 CDataSocket::ReceiveIntoBuffer()
{
    const qint64 nWanted = m_Throttle.Limit() == 0 ? kUnlimitedReadSize : m_Throttle.BlockSize();
    if (m_UploadBuffer.size() < nWanted)
        m_UploadBuffer.resize(nWanted);
    return ReceiveBytes(m_UploadBuffer.data(), nWanted);
}

// The block that reaches the quota is counted but not written. True when
// the upload was stopped.
bool CDataSocket::CheckUploadQuota(qint64 nBytes)
{
    if (m_nQuotaMax == 0)
        return false;
    const qint64 nTotal = m_nQuotaUsed + m_nUploadedBytes + nBytes;
    m_nUploadedBytes += nBytes;
    if (nTotal < m_nQuotaMax || m_bAllowQuotaOverflow)
        return false;
    m_nPosition = 0;
    m_nTotalSize = 0;
    SetStatus(STATUS_IDLE);
    FailUpload(u"452 Disk quota exceeded. Transfer aborted."_s, m_bDeleteIncomplete);
    return true;
}

// The client's end of the stream completes the upload, unless the file
// system reports at the close that written data was lost.
void CDataSocket::CompleteUpload()
{
    if (!m_File.Close()) {
        FailUpload(u"450 Can't access file."_s, false);
        return;
    }
    CloseConnection();
    Reply(u"226 Transfer complete"_s);
    PostDestroy();
    PostFileEvent(UPLOAD_OK);
}

// The part goes before the reply: a client that lists the folder as soon
// as it reads the 426 must not still find it.
void CDataSocket::FailUpload(const QString& strReply, bool bDeleteFile)
{
    m_File.Close();
    CloseConnection();
    if (bDeleteFile)
        QFile::remove(m_strFileName);
    Reply(strReply);
    PostDestroy();
    PostFileEvent(UPLOAD_FAILED);
}
