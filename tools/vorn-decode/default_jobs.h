#pragma once
// How many threads vorn-decode starts when --jobs is not given.
//
// Measured on six cores (README, "On several threads"): while other tasks
// want the cores, threads may win or lose against one job from one run to
// the next (the chunks are written in order, so a thread that waits for a
// core keeps every chunk after its own waiting, and each wake-up of a
// thread waits for a core too), while one job is the same whatever the
// load; below a few tens of megabytes of journal the threads' start (the
// memory their chunks take at first) costs more than they gain. So the
// threads run only on cores that no other task wants, and on journals
// large enough.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::decode {

// What the choice reads from the machine as vorn-decode starts.
struct MachineLoad {
  int cores = 1;    // the cores this process may run on (taskset, a container's share)
  int online = 1;   // the machine's cores
  int running = 1;  // the tasks running on the machine, this one included (/proc/loadavg)
};
MachineLoad machine_load();

// The bytes of the journals named, or nothing when one of them is not a
// regular file of a known size (standard input, a pipe, a missing file).
std::optional<std::uintmax_t> journal_bytes(const std::vector<std::string>& inputs);

// Journals of fewer bytes are decoded on one thread.
inline constexpr std::uintmax_t kOneJobBytes = 24u << 20;

// One thread for small journals; otherwise the cores of this process that
// no other task is running on (the machine's other tasks spread over its
// cores, this process's share of them) when two or more are, else one.
int jobs_for(const MachineLoad& m, std::optional<std::uintmax_t> bytes);

// jobs_for() of this machine now and of these journals.
int default_jobs(const std::vector<std::string>& inputs);

}  // namespace vorn::decode
