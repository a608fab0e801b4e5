#pragma once

// Lowers the calling thread's scheduling priority while it moves bulk data,
// and gives it back afterwards. A long transfer keeps its thread busy for
// seconds; at the same priority as the others it takes a processor's fair
// share from a login's password check or a short command, which then waits
// behind every running transfer. Lowered, the transfers still share the
// machine among themselves as before, and the server answers others first.
//
// Giving the priority back needs the right to raise it (root, or a limit on
// niceness that allows it, as the service unit sets); without it the thread
// stays lowered for the rest of its connection.
//
// Threads: one object per thread, used by that thread only.
class CBulkPriority
{
public:
    static constexpr int BulkNiceness = 10;

    ~CBulkPriority() { Restore(); }

    void Lower();
    void Restore();
    bool IsLowered() const { return m_bLowered; }

private:
    bool m_bLowered = false;
    int m_nPrevious = 0;
};
