#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

// The IP filter list: addresses, ranges and wildcard patterns that the server's
// admission test consults, kept in iplist.xml in the data folder and written
// through after every change. Safe to use from any thread.
class CSecurityManager
{
public:
    CSecurityManager() = default;
    virtual ~CSecurityManager() = default;
    CSecurityManager(const CSecurityManager&) = delete;
    CSecurityManager& operator=(const CSecurityManager&) = delete;

    // store: SaveToFile, else LoadFromFile.
    bool Serialize(bool bStore);

    // Replaces the list with the file's entries. A missing file gives an empty
    // list and true; a file that cannot be read gives an empty list and false.
    bool LoadFromFile();
    // Replaces the list with the file's entries only when the file can be
    // read; false, with the list unchanged, when it cannot. No notification.
    bool ReloadFromFile();
    // Writes the whole list; false when the file could not be written, in
    // which case the previous file stays as it was.
    bool SaveToFile();

    QStringList GetIPList() const;
    // Replaces the list, writes it to the file and then tells the change
    // listener. The list in memory keeps the change even when the write
    // fails; the result is the write's. False, with nothing changed, when an
    // entry the list does not hold yet is not valid (IsValidIPEntry).
    bool UpdateIPList(const QStringList& list);

    // True when some entry matches the address (see IpFilterEntry.h).
    bool IsIPInList(const QString& address) const;

    // Called after every UpdateIPList, on the thread that made the change and
    // after the lock is released, so it may call GetIPList. An empty function
    // removes the listener. A listener removed while another thread is in the
    // middle of UpdateIPList may still receive that one call.
    void SetChangeListener(std::function<void()> listener);

    // The file in the data folder (GetAppDirectory), looked up at each load and
    // save so that a data folder chosen after construction is honoured.
    static QString FilePath();

private:
    // Guards m_IPArray and m_ChangeListener. Nothing else is locked and no
    // listener is called while it is held.
    mutable QMutex m_Lock;
    QStringList m_IPArray;
    std::function<void()> m_ChangeListener;
};
