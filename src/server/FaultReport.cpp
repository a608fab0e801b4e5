/*
 * Builds the text of a processor fault piece by piece, with its own number formatting because the
 * usual library functions are not allowed in a signal handler. The constructor does the
 * preparation that must happen beforehand, Write runs in the handler, and Text makes the string
 * once the handler has been left. The append methods share m_nLength as the write position.
 */
#include "server/FaultReport.h"

#include <pthread.h>
#include <ucontext.h>

namespace {

constexpr int kStackTraceEntries = 32;

struct FaultContext
{
    std::uintptr_t nInstruction = 0;
    std::uintptr_t nFramePointer = 0;
    bool bWrite = false;
};

// On other processors the fields stay 0, and the stack trace is then all zeros.
FaultContext ReadContext(const void* pContext)
{
    FaultContext context;
    const auto* pUser = static_cast<const ucontext_t*>(pContext);
#if defined(__x86_64__)
    context.nInstruction = std::uintptr_t(pUser->uc_mcontext.gregs[REG_RIP]);
    context.nFramePointer = std::uintptr_t(pUser->uc_mcontext.gregs[REG_RBP]);
    // Bit 1 of the page-fault error code: the access was a write.
    context.bWrite = (pUser->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#elif defined(__aarch64__)
    context.nInstruction = std::uintptr_t(pUser->uc_mcontext.pc);
    context.nFramePointer = std::uintptr_t(pUser->uc_mcontext.regs[29]);
#else
    (void)pUser;
#endif
    return context;
}

} // namespace

// Done ahead of any fault, as pthread_getattr_np is not meant for signal handlers. If it fails,
// both bounds stay 0 and AppendStackTrace reads no frame.
CFaultReport::CFaultReport()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return;
    void* pStack = nullptr;
    size_t nSize = 0;
    if (pthread_attr_getstack(&attributes, &pStack, &nSize) == 0) {
        m_nStackLow = reinterpret_cast<std::uintptr_t>(pStack);
        m_nStackHigh = m_nStackLow + nSize;
    }
    pthread_attr_destroy(&attributes);
}

void CFaultReport::Write(int nSignal, const siginfo_t* pInfo, const void* pContext)
{
    const FaultContext context = ReadContext(pContext);
    const bool bAccessViolation = nSignal == SIGSEGV;
    // Starts over, so a second fault replaces the first report.
    m_nLength = 0;
    AppendText("Exception caught by ThreadExceptionHandler():\r\nException      : ");
    AppendHex(std::uintptr_t(nSignal));
    AppendText("\r\nAddress        : ");
    AppendHex(context.nInstruction);
    AppendText("\r\nAccess Type    : ");
    AppendText(bAccessViolation ? (context.bWrite ? "write" : "read") : "NA");
    AppendText("\r\nAccess Address : ");
    AppendHex(bAccessViolation ? reinterpret_cast<std::uintptr_t>(pInfo->si_addr) : 0);
    AppendText("\r\n\r\nStack Trace:\r\n");
    AppendStackTrace(context.nFramePointer);
}

QString CFaultReport::Text() const
{
    return QString::fromLatin1(m_szText, qsizetype(m_nLength));
}

// Follows the frame-pointer chain while it stays inside this thread's stack
// and moves outwards; 0 for every entry after it ends.
void CFaultReport::AppendStackTrace(std::uintptr_t nFramePointer)
{
    for (int i = 0; i < kStackTraceEntries; ++i) {
        std::uintptr_t nReturn = 0;
        // A frame is two words, the caller's frame pointer and the return address, and both must
        // lie inside the stack. With 8-byte words and an upper bound of 0x8000, 0x7ff0 passes and
        // 0x7ff8 does not.
        const bool bReadable = nFramePointer % sizeof(std::uintptr_t) == 0 && nFramePointer >= m_nStackLow
            && nFramePointer + 2 * sizeof(std::uintptr_t) <= m_nStackHigh;
        if (bReadable) {
            const auto* pFrame = reinterpret_cast<const std::uintptr_t*>(nFramePointer);
            nReturn = pFrame[1];
            // A link that does not lead outwards becomes 0, which fails the next check, so a
            // damaged chain cannot loop.
            nFramePointer = pFrame[0] > nFramePointer ? pFrame[0] : 0;
        } else {
            nFramePointer = 0;
        }
        AppendHex(nReturn);
        AppendText(i % 4 == 3 ? "\r\n" : " ");
    }
}

void CFaultReport::AppendText(const char* pszText)
{
    // One byte is kept for the terminator; text that does not fit is cut off.
    while (*pszText && m_nLength + 1 < kSize)
        m_szText[m_nLength++] = *pszText++;
    m_szText[m_nLength] = '\0';
}

// At least eight lower-case hexadecimal digits, like "%.8x".
void CFaultReport::AppendHex(std::uintptr_t nValue)
{
    // Two digits for each byte. They are produced lowest first, padded and then reversed: 11 gives
    // "b", then "b0000000", then "0000000b".
    char digits[2 * sizeof nValue];
    int nCount = 0;
    do {
        digits[nCount++] = "0123456789abcdef"[nValue & 0xF];
        nValue >>= 4;
    } while (nValue != 0);
    while (nCount < 8)
        digits[nCount++] = '0';
    char text[sizeof digits + 1];
    for (int i = 0; i < nCount; ++i)
        text[i] = digits[nCount - 1 - i];
    text[nCount] = '\0';
    AppendText(text);
}
