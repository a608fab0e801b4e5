// tarvexd: the FTP server without a window, and the account tools for a
// machine without a display.

#include "app/ConsoleText.h"
#include "app/DaemonOptions.h"
#include "app/DaemonRun.h"
#include "app/UserCommands.h"
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "foundation/DescriptorLimit.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    // Qt's own poll-based event dispatcher instead of GLib's, for the main
    // thread and every connection thread (each reads the variable when it
    // starts): GLib wakes a thread through its event descriptor whenever a
    // socket notifier is switched on or off, which a transfer does a dozen
    // times, and that tripled the system calls of a short download.
    qputenv("QT_NO_GLIB", "1");
    RaiseDescriptorLimit();
    QCoreApplication app(argc, argv);
    QString strError;
    const std::optional<CDaemonOptions> options =
        ParseDaemonOptions(app.arguments().mid(1), strError);
    if (!options) {
        WriteError(strError);
        WriteStderr(DaemonUsage());
        return EXIT_USAGE;
    }
    if (options->command == DaemonCommand::Help) {
        WriteStdout(DaemonUsage());
        return EXIT_DONE;
    }
    if (!options->strDataDir.isEmpty()) {
        if (!QFileInfo(options->strDataDir).isDir()) {
            WriteError(u"the data folder \"%1\" does not exist"_s.arg(options->strDataDir));
            return EXIT_FAILED;
        }
        SetAppDirectoryOverride(options->strDataDir);
    }
    CAppSettings settings;
    settings.SetIniPath(GetAppDirectory() + u"Tarvex.ini"_s);
    if (options->command == DaemonCommand::Serve)
        return RunDaemon(*options, settings);
    return RunUserCommand(*options, settings);
}
