#include "server/TransferRecord.h"

#include "foundation/CodePage.h"
#include "foundation/XmlDocument.h"
#include "server/ServerMessages.h"
#include "server/TimeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kClosingTag = u"</REPORTS>"_s;
const QByteArray kByteOrderMark("\xFF\xFE", 2);
// How far from the end the closing tag is looked for; a hand-edited file
// with more trailing white space than this is treated as foreign.
constexpr qint64 kTailBytes = 512;

QString RecordText(const CTransferRecord& record)
{
    CXmlDocument document;
    CXmlElement& root = document.m_RootElement;
    root.m_strName = record.bUpload ? u"UPLOADRECORD"_s : u"DOWNLOADRECORD"_s;
    document.AddElement(&root, u"USER"_s, record.strUser);
    document.AddElement(&root, u"IPADDRESS"_s, record.strAddress);
    document.AddElement(&root, u"FILENAME"_s, record.strFileName);
    document.AddElement(&root, u"TIME"_s, record.strTime);
    document.AddElement(&root, u"STATUS"_s, record.bSuccessful ? u"Successful"_s : u"Failed"_s);
    QString text;
    document.WriteElement(root, text);
    return text;
}

QByteArray FileHeader()
{
    return kByteOrderMark +
           ToUtf16LeBytes(u"<?xml version=\"1.0\" encoding=\"Unicode\"?>\r\n"
                          u"<REPORTS Description=\"Quillon FTP Server Statistics\">\r\n");
}

QByteArray RecordsAndClosingLine(const QList<CTransferRecord>& records)
{
    QString text;
    for (const CTransferRecord& record : records)
        text += RecordText(record);
    text += kClosingTag + u"\r\n"_s;
    return ToUtf16LeBytes(text);
}

enum class FileForm
{
    Empty,
    Ours,
    Foreign,
    Unreadable
};

struct InsertionPoint
{
    FileForm form;
    qint64 nOffset = 0; // where the record goes when the form is Ours
};

// An existing file takes the record where its closing tag starts, provided
// only white space follows the tag; anything else would be overwritten.
InsertionPoint FindInsertionPoint(QFile& file)
{
    const qint64 nSize = file.size();
    if (nSize == 0)
        return {FileForm::Empty};
    if (file.read(kByteOrderMark.size()) != kByteOrderMark || nSize % 2 != 0)
        return {FileForm::Foreign};
    // Code units start at even offsets, right after the byte-order mark.
    qint64 nStart = std::max<qint64>(kByteOrderMark.size(), nSize - kTailBytes);
    nStart += nStart % 2;
    if (!file.seek(nStart))
        return {FileForm::Unreadable};
    const QByteArray tail = file.read(nSize - nStart);
    if (tail.size() != nSize - nStart)
        return {FileForm::Unreadable};
    const QString text = FromUtf16LeBytes(tail);
    const qsizetype nTag = text.lastIndexOf(kClosingTag);
    if (nTag < 0 || !QStringView(text).sliced(nTag + kClosingTag.size()).trimmed().isEmpty())
        return {FileForm::Foreign};
    return {FileForm::Ours, nStart + 2 * qint64(nTag)};
}

// Replaces everything from `nOffset` on with `data`. When that fails the
// bytes that stood there are put back, so a full disk costs only the record.
bool ReplaceTail(QFile& file, qint64 nOffset, const QByteArray& data)
{
    if (!file.seek(nOffset))
        return false;
    const QByteArray oldTail = file.readAll();
    if (file.seek(nOffset) && file.write(data) == data.size() && file.resize(nOffset + data.size()))
        return true;
    file.resize(nOffset);
    file.seek(nOffset);
    file.write(oldTail);
    return false;
}

QString FreeBackupPath(const QString& strPath)
{
    const QFileInfo info(strPath);
    for (int n = 1;; ++n) {
        const QString candidate = info.dir().filePath(
            u"%1.%2.%3"_s.arg(info.completeBaseName()).arg(n).arg(info.suffix()));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace

std::optional<CTransferRecord> MakeTransferRecord(int nFileEvent, const QString& strUser,
                                                  const QString& strAddress, const QString& strPath,
                                                  qint64 nSecondsSince1970)
{
    if (nFileEvent < DOWNLOAD_OK || nFileEvent > UPLOAD_FAILED)
        return std::nullopt;
    CTransferRecord record;
    record.bUpload = nFileEvent == UPLOAD_OK || nFileEvent == UPLOAD_FAILED;
    record.bSuccessful = nFileEvent == DOWNLOAD_OK || nFileEvent == UPLOAD_OK;
    record.strUser = strUser;
    record.strAddress = strAddress;
    record.strFileName = strPath;
    record.strTime = FormatCLocaleTime(nSecondsSince1970);
    return record;
}

bool AppendTransferRecords(const QString& strPath, const QList<CTransferRecord>& records)
{
    QFile file(strPath);
    // Unbuffered, so a failed write is known at once and nothing is left
    // in a buffer to land in the file later.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    const InsertionPoint point = FindInsertionPoint(file);
    switch (point.form) {
    case FileForm::Empty:
        if (ReplaceTail(file, 0, FileHeader() + RecordsAndClosingLine(records)))
            return true;
        file.remove(); // held nothing; the next record starts it again
        return false;
    case FileForm::Ours:
        return ReplaceTail(file, point.nOffset, RecordsAndClosingLine(records));
    case FileForm::Foreign:
        file.close();
        return QFile::rename(strPath, FreeBackupPath(strPath)) &&
               AppendTransferRecords(strPath, records);
    case FileForm::Unreadable:
        break;
    }
    return false;
}
