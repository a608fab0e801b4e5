#pragma once

#include <functional>

class CApplicationDlg;

// The whole run of the program with the window: the application object, the
// data folder of --data-dir, the trace log, the server and its host, and the
// window until it closes. `whileOpen`, when given, is called once the window
// is shown, before the event loop runs (a measuring program hooks in there).
// Returns the exit status.
int RunWindowProgram(int argc, char* argv[],
                     const std::function<void(CApplicationDlg& window)>& whileOpen = {});
