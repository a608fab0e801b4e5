/*
 * Runs a SITE administration command by using its code, less the first administration code, as an
 * index into a table of functions. The table must therefore follow the order of the codes.
 */
#include "ftp/SiteAdministration.h"

#include "ftp/CommandTable.h"
#include "ftp/SiteAdministrationCommands.h"

#include <array>

namespace {

using SiteCommand = QString (*)(const QString& strArgument, CFTPServer& server);

// In command table order, from CMD_LISTUSER on.
constexpr std::array<SiteCommand, LAST_ADMIN_COMMAND - FIRST_ADMIN_COMMAND + 1> kSiteCommands = {
    &SiteListUser, &SiteAddUser, &SiteDelUser, &SiteDescUser, &SiteSetAttr,
    &SiteListPath, &SiteAddPath, &SiteDelPath,
    &SiteListIP,   &SiteAddIP,   &SiteDelIP,   &SiteWho,      &SiteKick,
};
// Fixes both ends and two codes between them, at 4 and 7. It compares codes only, so the order of
// the entries above must be kept by hand.
static_assert(CMD_LISTUSER == FIRST_ADMIN_COMMAND && CMD_KICK == LAST_ADMIN_COMMAND
              && CMD_SETATTR - CMD_LISTUSER == 4 && CMD_DELPATH - CMD_LISTUSER == 7);

} // namespace

QString RunSiteAdministration(int nCode, const QString& strArgument, CFTPServer& server)
{
    Q_ASSERT(nCode >= FIRST_ADMIN_COMMAND && nCode <= LAST_ADMIN_COMMAND);
    return kSiteCommands[nCode - FIRST_ADMIN_COMMAND](strArgument, server);
}
