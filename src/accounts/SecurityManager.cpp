#include "accounts/SecurityManager.h"

#include "accounts/IPListFile.h"
#include "accounts/IpFilterEntry.h"
#include "foundation/AppDirectory.h"

#include <QMutexLocker>

#include <algorithm>
#include <utility>

bool CSecurityManager::Serialize(bool bStore)
{
    return bStore ? SaveToFile() : LoadFromFile();
}

bool CSecurityManager::LoadFromFile()
{
    if (ReloadFromFile())
        return true;
    QMutexLocker locker(&m_Lock);
    m_IPArray.clear();
    return false;
}

bool CSecurityManager::ReloadFromFile()
{
    QStringList entries;
    if (!ReadIPListFile(FilePath(), entries))
        return false;
    QMutexLocker locker(&m_Lock);
    m_IPArray = entries;
    return true;
}

bool CSecurityManager::SaveToFile()
{
    QMutexLocker locker(&m_Lock);
    return WriteIPListFile(FilePath(), m_IPArray);
}

QStringList CSecurityManager::GetIPList() const
{
    QMutexLocker locker(&m_Lock);
    return m_IPArray;
}

bool CSecurityManager::UpdateIPList(const QStringList& list)
{
    std::function<void()> listener;
    bool saved = false;
    {
        // The file is written under the lock so that concurrent updates reach
        // the disk in the order they reached the list.
        QMutexLocker locker(&m_Lock);
        // Entries read from a hand-edited file stay, so that blocking an
        // address never fails because of them.
        const bool bValid = std::all_of(list.cbegin(), list.cend(), [this](const QString& entry) {
            return IsValidIPEntry(entry) || m_IPArray.contains(entry);
        });
        if (!bValid)
            return false;
        m_IPArray = list;
        saved = WriteIPListFile(FilePath(), m_IPArray);
        listener = m_ChangeListener;
    }
    if (listener)
        listener();
    return saved;
}

bool CSecurityManager::IsIPInList(const QString& address) const
{
    QMutexLocker locker(&m_Lock);
    return std::any_of(m_IPArray.cbegin(), m_IPArray.cend(),
                       [&address](const QString& entry) { return IsIPEntryMatch(entry, address); });
}

void CSecurityManager::SetChangeListener(std::function<void()> listener)
{
    QMutexLocker locker(&m_Lock);
    m_ChangeListener = std::move(listener);
}

QString CSecurityManager::FilePath()
{
    // One spelling for reading and writing: on a case-sensitive file system
    // "IPList.xml" and "iplist.xml" would be two files, and a save must be
    // what the next load reads.
    return GetAppDirectory() + QStringLiteral("iplist.xml");
}

