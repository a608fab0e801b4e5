#pragma once

#include <atomic>
#include <functional>
#include <thread>

// Runs one piece of slow work at a time on a thread of its own, so that the
// thread that asks for it never waits for it. The work is told through its
// flag when it should give up early.
//
// Threads: Start, Stop and the destructor on the owner's thread; the work
// runs on the job's thread.
class CBackgroundJob
{
public:
    using Work = std::function<void(const std::atomic<bool>& bCancelled)>;

    CBackgroundJob() = default;
    ~CBackgroundJob(); // Stop
    CBackgroundJob(const CBackgroundJob&) = delete;
    CBackgroundJob& operator=(const CBackgroundJob&) = delete;

    // Starts `work`, unless earlier work is still running (false then).
    bool Start(Work work);
    // Asks running work to give up and waits until it has returned.
    void Stop();

private:
    std::thread m_Thread; // owner's thread
    std::atomic<bool> m_bCancelled{false};
    std::atomic<bool> m_bRunning{false}; // cleared by the job as its last step
};
