#include "tools/vorn-decode/default_jobs.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

namespace vorn::decode {
namespace {

int cores_allowed() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) return CPU_COUNT(&cores);
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

// The tasks running now, this one included: the fourth field of
// /proc/loadavg ("0.52 0.58 0.59 3/467 12345"); 1 when it cannot be read.
int tasks_running() {
  std::ifstream in("/proc/loadavg");
  std::string load1, load5, load15, running;
  if (!(in >> load1 >> load5 >> load15 >> running)) return 1;
  try {
    return std::max(1, std::stoi(running.substr(0, running.find('/'))));
  } catch (...) {
    return 1;
  }
}

}  // namespace

int jobs_for(int cores, int running) { return std::clamp(cores - (running - 1), 1, std::max(cores, 1)); }

int default_jobs() { return jobs_for(cores_allowed(), tasks_running()); }

}  // namespace vorn::decode
