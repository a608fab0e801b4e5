#include "foundation/StackRelease.h"

#include <cstdint>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

void ReleaseStackBelowCaller()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return;
    void* pLowest = nullptr;
    size_t nSize = 0;
    const int nResult = pthread_attr_getstack(&attributes, &pLowest, &nSize);
    pthread_attr_destroy(&attributes);
    if (nResult != 0)
        return;
    const auto nPage = uintptr_t(sysconf(_SC_PAGESIZE));
    // What this frame holds below its base (its locals, the red zone below
    // the stack pointer, the system call still to come) stays.
    constexpr uintptr_t nFrameBelowBase = 1024;
    const auto nHere = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const uintptr_t nEnd = (nHere - nFrameBelowBase) & ~(nPage - 1);
    const auto nStart = (reinterpret_cast<uintptr_t>(pLowest) + nPage - 1) & ~(nPage - 1);
    if (nEnd > nStart)
        madvise(reinterpret_cast<void*>(nStart), nEnd - nStart, MADV_DONTNEED);
}
