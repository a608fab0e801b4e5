#pragma once

// How many connections the process's descriptors can carry at once. A
// connection thread that cannot get the wake-up descriptor of its event loop
// would end the whole process, so a connection that would not fit is refused
// before its thread starts.
//
// Each connection counts for the most it holds at one time: its socket, its
// thread's wake-up descriptor, a passive listener, a data connection, the
// file, the two ends of an upload's pipe and a listed folder. The process
// keeps a margin for what the server and the window open besides (settings
// and data files, the trace log, event programs, sound).
class CSessionCapacity
{
public:
    static constexpr int DescriptorsPerSession = 8;
    static constexpr int SpareDescriptors = 64;

    // From the descriptors open now and the limit in force.
    void Measure();
    bool HasRoomForAnother(int nLiveSessions) const { return nLiveSessions < m_nCapacity; }
    long Capacity() const { return m_nCapacity; }

private:
    long m_nCapacity = 0; // owned by the main thread, like the server's count of threads
};
