#pragma once

#include "accounts/UserManager.h"
#include "admin/ApplicationDlg.h"
#include "admin/UserPrompts.h"
#include "server/FTPServer.h"

#include <QCoreApplication>
#include <QDialog>
#include <memory>

// Makes the administration window. Over a store without accounts the window
// offers the account wizard as soon as it is up; here that offer runs at
// once, answered by `startUpWizard` (by default: cancelled), so that no test
// meets the wizard later in a wait of its own.
inline std::unique_ptr<CApplicationDlg> MakeWindow(CFTPServer& server, CServerHost& host,
                                                   CAppSettings& settings,
                                                   CUserPrompts::DialogAnswerer startUpWizard = {})
{
    QList<CUser> accounts;
    server.GetUserManager().GetUserList(accounts);
    if (!accounts.isEmpty())
        return std::make_unique<CApplicationDlg>(server, host, settings);
    if (!startUpWizard)
        startUpWizard = [](QDialog&) { return int(QDialog::Rejected); };
    CUserPrompts::QueueDialog(std::move(startUpWizard));
    auto pWindow = std::make_unique<CApplicationDlg>(server, host, settings);
    QCoreApplication::sendPostedEvents(pWindow->findChild<QWidget*>(QStringLiteral("accountsPage")),
                                       QEvent::MetaCall);
    return pWindow;
}
