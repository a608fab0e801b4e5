/*
 * Builds the main window with its host and server as one unit and takes it down again. Open first
 * closes what an earlier call left, writes the settings file, then makes server, host and window
 * in that order; Close destroys them in reverse. The two accessors dereference owning pointers, so
 * they need a completed Open with no Close since.
 */
#pragma once

#include "admin/ApplicationDlg.h"
#include "admin/UserPrompts.h"
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "server/FTPServer.h"
#include "server/ServerHost.h"
#include "support/TestData.h"

#include <QTemporaryDir>
#include <memory>

// The main window over a real server, with a fresh data folder whose
// Tarvex.ini holds the text given. Port 0 lets the system pick a free port.
class WindowFixture
{
public:
    ~WindowFixture() { Close(); }

    CApplicationDlg& Open(const QString& iniSettings = QString())
    {
        Close();
        m_pDataDir = std::make_unique<QTemporaryDir>();
        // Comes before GetAppDirectory, whose answer places the settings file in this folder.
        SetAppDirectoryOverride(m_pDataDir->path());
        m_Settings.SetIniPath(GetAppDirectory() + QStringLiteral("Tarvex.ini"));
        TestData::writeAll(m_Settings.GetIniPath(),
                           (QStringLiteral("[Settings]\nPort=0\n") + iniSettings).toUtf8());
        m_pServer = std::make_unique<CFTPServer>();
        m_pHost = std::make_unique<CServerHost>(*m_pServer, m_Settings, nullptr);
        m_pWindow = std::make_unique<CApplicationDlg>(*m_pServer, *m_pHost, m_Settings);
        return *m_pWindow;
    }

    void Close()
    {
        // The window was built from the host and server, so it goes first. Resetting an empty
        // pointer does nothing, so Close also works before Open.
        m_pWindow.reset();
        m_pHost.reset();
        m_pServer.reset();
        m_pDataDir.reset();
        CUserPrompts::Reset();
        SetAppDirectoryOverride({});
    }

    CApplicationDlg& Window() { return *m_pWindow; }
    CFTPServer& Server() { return *m_pServer; }

    // The widget of that type whose controlId property is `nControlId`.
    template <typename Widget> Widget* Control(QObject& parent, int nControlId)
    {
        for (Widget* pWidget : parent.findChildren<Widget*>()) {
            if (pWidget->property("controlId").toInt() == nControlId)
                return pWidget;
        }
        return nullptr;
    }

private:
    std::unique_ptr<QTemporaryDir> m_pDataDir;
    CAppSettings m_Settings;
    std::unique_ptr<CFTPServer> m_pServer;
    std::unique_ptr<CServerHost> m_pHost;
    std::unique_ptr<CApplicationDlg> m_pWindow;
};
