#pragma once

#include <QObject>
#include <csignal>
#include <initializer_list>
#include <map>

class QSocketNotifier;

// Turns termination signals into a call on the thread that created the
// watcher: the handler only writes the signal number into a pipe, and a
// socket notifier on that thread's event loop reads it there, so nothing
// but a write(2) runs inside the handler. Handlers are installed by the
// constructor and the previous ones restored by the destructor.
//
// One watcher at a time per process: the handler reaches the pipe through a
// static descriptor, set before the handlers are installed and cleared after
// they are removed.
class CSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit CSignalWatcher(std::initializer_list<int> signalNumbers);
    ~CSignalWatcher() override;
    CSignalWatcher(const CSignalWatcher&) = delete;
    CSignalWatcher& operator=(const CSignalWatcher&) = delete;

    // False when the pipe or a handler could not be set up.
    bool IsValid() const { return m_bValid; }

signals:
    void SignalReceived(int signalNumber);

private:
    static void OnSignal(int signalNumber);
    void ReadSignals();

    int m_nReadFd = -1;
    int m_nWriteFd = -1;
    bool m_bValid = false;
    QSocketNotifier* m_pNotifier = nullptr;
    std::map<int, struct sigaction> m_PreviousActions;
};
