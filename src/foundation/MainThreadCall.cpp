#include "foundation/MainThreadCall.h"

#include "foundation/MessageQueue.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Lives as long as the process (never deleted). It is made on the main
// thread while the QCoreApplication is constructed (below), so every other
// thread reaches it through the guard of this static, which orders its
// construction before their use.
CMessageQueue& MainThreadQueue()
{
    static CMessageQueue* const pQueue = new CMessageQueue([](const CThreadMessage&) {});
    return *pQueue;
}

void MakeMainThreadQueue()
{
    MainThreadQueue();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(MakeMainThreadQueue)

bool IsMainThread()
{
    const QCoreApplication* pApp = QCoreApplication::instance();
    return pApp && pApp->thread() == QThread::currentThread();
}

void CallOnMainThread(const std::function<void()>& call)
{
    if (IsMainThread())
        call();
    else
        MainThreadQueue().Call(call);
}
