#pragma once

#include <sys/resource.h>

// The process's limit on open descriptors. Every connection holds a socket
// and its thread's wake-up descriptor, and a transfer a few more, so a server
// left at the usual soft limit of 1024 runs out long before its memory does.
//
// Raises the soft limit to the hard limit; returns the soft limit in force
// afterwards (unchanged when the system refuses).
rlim_t RaiseDescriptorLimit();

// The soft limit in force now.
rlim_t CurrentDescriptorLimit();
