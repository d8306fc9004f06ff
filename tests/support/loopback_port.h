#pragma once
// Loopback TCP ports for the peers a test starts (a broker, gpsd, direwolf).
//
// A port that the kernel hands out for bind(0) comes from the range it also
// takes the local ports of outgoing connections from: between the moment a
// test learns such a port and the moment its peer binds it, any connection
// on the machine (another test's client) may take it. The ports here come
// from below that range, and each one is held by a lock file for the life
// of the process that took it, so that two tests run at once (here or in
// another build on the same machine) never take the same one. A peer may
// still find its port taken by a program that knows nothing of the locks:
// its start then tries another port (Broker::start).
#include <sys/types.h>

namespace vorn::testing {

// A loopback TCP port that nobody listens on now and that no other test
// takes while this process lives; 0 when none is found.
int free_loopback_port();

// Whether process `pid` holds a socket listening on 127.0.0.1:`port` (or on
// every address at that port): that the peer a test started is the one on
// the port, and not another program.
bool listens_on(pid_t pid, int port);

}  // namespace vorn::testing
