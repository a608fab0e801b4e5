/*
 * Reads and raises the soft RLIMIT_NOFILE, answering RLIM_INFINITY when it cannot be read.
 */
#include "foundation/DescriptorLimit.h"

rlim_t RaiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return RLIM_INFINITY;
    if (limit.rlim_cur == limit.rlim_max)
        return limit.rlim_cur;
    // The hard limit keeps its value, so this needs no privilege.
    const rlimit raised{limit.rlim_max, limit.rlim_max};
    return setrlimit(RLIMIT_NOFILE, &raised) == 0 ? raised.rlim_cur : limit.rlim_cur;
}

rlim_t CurrentDescriptorLimit()
{
    rlimit limit{};
    return getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : RLIM_INFINITY;
}
