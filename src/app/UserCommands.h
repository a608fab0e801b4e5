#pragma once

struct CDaemonOptions;
class CAppSettings;

// Exit statuses of tarvexd.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// Runs one of the account commands (user add, del, list, passwd, set) on
// users.xml in the data folder, through the account store, and returns the
// exit status; a failure is explained on standard error. `settings` gives
// new accounts their DefaultHome. After a change, a server running on the
// same data folder (tarvexd.pid) is sent SIGHUP so that it reloads.
int RunUserCommand(const CDaemonOptions& options, const CAppSettings& settings);
