#include "foundation/ThreadLoop.h"

namespace {

// Travels in the same queue as the thread messages, which keeps it behind
// everything posted before it. No WM_ number is negative.
constexpr int kQuitMessage = -1;

} // namespace

CThreadLoop::CThreadLoop(QObject* pParent)
    : QThread(pParent)
    , m_Queue([this](const CThreadMessage& message) { OnQueuedMessage(message); })
{
    m_Queue.moveToThread(this);
    connect(this, &QThread::finished, this, [this] { OnFinished(); });
}

CThreadLoop::~CThreadLoop() = default;

void CThreadLoop::PostThreadMessage(int nMessage, quintptr wParam, const QString& strText)
{
    m_Queue.Post(CThreadMessage{nMessage, wParam, strText});
}

void CThreadLoop::PostQuit()
{
    m_bQuitPosted.store(true);
    m_Queue.Post(CThreadMessage{kQuitMessage, 0, {}});
}

bool CThreadLoop::IsQuitPosted() const
{
    return m_bQuitPosted.load();
}

bool CThreadLoop::HasEnded() const
{
    return m_bRunReturned.load(std::memory_order_acquire);
}

int CThreadLoop::RemovePendingMessages(int nMessage)
{
    return m_Queue.RemovePending(nMessage);
}

QObject* CThreadLoop::ThreadContext()
{
    return &m_Queue;
}

void CThreadLoop::SetAutoDelete(bool bAutoDelete)
{
    m_bAutoDelete = bAutoDelete;
}

bool CThreadLoop::InitInstance()
{
    return true;
}

void CThreadLoop::OnThreadMessage(const CThreadMessage&)
{
}

void CThreadLoop::ExitInstance()
{
}

void CThreadLoop::run()
{
    if (InitInstance())
        exec();
    ExitInstance();
    DeleteThreadObjects();
    CMessageQueue::FlushDeferredWakes();
    m_bRunReturned.store(true, std::memory_order_release);
}

void CThreadLoop::OnQueuedMessage(const CThreadMessage& message)
{
    if (m_bQuitDispatched)
        return; // the loop is ending: nothing more is handled
    if (message.nMessage == kQuitMessage) {
        m_bQuitDispatched = true;
        exit(0); // ends the thread's event loop and any nested QEventLoop
    } else {
        OnThreadMessage(message);
    }
}

void CThreadLoop::DeleteThreadObjects()
{
    // One at a time: a child's destructor may delete a sibling.
    while (!m_Queue.children().isEmpty())
        delete m_Queue.children().constLast();
}

void CThreadLoop::OnFinished()
{
    // Always true by now; reading it orders the thread's work before the
    // deletion.
    if (HasEnded() && m_bAutoDelete)
        deleteLater();
}
