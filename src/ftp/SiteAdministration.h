#pragma once

#include <QString>

class CFTPServer;

// Runs one SITE administration command (CMD_LISTUSER to CMD_KICK) on the
// server's account store, IP filter or connection list and returns the whole
// reply text. The caller has checked that the user is an administrator.
//
// Threads: called on a connection thread; the stores and the server lock
// themselves, so a change made here and one made in the window at the same
// moment are applied one after the other.
QString RunSiteAdministration(int nCode, const QString& strArgument, CFTPServer& server);
