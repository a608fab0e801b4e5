/*
 * Adds a fixed step to the calling thread's nice value and later puts the remembered value back.
 */
#include "foundation/BulkPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// setpriority with a thread id sets that thread alone on Linux.
id_t ThisThread()
{
    return id_t(syscall(SYS_gettid));
}

} // namespace

void CBulkPriority::Lower()
{
    if (m_bLowered)
        return;
    // getpriority can rightly return -1, so only errno tells a failure apart.
    errno = 0;
    const int nCurrent = getpriority(PRIO_PROCESS, ThisThread());
    if (errno != 0)
        return;
    // Capped at 19, the highest nice value: 12 + 10 gives 19.
    const int nLowered = std::min(nCurrent + BulkNiceness, 19);
    if (nLowered == nCurrent || setpriority(PRIO_PROCESS, ThisThread(), nLowered) != 0)
        return;
    m_nPrevious = nCurrent;
    m_bLowered = true;
}

void CBulkPriority::Restore()
{
    if (m_bLowered && setpriority(PRIO_PROCESS, ThisThread(), m_nPrevious) == 0)
        m_bLowered = false;
}
