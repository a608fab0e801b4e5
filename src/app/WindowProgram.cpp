// The run of the program with the window, shared by tarvex and the
// benchmark that measures the window.

#include "app/WindowProgram.h"

#include "admin/AdminIcons.h"
#include "admin/ApplicationDlg.h"
#include "app/SoundPlayerFactory.h"
#include "app/TraceLogStart.h"
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "foundation/DescriptorLimit.h"
#include "foundation/LogFile.h"
#include "server/FTPServer.h"
#include "server/ServerHost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// Exit status for a data folder that does not exist.
constexpr int ExitBadDataDir = 2;

// Reads --data-dir; false (after telling the operator) when the folder
// named does not exist.
bool ChooseDataDirectory(const QApplication& app)
{
    QCommandLineParser parser;
    const QCommandLineOption dataDir(u"data-dir"_s,
                                     u"The folder of Tarvex.ini and the data files."_s, u"DIR"_s);
    parser.addOption(dataDir);
    parser.addHelpOption();
    parser.process(app);
    const QString strDataDir = parser.value(dataDir);
    if (strDataDir.isEmpty())
        return true;
    if (!QFileInfo(strDataDir).isDir()) {
        const QString message = u"資料夾 \"%1\" 不存在"_s.arg(strDataDir);
        std::fputs(qPrintable(message + u'\n'), stderr);
        QMessageBox::critical(nullptr, u"Quillon Tarvex"_s, message);
        return false;
    }
    SetAppDirectoryOverride(strDataDir);
    return true;
}
} // namespace

int RunWindowProgram(int argc, char* argv[],
                     const std::function<void(CApplicationDlg& window)>& whileOpen)
{
    RaiseDescriptorLimit();
    QApplication app(argc, argv);
    app.setOrganizationName(u"Quillon"_s);
    app.setApplicationName(u"Tarvex"_s);
    // Dialogs show the program's icon too, and the desktop pairs the window
    // with its desktop entry.
    app.setWindowIcon(AppIcon());
    app.setDesktopFileName(u"tarvex"_s);
    if (!ChooseDataDirectory(app))
        return ExitBadDataDir;

    CAppSettings settings;
    settings.SetIniPath(GetAppDirectory() + u"Tarvex.ini"_s);
    CLogFile log;
    if (!OpenTraceLog(log, settings))
        QMessageBox::warning(nullptr, CLogFile::ErrorTitle(), log.ErrorText());
    // The sound player outlives the server, which plays through it.
    const std::unique_ptr<CSoundPlayer> pSoundPlayer = CreateSoundPlayer();
    int nStatus = 0;
    {
        CFTPServer server;
        server.SetSoundPlayer(pSoundPlayer.get());
        CServerHost host(server, settings, &log);
        // Hidden in the tray the window is not the last one open, so the
        // program ends when the window says it closed, not when no window
        // is left.
        app.setQuitOnLastWindowClosed(false);
        CApplicationDlg window(server, host, settings);
        QObject::connect(&window, &CApplicationDlg::Closed, &app, &QApplication::quit,
                         Qt::QueuedConnection);
        window.ShowAtStartUp();
        if (whileOpen)
            whileOpen(window);
        nStatus = QApplication::exec();
    }
    log.CloseAtProgramEnd();
    return nStatus;
}
