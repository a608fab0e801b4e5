#pragma once

#include <csignal>

// Signal masks belong to threads, and a program a thread starts inherits
// that thread's mask.

// Blocks nSignal on the calling thread from now on. A blocked signal that the
// thread's own calls raise stays pending on it instead of taking effect.
void BlockSignalOfThisThread(int nSignal);

// Lets nSignal through on the calling thread while it lives, then restores
// the mask: wrap the start of a program that must not inherit the block. A
// pending one (raised while blocked) is dropped, not delivered.
class CSignalUnblockedScope
{
public:
    explicit CSignalUnblockedScope(int nSignal);
    ~CSignalUnblockedScope();
    CSignalUnblockedScope(const CSignalUnblockedScope&) = delete;
    CSignalUnblockedScope& operator=(const CSignalUnblockedScope&) = delete;

private:
    sigset_t m_SavedMask;
};
