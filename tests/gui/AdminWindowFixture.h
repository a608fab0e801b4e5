#pragma once

// The administration window over a real, in-process server and a temporary
// data folder, for the tests of its pages: Tarvex.ini is written first, the
// window then opens on it, and the server listens on a port the system picks.

#include "WindowMaker.h"
#include "accounts/UserManager.h"
#include "admin/ApplicationDlg.h"
#include "admin/UserPrompts.h"
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "server/FTPServer.h"
#include "server/ServerHost.h"
#include "support/FtpTestClient.h"
#include "support/TestData.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class AdminWindowFixture
{
public:
    ~AdminWindowFixture() { TearDown(); }

    // A fresh data folder with this Tarvex.ini ([Settings] Port=0 comes first).
    bool SetUp(const QString& extraSettings = {})
    {
        m_pDataDir = std::make_unique<QTemporaryDir>();
        if (!m_pDataDir->isValid())
            return false;
        SetAppDirectoryOverride(m_pDataDir->path());
        m_Settings.SetIniPath(GetAppDirectory() + QStringLiteral("Tarvex.ini"));
        return TestData::writeAll(
            m_Settings.GetIniPath(),
            (QStringLiteral("[Settings]\nPort=0\n") + extraSettings).toUtf8());
    }

    void TearDown()
    {
        m_pWindow.reset();
        m_pHost.reset();
        m_pServer.reset();
        CUserPrompts::Reset();
        SetAppDirectoryOverride({});
    }

    // `startUpWizard` answers the account wizard offered over an empty store
    // (WindowMaker.h).
    CApplicationDlg& Open(CUserPrompts::DialogAnswerer startUpWizard = {})
    {
        m_pServer = std::make_unique<CFTPServer>();
        m_pHost = std::make_unique<CServerHost>(*m_pServer, m_Settings, nullptr);
        m_pWindow = MakeWindow(*m_pServer, *m_pHost, m_Settings, std::move(startUpWizard));
        return *m_pWindow;
    }

    // Closes what is open, then opens the window on a fresh data folder.
    CApplicationDlg& OpenNew(const QString& extraSettings = {})
    {
        TearDown();
        if (!SetUp(extraSettings))
            qFatal("no data folder for the window");
        return Open();
    }

    CApplicationDlg& Window() { return *m_pWindow; }
    CFTPServer& Server() { return *m_pServer; }
    CAppSettings& Settings() { return m_Settings; }
    QString DataPath(const QString& name) const { return m_pDataDir->filePath(name); }

    // The control of the window that carries this controlId.
    template <typename Control> Control* Find(int nControlId) const
    {
        return FindIn<Control>(*m_pWindow, nControlId);
    }
    // The control below `parent` (a dialog of the window) that carries it.
    template <typename Control> static Control* FindIn(const QObject& parent, int nControlId)
    {
        for (Control* pControl : parent.findChildren<Control*>()) {
            if (pControl->property("controlId").toInt() == nControlId)
                return pControl;
        }
        return nullptr;
    }

    // Triggers a command's action as a menu click does; false when disabled.
    bool Trigger(int nCommandId)
    {
        QAction* pAction = m_pWindow->CommandAction(nCommandId);
        if (!pAction || !pAction->isEnabled())
            return false;
        pAction->trigger();
        return true;
    }

    // Runs an export command towards a folder that does not exist; true
    // when the only thing said is `warning`.
    bool ExportWarns(int nCommandId, const QString& warning)
    {
        CUserPrompts::QueueFileName(DataPath(QStringLiteral("missing/export.txt")));
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        return Trigger(nCommandId) &&
               CUserPrompts::AnsweredQuestions() == std::deque<QString>{warning};
    }

    // Every row of a list as its column texts joined by "|".
    static QStringList Rows(const QAbstractItemView& view, int nFirstColumn = 0)
    {
        const QAbstractItemModel& model = *view.model();
        QStringList rows;
        for (int nRow = 0; nRow < model.rowCount(); ++nRow) {
            QStringList cells;
            for (int nColumn = nFirstColumn; nColumn < model.columnCount(); ++nColumn)
                cells << model.index(nRow, nColumn).data().toString();
            rows << cells.join(u'|');
        }
        return rows;
    }

    // An account `name` with password "pw" whose home is the data folder,
    // with the rights to list and download.
    bool AddAccount(const QString& name)
    {
        CUserManager& users = m_pServer->GetUserManager();
        CUser user;
        if (!users.AddUser(name, QStringLiteral("pw")) || !users.GetUser(name, user))
            return false;
        CDirectory home;
        home.m_strDir = m_pDataDir->path();
        home.m_bIsHomeDir = true;
        home.m_bAllowList = true;
        home.m_bAllowDownload = true;
        user.m_DirectoryArray = {home};
        return users.UpdateUser(name, user);
    }

private:
    std::unique_ptr<QTemporaryDir> m_pDataDir;
    CAppSettings m_Settings;
    std::unique_ptr<CFTPServer> m_pServer;
    std::unique_ptr<CServerHost> m_pHost;
    std::unique_ptr<CApplicationDlg> m_pWindow;
};
