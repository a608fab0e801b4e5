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
    if (!IsExternalAddressSetting(strSetting)) {
        OpenDialog(new CShowIpDlg(CheckServerAddress(strSetting), this));
        return;
    }
    // The page may take its whole time limit to answer, and this thread also
    // greets the server's clients: the fetch runs on a thread of its own and
    // the dialog opens when it is done. A second request meanwhile waits for
    // the same fetch.
    if (!m_AddressFetch.Start([this](const std::atomic<bool>& bCancelled) {
            QString strExternal;
            m_Server.FetchExternalAddress(strExternal, &bCancelled);
            if (bCancelled)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, strExternal] {
                    QGuiApplication::restoreOverrideCursor();
                    OpenDialog(new CShowIpDlg(ClassifyAddress(strExternal), this));
                },
                Qt::QueuedConnection);
        }))
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
