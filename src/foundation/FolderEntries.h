#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <dirent.h>

// What a listing line shows of one entry, as QFileInfo reports it: links are
// followed, and an entry that cannot be read (a broken link) is a file of
// size 0 whose time is unknown. QFileInfo also reports a time of exactly the
// epoch as unknown, and so does this.
struct EntryStatus
{
    bool bFolder = false;
    qint64 nSize = 0;          // 0 for folders
    bool bTimeKnown = false;
    qint64 nChangedMs = 0;     // last write, milliseconds since the epoch
    // Together they name the file on this machine, whatever path leads to
    // it; both 0 when the entry cannot be read.
    quint64 nDevice = 0;
    quint64 nInode = 0;
};

EntryStatus StatusOfPath(const QString& strPath);

// The entries of one folder in the order the file system gives, read with
// one directory stream and each looked up relative to it, so that a large
// folder costs one system call per entry and no path walks. "." and ".."
// are left out, and so are names that are not valid UTF-8, as Qt's folder
// iterator leaves them out: they could not be named again.
// A folder that cannot be opened has no entries.
//
// Threads: one instance is used by one thread.
class CFolderEntries
{
public:
    explicit CFolderEntries(const QString& strFolder);
    ~CFolderEntries();
    CFolderEntries(const CFolderEntries&) = delete;
    CFolderEntries& operator=(const CFolderEntries&) = delete;

    // Advances to the next entry; false at the end.
    bool Next();
    // The current entry's name: its UTF-8 bytes, valid until Next, and the
    // same as text (only names outside ASCII are decoded anew each time).
    QByteArrayView Name() const { return m_Name; }
    const QString& NameText() const { return m_strName; }
    // The current entry looked up: one system call.
    EntryStatus Status() const;

private:
    bool TakeName(const char* pszName);

    DIR* m_pDir = nullptr;
    QByteArrayView m_Name;
    QString m_strName;
    // A leading byte order mark belongs to the name, as Qt's folder iterator
    // has it; QString::fromUtf8 and QFile::decodeName would drop it.
    QStringDecoder m_Utf8Decoder{QStringDecoder::Utf8,
                                 QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};
