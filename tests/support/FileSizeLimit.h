#pragma once

#include <sys/resource.h>

// Makes every write past `bytes` in any file of this process fail (EFBIG), the
// way a full device would, even for root, for whom a read-only folder is no
// obstacle. SIGXFSZ is ignored while the limit holds so that the write fails
// instead of killing the test.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};
