#pragma once

// Gives the pages of the calling thread's stack below the current frame back
// to the system. A thread that spends most of its life waiting (an idle
// session) otherwise keeps every page its deepest call ever touched; the
// password check alone goes several pages deeper than anything else a
// session does. The pages come back, zeroed, when the stack grows again.
void ReleaseStackBelowCaller();
