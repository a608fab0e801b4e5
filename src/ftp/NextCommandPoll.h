#pragma once

#include <atomic>
#include <chrono>
#include <functional>

// Waits for a client's next command by polling its connection for a short
// while before the thread goes to sleep. A connection thread that sleeps
// between the commands of a fast client (a script fetching many small files,
// a mirror run) pays for a wake-up with every command, and an idle processor
// that has halted - on a virtual machine a trip through the host - takes
// longer to wake than a short command takes to run.
//
// Polling is tried only while the client's last input came within half the
// budget after the commands before it were done, so a slow or distant client
// never causes it; and fewer threads poll at a time than the machine has
// processors, so polling never takes the last processor from the clients
// and the other connections (on one processor nothing polls).
//
// Threads: one object per connection, used by its thread only; the count of
// threads polling at the moment is shared by all of them.
class CNextCommandPoll
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds DefaultBudget{200};

    explicit CNextCommandPoll(std::chrono::microseconds budget = DefaultBudget,
                              int nMaxPollingThreads = DefaultMaxPollingThreads());

    // Input from the client has just been read.
    void OnInput();
    // Everything read so far is done. When the client has kept up, asks
    // isReady until it returns true or the budget is spent.
    void AwaitInput(const std::function<bool()>& isReady);

    // One fewer than the processors of the machine.
    static int DefaultMaxPollingThreads();

private:
    bool TryStartPolling() const;

    static std::atomic<int> s_nPollingThreads; // all connection threads

    const std::chrono::microseconds m_Budget;
    const int m_nMaxPollingThreads;
    Clock::time_point m_DoneAt{}; // when the last AwaitInput began
    bool m_bAwaiting = false;     // AwaitInput came, no input since
    bool m_bClientKeepsUp = false;
};
