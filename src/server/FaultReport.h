#pragma once

#include <QString>

#include <csignal>
#include <cstddef>
#include <cstdint>

// The description of a processor fault that a connection reports:
//
//   Exception caught by ThreadExceptionHandler():
//   Exception      : <fault code: the signal number>
//   Address        : <address of the faulting instruction>
//   Access Type    : write | read (SIGSEGV) | NA (other faults)
//   Access Address : <the address touched (SIGSEGV), else 0>
//
//   Stack Trace:
//   <32 return addresses, 4 to a line, from the faulting frame outwards>
//
// with every number in at least eight hexadecimal digits and CR LF line
// ends. Write runs inside the signal handler: it fills a fixed buffer,
// allocates nothing and reads only the stack of the thread it was made on.
class CFaultReport
{
public:
    // On the thread whose faults it will describe: learns that stack's
    // bounds, outside which the stack trace reads nothing.
    CFaultReport();

    void Write(int nSignal, const siginfo_t* pInfo, const void* pContext);
    QString Text() const;

private:
    void AppendText(const char* pszText);
    void AppendHex(std::uintptr_t nValue);
    void AppendStackTrace(std::uintptr_t nFramePointer);

    static constexpr std::size_t kSize = 2048;

    std::uintptr_t m_nStackLow = 0;
    std::uintptr_t m_nStackHigh = 0;
    char m_szText[kSize] = {};
    std::size_t m_nLength = 0;
};
