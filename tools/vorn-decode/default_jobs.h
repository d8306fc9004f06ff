#pragma once
// How many threads vorn-decode starts when --jobs is not given.
namespace vorn::decode {

// The cores this process may run on (taskset, a container's share) less the
// other tasks running on the machine as it starts, at least one. The chunks
// are written in order, so a thread that waits for a core keeps every chunk
// after its own waiting: on a busy machine more threads than the free cores
// are slower than one (measured: README, "On several threads").
int default_jobs();

// The same from what it reads: `cores` this process may run on, `running`
// the tasks running on the machine, this one included (/proc/loadavg).
int jobs_for(int cores, int running);

}  // namespace vorn::decode
