// SIZE, MDTM and REST: what a client asks about a file before a transfer.
#include "ftp/ControlSocket.h"

#include "ftp/CommandArgument.h"
#include "ftp/VirtualFileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

bool SetModificationTime(const QString& strLocalPath, const QDateTime& time)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(time.toSecsSinceEpoch()), 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(strLocalPath).constData(), times, 0) == 0;
}

// "YYYYMMDDHHMMSS": MFMT takes no fractions of a second.
constexpr qsizetype kMfmtTimeDigits = 14;

} // namespace

void CControlSocket::DoSize(const QString& strArgument)
{
    QString strLocalPath;
    if (CheckFileOrReply(WithoutTrailingWhiteSpace(strArgument), FTP_DOWNLOAD, strLocalPath))
        SendResponse(u"213 "_s + QString::number(QFileInfo(strLocalPath).size()));
}

// Times are the server's local time, read and set alike, or UTC with the
// extensions on. A time value out of range is a failure of the command line
// itself: the connection ends without a reply.
void CControlSocket::DoMdtm(const QString& strArgument)
{
    const MdtmArgument argument = SplitMdtmArgument(strArgument);
    std::optional<QDateTime> newTime;
    if (argument.bSetTime) {
        newTime = ParseSessionTime(argument.strTimeValue);
        if (!newTime)
            throw std::out_of_range("MDTM time value out of range");
    }
    QString strLocalPath;
    if (!CheckFileOrReply(argument.strFileName, newTime ? FTP_UPLOAD : FTP_DOWNLOAD, strLocalPath))
        return;
    const QFileInfo file(strLocalPath);
    const QDateTime changed = file.lastModified();
    if (!file.exists() || !changed.isValid()) {
        SendResponse(u"550 File not found."_s);
        return;
    }
    if (!newTime) {
        SendResponse(u"213 "_s + SessionTimeText(changed) + u".000"_s);
        return;
    }
    if (SetModificationTimeOrReply(strLocalPath, *newTime))
        SendResponse(u"213 Command successful."_s);
}

// The time is UTC, and needs the same right as MDTM's set form.
void CControlSocket::DoMfmt(const QString& strArgument)
{
    const MdtmArgument argument = SplitMdtmArgument(strArgument);
    const std::optional<QDateTime> newTime =
        argument.strTimeValue.size() == kMfmtTimeDigits ? ParseSessionTime(argument.strTimeValue) : std::nullopt;
    const QString strPath = WithoutTrailingWhiteSpace(argument.strFileName);
    if (!newTime || strPath.isEmpty()) {
        SendResponse(u"501 Syntax error: Invalid parameter."_s);
        return;
    }
    QString strLocalPath;
    if (!CheckFileOrReply(strPath, FTP_UPLOAD, strLocalPath))
        return;
    // The upload right lets a path through whose file does not exist yet.
    if (!QFileInfo(strLocalPath).isFile()) {
        SendResponse(u"550 File not found."_s);
        return;
    }
    if (SetModificationTimeOrReply(strLocalPath, *newTime))
        SendResponse(u"213 Modify=%1; %2"_s.arg(SessionTimeText(*newTime), strPath));
}

std::optional<QDateTime> CControlSocket::ParseSessionTime(const QString& strTimeValue) const
{
    std::optional<QDateTime> time = ParseMdtmTime(strTimeValue);
    if (time && m_bExtensions)
        time->setTimeSpec(Qt::UTC);
    return time;
}

QString CControlSocket::SessionTimeText(const QDateTime& time) const
{
    return (m_bExtensions ? time.toUTC() : time.toLocalTime()).toString(u"yyyyMMddHHmmss"_s);
}

bool CControlSocket::SetModificationTimeOrReply(const QString& strLocalPath, const QDateTime& time)
{
    if (SetModificationTime(strLocalPath, time))
        return true;
    SendResponse(u"450 Internal error setting the modification time."_s);
    return false;
}

// The offset is kept as given, even negative; the transfer decides what it
// means.
void CControlSocket::DoRest(const QString& strArgument)
{
    m_nRestartOffset = ReadSignedDecimal(strArgument);
    SendResponse(u"350 Restarting at %1."_s.arg(m_nRestartOffset));
}
