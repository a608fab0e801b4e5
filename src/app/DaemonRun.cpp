#include "app/DaemonRun.h"

#include "app/ConsoleText.h"
#include "app/DaemonOptions.h"
#include "app/PidFile.h"
#include "app/SignalWatcher.h"
#include "app/SoundPlayerFactory.h"
#include "app/TraceLogStart.h"
#include "app/UserCommands.h"
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "foundation/LogFile.h"
#include "server/FTPServer.h"
#include "server/ServerHost.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

void HintWhenNoAccounts(CFTPServer& server)
{
    QList<CUser> users;
    server.GetUserManager().GetUserList(users);
    if (!users.isEmpty())
        return;
    WriteError(u"there are no accounts yet, so nobody can log in. Add one with:\n"
               u"  tarvexd --data-dir %1 user add NAME --password-stdin --home FOLDER --rights list,download\n"
               u"The server takes the new account at once."_s.arg(GetAppDirectory()));
}

// SIGHUP: the trace log opened again (after a rotation moved the old file
// away), then Tarvex.ini and the data files read again, so that the lines
// saying how the reload went are in the new file.
void Reload(CServerHost& host, CLogFile& log, const CAppSettings& settings)
{
    if (!OpenTraceLog(log, settings))
        WriteError(CLogFile::ErrorTitle() + u": "_s + log.ErrorText());
    host.ReloadFiles();
}

} // namespace

int RunDaemon(const CDaemonOptions& options, CAppSettings& settings)
{
    CSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});
    if (!signalWatcher.IsValid()) {
        WriteError(u"cannot watch for SIGTERM, SIGINT and SIGHUP"_s);
        return EXIT_FAILED;
    }
    CLogFile log;
    if (!OpenTraceLog(log, settings))
        WriteError(CLogFile::ErrorTitle() + u": "_s + log.ErrorText());
    // The sound player outlives the server, which plays through it.
    const std::unique_ptr<CSoundPlayer> pSoundPlayer = CreateSoundPlayer();
    CFTPServer server;
    server.SetSoundPlayer(pSoundPlayer.get());
    CServerHost host(server, settings, &log);
    host.SetTraceStream(stderr);
    host.SetPortOverride(options.nPort);
    host.ApplySettings();
    host.LoadStatistics();

    if (!server.Start()) {
        host.Shutdown();
        log.CloseAtProgramEnd();
        WriteError(u"the server could not listen on port %1"_s.arg(server.GetPort()));
        return EXIT_FAILED;
    }
    HintWhenNoAccounts(server);
    // Written once the signals are watched: a SIGHUP from the account tools
    // must never meet the default action, which would end the server.
    const CPidFile pidFile(GetAppDirectory());
    if (!pidFile.IsWritten())
        WriteError(u"cannot write %1; the account tools cannot tell this server to reload"_s.arg(
            pidFile.Path()));

    bool bStopping = false;
    QObject::connect(&signalWatcher, &CSignalWatcher::SignalReceived, &signalWatcher,
                     [&](int signalNumber) {
        if (signalNumber == SIGHUP) {
            if (!bStopping)
                Reload(host, log, settings);
            return;
        }
        // Stopping serves notifications from the ending connections, so a
        // second signal may arrive inside the first stop.
        if (std::exchange(bStopping, true))
            return;
        host.Shutdown();
        QCoreApplication::quit();
    });
    const int nStatus = QCoreApplication::exec();
    log.CloseAtProgramEnd();
    return nStatus;
}
