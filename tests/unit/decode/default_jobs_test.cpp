// The default number of jobs: the cores this process may run on that no
// other task is running on, never fewer than one.
#include "tools/vorn-decode/default_jobs.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultJobs, TheFreeCoresAtLeastOne) {
  struct Case {
    int cores, running, jobs;
  } const cases[] = {
      {15, 1, 15},   // an idle machine: every core (this task is the one running)
      {15, 8, 8},    // seven others running
      {15, 16, 1},   // every core busy: one thread, which never loses to one job
      {15, 60, 1},   // far more tasks than cores
      {4, 2, 3},     // taskset to four cores, one other task
      {1, 1, 1},     // one core
      {2, 0, 2},     // a count that cannot be (this task is running) reads as idle
  };
  for (const Case& c : cases) EXPECT_EQ(vorn::decode::jobs_for(c.cores, c.running), c.jobs) << c.cores << " cores, " << c.running << " running";
}

}  // namespace
