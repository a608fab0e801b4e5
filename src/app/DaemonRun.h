#pragma once

struct CDaemonOptions;
class CAppSettings;

// Runs the server headless until SIGTERM or SIGINT, as the window would with
// no page open: the settings of Tarvex.ini applied, the counters loaded, the
// server started at once, every trace line on standard error with its level
// and in ftptrace.log as LogLevel says; at the end the server is stopped and
// the counters saved. SIGHUP reopens the trace log and reads Tarvex.ini and
// the data files again without ending a connection. While it runs,
// tarvexd.pid in the data folder holds its process id. Returns the exit
// status. Needs a QCoreApplication.
int RunDaemon(const CDaemonOptions& options, CAppSettings& settings);
