#pragma once

#include <functional>

class QThread;

// Waits that keep the calling thread's events flowing. Every handler of the
// calling thread (socket notifications, timers, thread messages, blocking
// calls from other threads) may run inside them, so callers must tolerate
// re-entry of their own handlers.

// Dispatches every event already waiting for the calling thread, then returns.
void PumpMessages();

// Dispatches the calling thread's events until `done` returns true or
// `nTimeoutMs` milliseconds have passed since the call (a fixed deadline).
// `done` is checked before the first wait and after every dispatched batch.
// Returns the last answer of `done`.
bool WaitUntil(const std::function<bool()>& done, int nTimeoutMs);

// Waits for `pThread` to finish while dispatching the calling thread's
// events, so that a finishing thread may still make blocking calls to this
// one. The time-out starts again with the full `nTimeoutMs` after every event
// dispatched to an object of the main thread (when called on the main
// thread, which is its use; elsewhere it is a fixed time-out). Returns true
// when the thread has finished (or is null, never started or destroyed
// meanwhile) and false when the time ran out.
bool WaitWithMessageLoop(QThread* pThread, int nTimeoutMs);
