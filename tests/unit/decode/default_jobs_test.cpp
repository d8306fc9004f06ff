// The default number of jobs: one for small journals; else the cores this
// process may run on that the machine's other tasks leave free, when two or
// more are (one thread is the path of --jobs 1).
#include "tools/vorn-decode/default_jobs.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "tests/support/test_files.h"

namespace {

using vorn::decode::jobs_for;
using vorn::decode::kOneJobBytes;
using vorn::decode::MachineLoad;

// Checks jobs_for against a table of invented machine loads, so the host's own load has no effect,
// and journal_bytes against real files in a temporary folder. The optional byte count links the
// two: nullopt means the size is unknown, and jobs_for treats that like a big journal. The running
// count includes this task, so the others number one less.
TEST(DefaultJobs, TheFreeCoresOfItsOwnWhenTwoOrMoreAndOneForASmallJournal) {
  // Must not fall below kOneJobBytes, or the rows about load would get one job for their size
  // instead.
  constexpr std::uintmax_t kBig = 600u << 20;
  struct Case {
    int cores, online, running;
    std::optional<std::uintmax_t> bytes;
    int jobs;
    const char* why;
  } const cases[] = {
      {15, 15, 1, kBig, 15, "an idle machine: every core (this task is the one running)"},
      {15, 15, 8, kBig, 8, "seven others running"},
      {15, 15, 14, kBig, 2, "two cores free"},
      {15, 15, 15, kBig, 1, "one core free: one job"},
      {15, 15, 16, kBig, 1, "every core busy: one job, which never loses to one job"},
      {15, 15, 60, kBig, 1, "far more tasks than cores"},
      {6, 15, 16, kBig, 1, "taskset to six cores: the others' share of them is six"},
      {6, 15, 6, kBig, 4, "taskset to six cores, five others on the machine: two of them here"},
      {2, 2, 2, kBig, 1, "two cores, one other task"},
      {2, 2, 1, kBig, 2, "two idle cores"},
      {1, 1, 1, kBig, 1, "one core"},
      {2, 2, 0, kBig, 2, "a count that cannot be (this task is running) reads as idle"},
      {15, 15, 1, kOneJobBytes - 1, 1, "a small journal: one thread"},
      {15, 15, 1, kOneJobBytes, 15, "from the size on, the threads"},
      {15, 15, 1, std::nullopt, 15, "standard input or a pipe: its size is not known"},
  };
  for (const Case& c : cases) {
    // With 6 cores of 15 and 6 running, the five others weigh 5 * 6 / 15 = 2 here, leaving 4 jobs.
    const MachineLoad m{c.cores, c.online, c.running};
    EXPECT_EQ(jobs_for(m, c.bytes), c.jobs) << c.why;
  }
}

TEST(DefaultJobs, TheBytesAreThoseOfRegularFilesOnly) {
  // A writable array, because mkdtemp replaces the X's in place.
  char name[] = "/tmp/default_jobs_XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const std::string dir = name;
  const std::string a = dir + "/a.1", b = dir + "/b.1";
  vorn::testing::write_file(a, "12345");
  vorn::testing::write_file(b, "1234567");
  EXPECT_EQ(vorn::decode::journal_bytes({a, b}), 12u);
  EXPECT_EQ(vorn::decode::journal_bytes({a, "-"}), std::nullopt) << "standard input";
  // One unknown size makes the whole sum unknown, not 5.
  EXPECT_EQ(vorn::decode::journal_bytes({a, dir + "/missing"}), std::nullopt);
  EXPECT_EQ(vorn::decode::journal_bytes({"/dev/null"}), std::nullopt) << "not a regular file";
  std::filesystem::remove_all(dir);
}

}  // namespace
