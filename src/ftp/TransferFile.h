#pragma once

#include <QString>
#include <QtGlobal>

// The local file of one transfer, over a plain descriptor so that a download
// can hand it to the kernel (sendfile). Closed when destroyed.
//
// Threads: used by the connection's thread only.
class CTransferFile
{
public:
    CTransferFile() = default;
    ~CTransferFile();
    CTransferFile(const CTransferFile&) = delete;
    CTransferFile& operator=(const CTransferFile&) = delete;

    // Reading the regular file at a path whose links are followed already
    // (ResolvedPath), with others free to read and write it meanwhile, and
    // its size as it is then. A link put on the path since it was checked is
    // not followed (OpenResolvedPath), and a pipe or a device put there is
    // refused without being waited on.
    bool OpenForReading(const QString& strResolvedPath, qint64& rnSize);
    // Writing, creating the file when it is missing. Another writer holding
    // the file makes this fail. With an offset above 0 the content is kept
    // and writing starts there, which must not lie past the file's end;
    // otherwise the file is emptied.
    bool OpenForWriting(const QString& strPath, qint64 nOffset);

    bool IsOpen() const { return m_nFile >= 0; }
    int Descriptor() const { return m_nFile; }
    // -1 when the size cannot be read.
    qint64 Size() const;
    // Bytes read at nPosition (0 at the end); -1 on error.
    qint64 ReadAt(char* pBuffer, qint64 nSize, qint64 nPosition) const;
    // Writes every byte at the current position; false when any is not
    // written (a full disk, a size limit, an I/O error).
    bool WriteAll(const char* pData, qint64 nSize);
    // False when closing reports that written data was lost.
    bool Close();

    // The size of a file on disk, 0 when it cannot be read.
    static qint64 SizeOf(const QString& strPath);
    // The bytes a file holds, its holes left out (a file system that does
    // not report holes counts none); 0 when it cannot be read.
    static qint64 StoredBytesOf(const QString& strPath);

private:
    int m_nFile = -1;
};
