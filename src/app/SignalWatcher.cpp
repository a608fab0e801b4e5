/*
 * Carries a signal from its handler to the event loop through a pipe. OnSignal writes one byte,
 * the notifier wakes the loop, and ReadSignals empties the pipe, emitting SignalReceived once per
 * byte. The pipe must exist before the first handler is installed and be closed only after the old
 * handlers are back.
 */
#include "app/SignalWatcher.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the pipe for the signal handler; -1 while no watcher
// exists. Written only while no handler of ours is installed.
volatile sig_atomic_t g_nSignalWriteFd = -1;

} // namespace

CSignalWatcher::CSignalWatcher(std::initializer_list<int> signalNumbers)
{
    int fds[2];
    // Non-blocking on both ends: the handler must not hang on a full pipe, and the loop in
    // ReadSignals ends when read finds the pipe empty.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_nReadFd = fds[0];
    m_nWriteFd = fds[1];
    g_nSignalWriteFd = m_nWriteFd;
    m_pNotifier = new QSocketNotifier(m_nReadFd, QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CSignalWatcher::ReadSignals);

    struct sigaction action = {};
    action.sa_handler = &CSignalWatcher::OnSignal;
    sigemptyset(&action.sa_mask);
    // Lets many system calls interrupted by a signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    m_bValid = true;
    for (const int signalNumber : signalNumbers) {
        struct sigaction previous = {};
        // Only handlers that were really replaced are remembered, so after a partial failure the
        // destructor restores just those.
        if (sigaction(signalNumber, &action, &previous) == 0)
            m_PreviousActions.emplace(signalNumber, previous);
        else
            m_bValid = false;
    }
}

CSignalWatcher::~CSignalWatcher()
{
    for (const auto& [signalNumber, previous] : m_PreviousActions)
        sigaction(signalNumber, &previous, nullptr);
    g_nSignalWriteFd = -1;
    // The notifier goes before its descriptor is closed, so it does not watch a dead one.
    delete m_pNotifier;
    if (m_nReadFd >= 0) {
        close(m_nReadFd);
        close(m_nWriteFd);
    }
}

void CSignalWatcher::OnSignal(int signalNumber)
{
    // write() may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = write(g_nSignalWriteFd, &byte, 1);
    errno = savedErrno;
}

void CSignalWatcher::ReadSignals()
{
    unsigned char bytes[64];
    ssize_t nRead = 0;
    while ((nRead = read(m_nReadFd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < nRead; ++i)
            emit SignalReceived(bytes[i]);
    }
}
