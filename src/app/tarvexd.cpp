// tarvexd: the FTP server without a window, and the account tools for a
// machine without a display.

#include "app/ConsoleText.h"
#include "app/DaemonOptions.h"
#include "app/DaemonRun.h"
#include "app/UserCommands.h"
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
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
