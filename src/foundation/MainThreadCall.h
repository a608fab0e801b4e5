#pragma once

#include <functional>

// True on the thread that created the QCoreApplication.
bool IsMainThread();

// Runs `call` on the main thread and returns once it has run, the way a sent
// window message blocks its sender; an exception it throws is rethrown here.
// On the main thread it runs at once. The main thread serves the call from
// its event loop and from every wait of MessageLoop.h, WaitWithMessageLoop
// included, so a thread may make this call while the main thread waits for
// that thread to end. It waits for ever if the main thread blocks without
// dispatching (a plain QThread::wait on the caller, or a loop that has
// ended). Needs a QCoreApplication.
void CallOnMainThread(const std::function<void()>& call);
