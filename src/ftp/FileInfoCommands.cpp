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

} // namespace

void CControlSocket::DoSize(const QString& strArgument)
{
    QString strLocalPath;
    if (CheckFileOrReply(WithoutTrailingWhiteSpace(strArgument), FTP_DOWNLOAD, strLocalPath))
        SendResponse(u"213 "_s + QString::number(QFileInfo(strLocalPath).size()));
}

// Times are the server's local time, read and set alike. A time value out
// of range is a failure of the command line itself: the connection ends
// without a reply.
void CControlSocket::DoMdtm(const QString& strArgument)
{
    const MdtmArgument argument = SplitMdtmArgument(strArgument);
    std::optional<QDateTime> newTime;
    if (argument.bSetTime) {
        newTime = ParseMdtmTime(argument.strTimeValue);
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
        SendResponse(u"213 "_s + changed.toLocalTime().toString(u"yyyyMMddHHmmss"_s) + u".000"_s);
        return;
    }
    if (!SetModificationTime(strLocalPath, *newTime)) {
        SendResponse(u"450 Internal error setting the modification time."_s);
        return;
    }
    SendResponse(u"213 Command successful."_s);
}

// The offset is kept as given, even negative; the transfer decides what it
// means.
void CControlSocket::DoRest(const QString& strArgument)
{
    m_nRestartOffset = ReadSignedDecimal(strArgument);
    SendResponse(u"350 Restarting at %1."_s.arg(m_nRestartOffset));
}
