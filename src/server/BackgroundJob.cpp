#include "server/BackgroundJob.h"

CBackgroundJob::~CBackgroundJob()
{
    Stop();
}

bool CBackgroundJob::Start(Work work)
{
    if (m_bRunning)
        return false;
    if (m_Thread.joinable())
        m_Thread.join(); // has already returned
    m_bCancelled = false;
    m_bRunning = true;
    m_Thread = std::thread([this, work = std::move(work)] {
        try {
            work(m_bCancelled);
        } catch (...) {
            // Escaping the thread would end the process; the work reports
            // its own failures.
        }
        m_bRunning = false;
    });
    return true;
}

void CBackgroundJob::Stop()
{
    m_bCancelled = true;
    if (m_Thread.joinable())
        m_Thread.join();
}
