#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// One line of the transfer history in reports.xml: a finished or failed
// download or upload.
struct CTransferRecord
{
    bool bUpload = false;     // UPLOADRECORD, else DOWNLOADRECORD
    bool bSuccessful = false; // STATUS "Successful", else "Failed"
    QString strUser;
    QString strAddress;
    QString strFileName; // the path as the connection reported it
    QString strTime;     // as FormatCLocaleTime writes it
};

// The record of a file event (DOWNLOAD_OK, UPLOAD_OK, DOWNLOAD_FAILED,
// UPLOAD_FAILED) stamped with the local time `nSecondsSince1970`; nothing
// for the other file events.
std::optional<CTransferRecord> MakeTransferRecord(int nFileEvent, const QString& strUser,
                                                  const QString& strAddress, const QString& strPath,
                                                  qint64 nSecondsSince1970);

// Adds the records, in order, to the reports file at `strPath` (UTF-16 LE with a
// byte-order mark), creating the file with its header when it is missing or
// empty, and keeping "</REPORTS>" as its last line. A file that does not end
// with that line (trailing white space aside), one edited by hand say, is
// not written into: it is kept whole beside it under the first free name of
// the form reports.1.xml, reports.2.xml, ... and a fresh file is started.
// Returns false when the records could not be written; the file is then
// left as it was. Call from one thread at a time (the server's main thread).
bool AppendTransferRecords(const QString& strPath, const QList<CTransferRecord>& records);
