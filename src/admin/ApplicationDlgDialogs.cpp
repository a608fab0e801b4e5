// The main window's small dialogs, the manual and the support page.

#include "admin/AboutDlg.h"
#include "admin/ApplicationDlg.h"
#include "admin/CommandIds.h"
#include "admin/DesktopOpen.h"
#include "admin/ShowIpDlg.h"
#include "server/FTPServer.h"

#include <QGuiApplication>

void CApplicationDlg::AddDialogHandlers()
{
    for (int nCommandId : {Command::Help, Command::HelpFromPage})
        m_Handlers.insert(nCommandId, [this] { OpenWithDesktop(this, ManualUrl()); });
    for (int nCommandId : {Command::Support, Command::SupportFromPage})
        m_Handlers.insert(nCommandId, [this] { OpenWithDesktop(this, SupportUrl()); });
    m_Handlers.insert(Command::About, [this] { OpenDialog(new CAboutDlg(this)); });
    m_Handlers.insert(Command::ServerAddress, [this] { ShowServerAddress(); });
}

void CApplicationDlg::OpenDialog(QDialog* pDialog)
{
    pDialog->setAttribute(Qt::WA_DeleteOnClose);
    pDialog->open();
}

void CApplicationDlg::ShowServerAddress()
{
    // The passive address is empty while the external address is wanted but
    // not known yet; the setting then says to fetch it now.
    QString strSetting = m_Server.GetPassiveAddress();
    if (strSetting.isEmpty())
        strSetting = m_Server.GetAddress();
    const CheckedAddress address = CheckServerAddress(strSetting, [this] {
        // The fetch is bounded in time; the operator waits for it.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QString strExternal;
        m_Server.FetchExternalAddress(strExternal);
        QGuiApplication::restoreOverrideCursor();
        return strExternal;
    });
    OpenDialog(new CShowIpDlg(address, this));
}
