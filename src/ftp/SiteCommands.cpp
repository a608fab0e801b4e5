// The SITE administration commands as the session runs them, and the
// commands every logged-in user has beyond the standard set: SITE MSG, FEAT
// and XCRC.
#include "ftp/ControlSocket.h"

#include "foundation/MessageLoop.h"
#include "ftp/Crc32.h"
#include "ftp/Extensions.h"
#include "ftp/SiteAdministration.h"
#include "ftp/SiteReplies.h"
#include "ftp/VirtualFileSystem.h"
#include "server/ConnectThread.h"
#include "server/FTPServer.h"

#include <QElapsedTimer>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

// How long a checksum runs between two turns of the thread's events: an
// ABOR waits at most this long for its answer.
constexpr qint64 kChecksumEventsIntervalMs = 20;

} // namespace

// Users without the right get the same answer as for a command that does
// not exist. The session's copy of the account decides: a right granted or
// taken away after login counts from the next login.
void CControlSocket::DoSiteCommand(int nCode, const QString& strArgument)
{
    if (!m_User.m_bIsAdministrator) {
        DoNotImplemented(strArgument);
        return;
    }
    SendResponse(RunSiteAdministration(nCode, strArgument, Server()));
}

// The server shows the text with the user's name and address.
void CControlSocket::DoMsg(const QString& strArgument)
{
    Server().PostIncomingMessage(m_pThread->GetThreadId(), strArgument);
    SendResponse(SiteSuccessReply());
}

void CControlSocket::DoFeat(const QString&)
{
    const bool bTls = m_pTlsContext != nullptr;
    SendResponse(m_bExtensions ? FeatReply(m_bEnableUtf8, bTls, m_eHashAlgorithm, MlstFeature(m_MlstFacts))
                               : FeatReply(m_bEnableUtf8, bTls));
}

// A file that cannot be read gives 0.
void CControlSocket::DoXcrc(const QString& strArgument)
{
    QString strLocalPath;
    switch (FileSystem().CheckFileAccess(XcrcFileName(strArgument), FTP_DOWNLOAD, strLocalPath)) {
    case ACCESS_OK:
        if (const std::optional<quint32> nCrc = ComputeChecksum(strLocalPath))
            SendResponse(XcrcReply(*nCrc));
        break;
    case ACCESS_DENIED:
        SendResponse(u"550 Permission denied."_s);
        break;
    default:
        SendResponse(u"550 File not found."_s);
        break;
    }
}

// The file is read block by block on this thread, and a large one takes
// long: now and then between blocks the thread's events run, so that ABOR,
// QUIT, a kick or a server stop take effect, and the connection counts as
// busy, not idle.
template <class Read>
auto CControlSocket::ReadInChecksumWait(Read read)
{
    BeginWait(CommandWait::Checksum);
    const auto waited = qScopeGuard([this] { EndWait(); });
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    return read([&] {
        if (sinceEvents.hasExpired(kChecksumEventsIntervalMs)) {
            m_pThread->MarkActivity();
            PumpMessages();
            sinceEvents.start();
        }
        return !m_bWaitAborted && !m_pThread->IsEnding();
    });
}

std::optional<quint32> CControlSocket::ComputeChecksum(const QString& strLocalPath)
{
    return ReadInChecksumWait([&](const std::function<bool()>& carryOn) { return FileCrc32(strLocalPath, carryOn); });
}

std::optional<QByteArray> CControlSocket::ComputeDigest(const QString& strLocalPath)
{
    return ReadInChecksumWait(
        [&](const std::function<bool()>& carryOn) { return FileDigestHex(strLocalPath, m_eHashAlgorithm, carryOn); });
}
