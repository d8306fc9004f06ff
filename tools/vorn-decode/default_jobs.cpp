#include "tools/vorn-decode/default_jobs.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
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

int cores_online() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : cores_allowed();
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

MachineLoad machine_load() {
  MachineLoad m;
  m.cores = cores_allowed();
  m.online = std::max(cores_online(), m.cores);
  m.running = tasks_running();
  return m;
}

std::optional<std::uintmax_t> journal_bytes(const std::vector<std::string>& inputs) {
  std::uintmax_t total = 0;
  for (const std::string& path : inputs) {
    struct stat st {};
    if (path == "-" || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    total += static_cast<std::uintmax_t>(st.st_size);
  }
  return total;
}

int jobs_for(const MachineLoad& m, std::optional<std::uintmax_t> bytes) {
  const int cores = std::max(m.cores, 1);
  if (bytes && *bytes < kOneJobBytes) return 1;
  // The other tasks are spread over the machine's cores: those on this
  // process's cores are their share of them (taskset to six cores of
  // fifteen, six tasks elsewhere are about two and a half here).
  const double others = std::max(m.running - 1, 0) * double(cores) / double(std::max(m.online, cores));
  const int free = std::min(cores - static_cast<int>(std::lround(others)), cores);
  // One thread on a free core is the path of --jobs 1 (two threads on it
  // are slower).
  return free >= 2 ? free : 1;
}

int default_jobs(const std::vector<std::string>& inputs) { return jobs_for(machine_load(), journal_bytes(inputs)); }

}  // namespace vorn::decode
