// Sending over the data connection: listings and downloads.
#include "ftp/DataSocket.h"

#include "foundation/CodePage.h"
#include "ftp/ControlSocket.h"
#include "ftp/TransferFigures.h"
#include "server/ConnectThread.h"
#include "server/ServerMessages.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <sys/sendfile.h>

using namespace Qt::StringLiterals;

namespace {

// One send notification sends at most this long before it lets the thread
// read the control connection (an ABOR, a quit) and then goes on.
constexpr qint64 kSendSliceMs = 100;
// What one sendfile call of an unlimited download may hand to the kernel.
// The data socket is not corked (TCP_CORK): pieces this large leave in full
// segments anyway, and on loopback a corked download moved 15-30 % fewer
// bytes per second at more processor time per GiB.
constexpr qint64 kFilePieceSize = 16 * 1024 * 1024;

// sendfile cannot be told MSG_NOSIGNAL: connection threads keep SIGPIPE
// blocked for it (CConnectThread), so a client that has gone leaves the
// signal pending on the thread instead of ending the process.
ssize_t SendFileRetrying(int nSocket, int nFile, off_t* pOffset, size_t nCount)
{
    ssize_t nSent = 0;
    do {
        nSent = sendfile(nSocket, nFile, pOffset, nCount);
    } while (nSent < 0 && errno == EINTR);
    return nSent;
}

} // namespace

void CDataSocket::SendListing(const QByteArray& utf8Text)
{
    m_ListingBytes = EncodeListing(utf8Text);
    m_nTotalSize = m_ListingBytes.size();
    m_nPosition = 0;
    m_bTransferStarted = true;
    SendData(0);
}

void CDataSocket::PrepareDownload(const QString& strResolvedPath)
{
    if (m_pTlsContext)
        return;
    StartAccepting();
    // A file that does not open now is tried again, and answered, by
    // StartDownload in its usual place.
    if (m_bConnected)
        m_File.OpenForReading(strResolvedPath, m_nPreparedSize);
}

void CDataSocket::StartDownload(const QString& strPath, const QString& strResolvedPath, qint64 nRestartOffset)
{
    m_strFileName = strPath;
    qint64 nSize = m_nPreparedSize;
    if (!m_File.IsOpen() && !m_File.OpenForReading(strResolvedPath, nSize)) {
        SetStatus(STATUS_IDLE);
        Reply(u"426 Connection closed. Transfer aborted."_s);
        PostDestroy();
        return;
    }
    m_nTotalSize = nSize;
    m_nPosition = nRestartOffset > 0 && nRestartOffset < m_nTotalSize ? nRestartOffset : 0;
    m_Figures.SetDownloadProgress(m_nPosition, m_nTotalSize);
    m_bTransferStarted = true;
    SendData(0);
}

void CDataSocket::SendData(int)
{
    if (!m_bTransferStarted)
        return;
    if (Status() == STATUS_LIST)
        SendListingBlocks();
    else if (Status() == STATUS_DOWNLOAD)
        SendFileBlocks();
}

// Without a limit the system takes as much of the listing as it can.
void CDataSocket::SendListingBlocks()
{
    QElapsedTimer slice;
    slice.start();
    while (m_nPosition < m_nTotalSize && !IsThreadQuitting()) {
        if (slice.hasExpired(kSendSliceMs)) {
            RequestSendNotification();
            return;
        }
        if (!m_Throttle.ThrottleBlock())
            continue;
        const qint64 nLeft = m_nTotalSize - m_nPosition;
        const qint64 nWanted = m_Throttle.Limit() == 0 ? nLeft : std::min<qint64>(m_Throttle.BlockSize(), nLeft);
        const qint64 nSent = SendBytes(m_ListingBytes.constData() + m_nPosition, nWanted);
        if (nSent < 0) {
            if (!WouldBlock())
                FinishSending(u"426 Connection closed. Transfer aborted."_s, 0);
            return;
        }
        CountSent(nSent);
        m_nPosition += nSent;
    }
    if (m_nPosition >= m_nTotalSize)
        FinishSending(u"226 Transfer complete"_s, 0);
}

// An ANSI code page other than UTF-8 is applied to blocks of the most
// characters one send takes, never ending a block between the two halves
// of a surrogate pair, which could not be encoded apart: encodings that
// shift state return to their initial state at the end of every block.
QByteArray CDataSocket::EncodeListing(const QByteArray& utf8Text) const
{
    if (m_bUtf8 || IsAnsiCodePageUtf8())
        return utf8Text;
    const QString strText = QString::fromUtf8(utf8Text);
    QByteArray bytes;
    for (qsizetype nStart = 0; nStart < strText.size();) {
        qsizetype nChars = std::min<qsizetype>(CSpeedThrottle::MaxBlockSize, strText.size() - nStart);
        if (nStart + nChars < strText.size() && strText[nStart + nChars - 1].isHighSurrogate())
            ++nChars;
        bytes += ToAnsiString(QStringView(strText).sliced(nStart, nChars));
        nStart += nChars;
    }
    return bytes;
}

void CDataSocket::SendFileBlocks()
{
    QElapsedTimer slice;
    slice.start();
    while (m_nPosition < m_nTotalSize && !IsThreadQuitting()) {
        if (slice.hasExpired(kSendSliceMs)) {
            RequestSendNotification();
            return;
        }
        const Sent result = m_Throttle.Limit() == 0 ? SendFilePiece() : SendFileBlock();
        if (result == Sent::WouldBlock)
            return;
        if (result == Sent::Failed) {
            FinishSending(u"426 Connection closed. Transfer aborted."_s, DOWNLOAD_FAILED);
            return;
        }
    }
    if (m_nPosition >= m_nTotalSize)
        FinishSending(u"226 Transfer complete"_s, DOWNLOAD_OK);
}

// Without a limit the kernel copies from the file's current position
// straight to the socket, as much as the socket takes.
CDataSocket::Sent CDataSocket::SendFilePiece()
{
    if (m_pTls)
        return SendFileThroughTls();
    off_t nOffset = off_t(m_nPosition);
    const qint64 nWanted = std::min(m_nTotalSize - m_nPosition, kFilePieceSize);
    const ssize_t nSent = SendFileRetrying(Descriptor(), m_File.Descriptor(), &nOffset, size_t(nWanted));
    if (nSent < 0) {
        if (!IsWouldBlockError(errno))
            return Sent::Failed;
        RequestSendNotification();
        return Sent::WouldBlock;
    }
    if (nSent == 0)
        return Sent::Failed; // the file has become shorter than its size
    AdvanceFile(nSent);
    return Sent::Progress;
}

// With a limit every block is read from the file at the position reached.
CDataSocket::Sent CDataSocket::SendFileBlock()
{
    if (!m_Throttle.ThrottleBlock())
        return Sent::Progress;
    char buffer[CSpeedThrottle::MaxBlockSize];
    const qint64 nRead = m_File.ReadAt(buffer, m_Throttle.BlockSize(), m_nPosition);
    if (nRead <= 0)
        return Sent::Failed;
    const qint64 nSent = SendBytes(buffer, nRead);
    if (nSent < 0)
        return WouldBlock() ? Sent::WouldBlock : Sent::Failed;
    AdvanceFile(nSent);
    return Sent::Progress;
}

void CDataSocket::AdvanceFile(qint64 nBytes)
{
    CountSent(nBytes);
    m_nPosition += nBytes;
    m_Figures.SetDownloadProgress(m_nPosition, m_nTotalSize);
}

void CDataSocket::CountSent(qint64 nBytes)
{
    Thread()->AddBytesSent(nBytes);
    m_Throttle.CountBlock(nBytes);
    m_nBytesTransferred += nBytes;
    m_Figures.AddBytesTransferred(nBytes);
}

// `nFileEvent` 0 posts no file event (listings).
void CDataSocket::FinishSending(const QString& strReply, int nFileEvent)
{
    m_File.Close();
    CloseConnection();
    m_nPosition = 0;
    m_nTotalSize = 0;
    m_Figures.SetDownloadProgress(0, 0);
    SetStatus(STATUS_IDLE);
    Reply(strReply);
    PostDestroy();
    if (nFileEvent != 0)
        PostFileEvent(nFileEvent);
}
