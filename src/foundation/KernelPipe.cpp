/*
 * Owns both descriptors of one pipe, with -1 marking a closed end; opening again first closes the
 * previous pipe.
 */
#include "foundation/KernelPipe.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

CKernelPipe::~CKernelPipe()
{
    Close();
}

bool CKernelPipe::Open(qint64 nCapacity)
{
    Close();
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_nReadEnd = ends[0];
    m_nWriteEnd = ends[1];
    // Refused above the system's limits; the default size still works, with
    // more system calls per byte.
    fcntl(m_nWriteEnd, F_SETPIPE_SZ, int(nCapacity));
    return true;
}

void CKernelPipe::Close()
{
    if (m_nReadEnd >= 0)
        close(m_nReadEnd);
    if (m_nWriteEnd >= 0)
        close(m_nWriteEnd);
    // Resetting both makes a repeated Close harmless, including the one from the destructor.
    m_nReadEnd = m_nWriteEnd = -1;
}

bool CKernelPipe::ReadHeld(char* pBuffer, qint64 nSize)
{
    while (nSize > 0) {
        const ssize_t nRead = read(m_nReadEnd, pBuffer, size_t(nSize));
        // An interrupted read is retried. The end is non-blocking, so asking for more than the
        // pipe holds fails instead of waiting.
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            return false;
        pBuffer += nRead;
        nSize -= nRead;
    }
    return true;
}
