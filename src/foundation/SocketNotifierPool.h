#pragma once

#include <QSocketNotifier>

#include <array>
#include <memory>

// Notifiers that one socket has finished with, kept for the next socket of
// the same thread: a session opens a data connection for every transfer,
// and making and destroying its notifiers each time cost more than handing
// the same objects on to the next descriptor. Holds at most one of each
// kind, disabled and bound to no descriptor.
//
// Threads: the pool and its notifiers belong to the thread that uses the
// sockets it serves; it must outlive them (CAsyncSocket::SetNotifierPool).
class CSocketNotifierPool
{
public:
    CSocketNotifierPool() = default;
    CSocketNotifierPool(const CSocketNotifierPool&) = delete;
    CSocketNotifierPool& operator=(const CSocketNotifierPool&) = delete;

private:
    friend class CAsyncSocket;

    // By QSocketNotifier::Type: Read, Write, Exception.
    std::array<std::unique_ptr<QSocketNotifier>, 3> m_Spare;
};
