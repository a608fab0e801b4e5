/*
 * Works out how many sessions fit into the descriptors still free under the process limit.
 */
#include "server/SessionCapacity.h"

#include "foundation/DescriptorLimit.h"

#include <dirent.h>

#include <algorithm>
#include <climits>

namespace {

// The entries of /proc/self/fd, less the one the count itself opens.
long OpenDescriptorCount()
{
    DIR* pFolder = opendir("/proc/self/fd");
    // If the folder cannot be read, nothing is counted as open and only the fixed margin is held
    // back.
    if (!pFolder)
        return 0;
    long nCount = 0;
    while (const dirent* pEntry = readdir(pFolder)) {
        if (pEntry->d_name[0] != '.')
            ++nCount;
    }
    closedir(pFolder);
    return std::max(nCount - 1, 0L);
}

} // namespace

void CSessionCapacity::Measure()
{
    const rlim_t nLimit = CurrentDescriptorLimit();
    if (nLimit == RLIM_INFINITY || nLimit > rlim_t(LONG_MAX)) {
        m_nCapacity = LONG_MAX;
        return;
    }
    // With a limit of 1024 and 24 open, 1024 - 24 - 64 leaves 936, and 936 / 8 gives 117 sessions.
    // A negative remainder becomes 0, which refuses every connection.
    const long nFree = long(nLimit) - OpenDescriptorCount() - SpareDescriptors;
    m_nCapacity = std::max(nFree / DescriptorsPerSession, 0L);
}
