#pragma once

#include <QtGlobal>

// A pipe whose two ends stay in this process: bytes spliced into it from a
// socket can be spliced on into a file without passing through user space.
// Both ends are close-on-exec and non-blocking. Closed when destroyed.
//
// Threads: used by one thread at a time.
class CKernelPipe
{
public:
    CKernelPipe() = default;
    ~CKernelPipe();
    CKernelPipe(const CKernelPipe&) = delete;
    CKernelPipe& operator=(const CKernelPipe&) = delete;

    // Asks for room for nCapacity bytes; a pipe the system keeps smaller
    // (a user over the system's pipe allowance) is still open. False, with
    // errno, when no pipe could be made.
    bool Open(qint64 nCapacity);
    void Close();
    bool IsOpen() const { return m_nReadEnd >= 0; }
    int ReadEnd() const { return m_nReadEnd; }
    int WriteEnd() const { return m_nWriteEnd; }
    // Reads exactly nSize bytes that are known to be in the pipe; false, with
    // errno, when fewer could be read.
    bool ReadHeld(char* pBuffer, qint64 nSize);

private:
    int m_nReadEnd = -1;
    int m_nWriteEnd = -1;
};
