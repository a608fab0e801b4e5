#pragma once

// The file system tests' server and folder tree (FileSystemHarness.h) with
// what the transfer tests add: opening data connections in either mode,
// reading the server's counters and the account's used space, and finding
// the one connection thread of a test.

#include "DataChannel.h"
#include "FileSystemHarness.h"

#include "server/ConnectThread.h"

#include <QDir>

class TransferSession
{
public:
    bool Start() { return m_Files.Start(); }

    FileSystemHarness& Files() { return m_Files; }
    CFTPServer& Server() { return m_Files.Server(); }
    bool Login(FtpTestClient& client) { return m_Files.Login(client); }

    // Changes bob's account; takes effect at the next login.
    template <typename Change>
    bool ChangeAccount(Change change)
    {
        CUser user = m_Files.Account();
        change(user);
        return m_Files.UpdateAccount(user);
    }
    qint64 UsedSpace() { return m_Files.Account().m_nDiskSpaceUsed; }
    int Counter(int nIndex) { return Server().GetCounter(nIndex); }

    // PASV, then a connection to the port it announced.
    bool OpenPassive(FtpTestClient& client, DataChannel& data)
    {
        const quint16 port = DataChannel::passivePort(client.command(QStringLiteral("PASV")));
        return port != 0 && data.connectTo(port);
    }
    // A listening port announced with PORT; the server connects at the
    // transfer command (data.accept()).
    bool PrepareActive(FtpTestClient& client, DataChannel& data)
    {
        const quint16 port = data.listen();
        return port != 0 && client.command(DataChannel::portCommand(port)) == QStringLiteral("200 Port command successful.");
    }

    // The connection thread of the test's only connection (main thread):
    // the thread ids of this process are the candidates.
    CConnectThread* OnlyConnection()
    {
        const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& task : tasks) {
            if (CConnectThread* pThread = Server().FindThread(task.toUInt()))
                return pThread;
        }
        return nullptr;
    }

private:
    FileSystemHarness m_Files;
};
