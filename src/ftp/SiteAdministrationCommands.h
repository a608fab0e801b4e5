#pragma once

// The SITE administration commands, one function each, called through
// RunSiteAdministration (SiteAdministration.h). Each returns its reply text.

#include <QString>

class CFTPServer;

// Accounts (SiteAccountCommands.cpp).
QString SiteListUser(const QString& strArgument, CFTPServer& server);
QString SiteAddUser(const QString& strArgument, CFTPServer& server);
QString SiteDelUser(const QString& strArgument, CFTPServer& server);
QString SiteDescUser(const QString& strArgument, CFTPServer& server);
QString SiteSetAttr(const QString& strArgument, CFTPServer& server);

// Virtual directories (SitePathCommands.cpp).
QString SiteListPath(const QString& strArgument, CFTPServer& server);
QString SiteAddPath(const QString& strArgument, CFTPServer& server);
QString SiteDelPath(const QString& strArgument, CFTPServer& server);

// IP filter and connections (SiteServerCommands.cpp).
QString SiteListIP(const QString& strArgument, CFTPServer& server);
QString SiteAddIP(const QString& strArgument, CFTPServer& server);
QString SiteDelIP(const QString& strArgument, CFTPServer& server);
QString SiteWho(const QString& strArgument, CFTPServer& server);
QString SiteKick(const QString& strArgument, CFTPServer& server);
