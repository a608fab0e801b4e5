#pragma once

#include "server/FaultReport.h"

#include <QString>

#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>

class QEvent;
class QObject;

// Survives processor faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) in the work of
// one thread. While Run runs, every event the thread's loop hands to an
// object is delivered under a jump target of its own: a fault inside a
// handler ends that handler alone, the loop goes on undisturbed, and the
// owner is told with a report of the fault (and is expected to end the
// thread). A fault outside any handler ends Run itself.
//
// Faults on other threads, or outside Run, keep their usual effect.
//
// The signal handler runs on an alternate stack of the guard's own, so a
// stack overflow is caught too; it only writes the report's fixed buffer.
class CFaultGuard
{
public:
    // Called on the guarded thread, after the jump, with the report of the
    // fault (FaultReport.h).
    using FaultCallback = std::function<void(const QString& strReport)>;

    // On the thread to guard.
    explicit CFaultGuard(FaultCallback onFault);
    ~CFaultGuard();
    CFaultGuard(const CFaultGuard&) = delete;
    CFaultGuard& operator=(const CFaultGuard&) = delete;

    void Run(const std::function<void()>& work);

    // Installs the signal handler and the delivery hook (once per process).
    // Call on the main thread before other threads deliver events: the hook
    // table of Qt is not guarded against concurrent readers. Guards call it
    // too, for programs that did not.
    static void InstallOnce();

    // Faults the calling thread with a write to an inaccessible page, as a
    // stray pointer would. For tests.
    static void CauseAccessViolation();
    // The page CauseAccessViolation writes to.
    static std::uintptr_t AccessViolationAddress();

private:
    struct JumpTarget
    {
        sigjmp_buf buffer;
        JumpTarget* pOuter = nullptr;
    };

    static void OnFault(int nSignal, siginfo_t* pInfo, void* pContext);
    static bool OnEventNotify(void** ppData);
    bool DeliverGuarded(QObject* pReceiver, QEvent* pEvent);
    void Recover();

    static constexpr std::size_t kAltStackSize = 64 * 1024;

    FaultCallback m_OnFault;
    volatile sig_atomic_t m_bArmed = 0;
    // The innermost live jump target; read by the signal handler.
    JumpTarget* volatile m_pTarget = nullptr;
    // Set just before a guarded delivery passes the event back to Qt, so
    // that the hook lets that one delivery through.
    bool m_bPassThrough = false;
    CFaultReport m_Report; // written by the signal handler
    // A mapping of its own, touched only by a fault: on the heap it sat
    // among the sessions' objects, and pages they had used stayed resident
    // under it in every idle session.
    void* m_pAltStack = nullptr;
    stack_t m_PreviousAltStack{};
};
