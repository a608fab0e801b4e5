#pragma once

// Whether this machine has the IPv6 loopback address ::1 to test with; a
// test that needs it skips where IPv6 is turned off.
bool HasIPv6Loopback();
