/*
 * Changes the calling thread's signal mask for one signal at a time; the scope object saves the
 * whole previous mask and puts it back.
 */
#include "foundation/ThreadSignals.h"

#include <ctime>
#include <pthread.h>

namespace {

sigset_t Only(int nSignal)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, nSignal);
    return signals;
}

} // namespace

void BlockSignalOfThisThread(int nSignal)
{
    const sigset_t signals = Only(nSignal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// One raised while blocked would take effect now: it is dropped first.
CSignalUnblockedScope::CSignalUnblockedScope(int nSignal)
{
    const sigset_t signals = Only(nSignal);
    const timespec noWait{};
    // The zero timeout makes this a poll: each round takes one pending signal, until none is left.
    while (sigtimedwait(&signals, nullptr, &noWait) == nSignal) {
    }
    pthread_sigmask(SIG_UNBLOCK, &signals, &m_SavedMask);
}

CSignalUnblockedScope::~CSignalUnblockedScope()
{
    pthread_sigmask(SIG_SETMASK, &m_SavedMask, nullptr);
}
