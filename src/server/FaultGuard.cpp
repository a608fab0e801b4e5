#include "server/FaultGuard.h"

#include <QCoreApplication>

#include <array>
#include <mutex>

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>

namespace {

constexpr std::array<int, 4> kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kStackTraceEntries = 32;

// The guard of the calling thread, if it has one.
thread_local CFaultGuard* t_pGuard = nullptr;

// What the process did with each fault signal before we took it over; a
// fault that is not ours goes there. Written once, before the first guard
// exists.
std::array<struct sigaction, kFaultSignals.size()> g_PreviousActions{};

const struct sigaction* PreviousAction(int nSignal)
{
    for (std::size_t i = 0; i < kFaultSignals.size(); ++i) {
        if (kFaultSignals[i] == nSignal)
            return &g_PreviousActions[i];
    }
    return nullptr;
}

void ForwardToPrevious(int nSignal, siginfo_t* pInfo, void* pContext)
{
    const struct sigaction* pPrevious = PreviousAction(nSignal);
    if (pPrevious && (pPrevious->sa_flags & SA_SIGINFO) && pPrevious->sa_sigaction) {
        pPrevious->sa_sigaction(nSignal, pInfo, pContext);
        return;
    }
    if (pPrevious && pPrevious->sa_handler != SIG_DFL && pPrevious->sa_handler != SIG_IGN) {
        pPrevious->sa_handler(nSignal);
        return;
    }
    // The default action: it takes effect when the handler returns (a fault
    // repeats) or when the signal, blocked while we run, is delivered.
    signal(nSignal, SIG_DFL);
    raise(nSignal);
}

struct FaultContext
{
    std::uintptr_t nInstruction = 0;
    std::uintptr_t nFramePointer = 0;
    bool bWrite = false;
};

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

CFaultGuard::CFaultGuard(FaultCallback onFault)
    : m_OnFault(std::move(onFault))
    , m_pAltStack(new char[kAltStackSize])
{
    InstallOnce();

    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* pStack = nullptr;
        size_t nSize = 0;
        if (pthread_attr_getstack(&attributes, &pStack, &nSize) == 0) {
            m_nStackLow = reinterpret_cast<std::uintptr_t>(pStack);
            m_nStackHigh = m_nStackLow + nSize;
        }
        pthread_attr_destroy(&attributes);
    }

    stack_t altStack{};
    altStack.ss_sp = m_pAltStack.get();
    altStack.ss_size = kAltStackSize;
    sigaltstack(&altStack, &m_PreviousAltStack);
    t_pGuard = this;
}

CFaultGuard::~CFaultGuard()
{
    t_pGuard = nullptr;
    sigaltstack(&m_PreviousAltStack, nullptr);
}

// The signal handler for the fault signals, and a hook in front of every
// event delivery of the process (it passes straight on for threads without
// an armed guard).
void CFaultGuard::InstallOnce()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action{};
        action.sa_sigaction = &CFaultGuard::OnFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kFaultSignals.size(); ++i)
            sigaction(kFaultSignals[i], &action, &g_PreviousActions[i]);
        QInternal::registerCallback(QInternal::EventNotifyCallback, &CFaultGuard::OnEventNotify);
    });
}

void CFaultGuard::Run(const std::function<void()>& work)
{
    JumpTarget target;
    m_pTarget = &target;
    if (sigsetjmp(target.buffer, 1) == 0) {
        m_bArmed = 1;
        work();
    } else {
        Recover();
    }
    m_bArmed = 0;
    m_pTarget = nullptr;
}

bool CFaultGuard::OnEventNotify(void** ppData)
{
    CFaultGuard* pGuard = t_pGuard;
    if (!pGuard || !pGuard->m_bArmed)
        return false;
    if (pGuard->m_bPassThrough) {
        pGuard->m_bPassThrough = false;
        return false;
    }
    auto* pResult = static_cast<bool*>(ppData[2]);
    *pResult = pGuard->DeliverGuarded(static_cast<QObject*>(ppData[0]), static_cast<QEvent*>(ppData[1]));
    return true;
}

// Hands the event back to Qt's delivery with this frame as the jump target,
// so a fault in the handler returns here and the event counts as unhandled.
bool CFaultGuard::DeliverGuarded(QObject* pReceiver, QEvent* pEvent)
{
    JumpTarget target;
    target.pOuter = m_pTarget;
    m_pTarget = &target;
    if (sigsetjmp(target.buffer, 0) != 0) {
        m_pTarget = target.pOuter;
        m_bPassThrough = false;
        Recover();
        return false;
    }
    m_bPassThrough = true;
    const bool bHandled = QCoreApplication::sendEvent(pReceiver, pEvent);
    m_pTarget = target.pOuter;
    return bHandled;
}

// Jumping out of the handler left the fault signal blocked.
void CFaultGuard::Recover()
{
    sigset_t faultSignals;
    sigemptyset(&faultSignals);
    for (int nSignal : kFaultSignals)
        sigaddset(&faultSignals, nSignal);
    pthread_sigmask(SIG_UNBLOCK, &faultSignals, nullptr);
    if (m_OnFault)
        m_OnFault(QString::fromLatin1(m_szReport, qsizetype(m_nReportLength)));
}

void CFaultGuard::OnFault(int nSignal, siginfo_t* pInfo, void* pContext)
{
    CFaultGuard* pGuard = t_pGuard;
    JumpTarget* pTarget = pGuard ? pGuard->m_pTarget : nullptr;
    if (!pGuard || !pGuard->m_bArmed || !pTarget) {
        ForwardToPrevious(nSignal, pInfo, pContext);
        return;
    }
    pGuard->WriteReport(nSignal, pInfo, pContext);
    siglongjmp(pTarget->buffer, 1);
}

// Runs inside the signal handler: only fixed buffers, no allocation.
void CFaultGuard::WriteReport(int nSignal, const siginfo_t* pInfo, const void* pContext)
{
    const FaultContext context = ReadContext(pContext);
    const bool bAccessViolation = nSignal == SIGSEGV;
    m_nReportLength = 0;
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

// Follows the frame-pointer chain while it stays inside this thread's stack
// and moves outwards; 0 for every entry after it ends.
void CFaultGuard::AppendStackTrace(std::uintptr_t nFramePointer)
{
    for (int i = 0; i < kStackTraceEntries; ++i) {
        std::uintptr_t nReturn = 0;
        const bool bReadable = nFramePointer % sizeof(std::uintptr_t) == 0 && nFramePointer >= m_nStackLow
            && nFramePointer + 2 * sizeof(std::uintptr_t) <= m_nStackHigh;
        if (bReadable) {
            const auto* pFrame = reinterpret_cast<const std::uintptr_t*>(nFramePointer);
            nReturn = pFrame[1];
            nFramePointer = pFrame[0] > nFramePointer ? pFrame[0] : 0;
        } else {
            nFramePointer = 0;
        }
        AppendHex(nReturn);
        AppendText(i % 4 == 3 ? "\r\n" : " ");
    }
}

void CFaultGuard::AppendText(const char* pszText)
{
    while (*pszText && m_nReportLength + 1 < kReportSize)
        m_szReport[m_nReportLength++] = *pszText++;
    m_szReport[m_nReportLength] = '\0';
}

// At least eight lower-case hexadecimal digits, like "%.8x".
void CFaultGuard::AppendHex(std::uintptr_t nValue)
{
    char digits[2 * sizeof nValue + 1];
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

std::uintptr_t CFaultGuard::AccessViolationAddress()
{
    // One page that can never be touched, kept for the life of the process.
    static void* const pPage = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return reinterpret_cast<std::uintptr_t>(pPage);
}

void CFaultGuard::CauseAccessViolation()
{
    *reinterpret_cast<volatile int*>(AccessViolationAddress()) = 1;
}
