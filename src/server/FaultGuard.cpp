#include "server/FaultGuard.h"

#include <QCoreApplication>

#include <array>
#include <mutex>

#include <pthread.h>
#include <sys/mman.h>

namespace {

constexpr std::array<int, 4> kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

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

} // namespace

CFaultGuard::CFaultGuard(FaultCallback onFault)
    : m_OnFault(std::move(onFault))
{
    InstallOnce();

    void* pAltStack = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    stack_t altStack{};
    altStack.ss_sp = pAltStack;
    altStack.ss_size = kAltStackSize;
    if (pAltStack != MAP_FAILED && sigaltstack(&altStack, &m_PreviousAltStack) == 0)
        m_pAltStack = pAltStack;
    else if (pAltStack != MAP_FAILED)
        munmap(pAltStack, kAltStackSize);
    t_pGuard = this;
}

CFaultGuard::~CFaultGuard()
{
    t_pGuard = nullptr;
    if (m_pAltStack) {
        sigaltstack(&m_PreviousAltStack, nullptr);
        munmap(m_pAltStack, kAltStackSize);
    }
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
        m_OnFault(m_Report.Text());
}

void CFaultGuard::OnFault(int nSignal, siginfo_t* pInfo, void* pContext)
{
    CFaultGuard* pGuard = t_pGuard;
    JumpTarget* pTarget = pGuard ? pGuard->m_pTarget : nullptr;
    if (!pGuard || !pGuard->m_bArmed || !pTarget) {
        ForwardToPrevious(nSignal, pInfo, pContext);
        return;
    }
    pGuard->m_Report.Write(nSignal, pInfo, pContext);
    siglongjmp(pTarget->buffer, 1);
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
