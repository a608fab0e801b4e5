#include "ftp/NextCommandPoll.h"

#include <algorithm>
#include <thread>
#include <utility>

std::atomic<int> CNextCommandPoll::s_nPollingThreads{0};

CNextCommandPoll::CNextCommandPoll(std::chrono::microseconds budget, int nMaxPollingThreads)
    : m_Budget(budget)
    , m_nMaxPollingThreads(nMaxPollingThreads)
{
}

// Asked once: the system answers by reading a file, and every connection
// makes a poll object.
int CNextCommandPoll::DefaultMaxPollingThreads()
{
    static const int nMaxPollingThreads = std::max(int(std::thread::hardware_concurrency()) - 1, 0);
    return nMaxPollingThreads;
}

// Half the budget: a client whose pauses come close to the whole budget
// would often outlast the polling, and each miss costs a full budget of
// processor time for nothing.
void CNextCommandPoll::OnInput()
{
    if (!std::exchange(m_bAwaiting, false))
        return;
    m_bClientKeepsUp = Clock::now() - m_DoneAt < m_Budget / 2;
}

void CNextCommandPoll::AwaitInput(const std::function<bool()>& isReady)
{
    m_DoneAt = Clock::now();
    m_bAwaiting = true;
    if (!m_bClientKeepsUp || !TryStartPolling())
        return;
    while (!isReady() && Clock::now() - m_DoneAt < m_Budget) {
    }
    s_nPollingThreads.fetch_sub(1, std::memory_order_relaxed);
}

bool CNextCommandPoll::TryStartPolling() const
{
    int nPolling = s_nPollingThreads.load(std::memory_order_relaxed);
    do {
        if (nPolling >= m_nMaxPollingThreads)
            return false;
    } while (!s_nPollingThreads.compare_exchange_weak(nPolling, nPolling + 1, std::memory_order_relaxed));
    return true;
}
