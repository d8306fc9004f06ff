// The waiting queue on disk: what is not acknowledged survives a restart,
// in order; its file follows the journal's rules; a disk that fails keeps
// the messages in memory until it can be written again.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "network/disk_queue.h"
#include "tests/support/test_files.h"

namespace vorn::network {
namespace {

// Drives a DiskQueue on a real file in a fresh temporary directory and looks at what waits in
// memory, what the file holds and whether failing() is set. Leaving a block destroys the queue,
// and a new one opened on the same path plays the restarted station. Where the first queue is
// still alive, its file is copied to a second path and read from there. Messages are acknowledged
// by id, taken from waiting(), whose front is the oldest.
class DiskQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/vorn-queue-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/" + DiskQueue::file_name("vol", "colline");
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  static std::vector<std::string> payloads(const DiskQueue& q) {
    std::vector<std::string> out;
    for (const QueuedMessage& m : q.waiting()) out.push_back(m.payload);
    return out;
  }

  std::string dir_, path_;
};

TEST_F(DiskQueueTest, WhatIsNotAcknowledgedIsFoundAgainInOrder) {
  {
    DiskQueue q(path_);
    EXPECT_EQ(q.open(), 0u);
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(q.push(i % 2 ? TopicKind::Lines : TopicKind::Records, "m" + std::to_string(i)));
    // Index 1 is m2, so m1 and m2 go. No flush() follows: once the queue is destroyed, the file
    // must already show the pushes and the acknowledgement.
    q.acknowledge_up_to(q.waiting()[1].id);
    EXPECT_EQ(payloads(q), (std::vector<std::string>{"m3", "m4", "m5"}));
  }
  std::uint64_t last_id = 0;
  {
    DiskQueue q(path_);
    EXPECT_EQ(q.open(), 3u);
    EXPECT_EQ(payloads(q), (std::vector<std::string>{"m3", "m4", "m5"}));
    EXPECT_EQ(q.waiting()[1].kind, TopicKind::Records);
    ASSERT_TRUE(q.push(TopicKind::Lines, "m6"));
    last_id = q.waiting().back().id;
    EXPECT_GT(last_id, q.waiting()[2].id) << "ids go on increasing across restarts";
    q.acknowledge_up_to(q.waiting()[2].id);
  }
  DiskQueue q(path_);
  EXPECT_EQ(q.open(), 1u);
  EXPECT_EQ(payloads(q), (std::vector<std::string>{"m6"}));
  EXPECT_EQ(q.waiting()[0].id, last_id);
}

TEST_F(DiskQueueTest, ATornLastRecordIsLeftOutAndCutOff) {
  {
    DiskQueue q(path_);
    q.open();
    q.push(TopicKind::Lines, "un");
    q.push(TopicKind::Lines, "deux");
  }
  std::string text = testing::read_file(path_);
  testing::write_file(path_, text + "E 3 L tro");  // the station stopped in the middle of a write
  {
    DiskQueue q(path_);
    EXPECT_EQ(q.open(), 2u);
    // Had the torn text stayed in the file, this record would run on from it and "trois" would not
    // be read back.
    q.push(TopicKind::Lines, "trois");
  }
  DiskQueue q(path_);
  q.open();
  EXPECT_EQ(payloads(q), (std::vector<std::string>{"un", "deux", "trois"}));
}

TEST_F(DiskQueueTest, ALinkUnderItsNameIsNeitherFollowedNorTouched) {
  const std::string target = dir_ + "/target";
  // A well-formed record, so open() returning 0 shows the link was not read through.
  testing::write_file(target, "E 1 L not mine\n");
  ASSERT_EQ(::symlink(target.c_str(), path_.c_str()), 0);
  DiskQueue q(path_);
  EXPECT_EQ(q.open(), 0u);
  EXPECT_TRUE(q.push(TopicKind::Lines, "kept in memory"));
  q.maintain();
  EXPECT_EQ(payloads(q), (std::vector<std::string>{"kept in memory"}));
  EXPECT_TRUE(q.failing());
  EXPECT_NE(q.error().find(path_), std::string::npos);
  EXPECT_EQ(testing::read_file(target), "E 1 L not mine\n");
}

TEST_F(DiskQueueTest, AFifoUnderItsNameIsNotWaitedOn) {
  // Opening a FIFO that has no peer blocks by default, so a plain open would hang the test.
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  DiskQueue q(path_);
  EXPECT_EQ(q.open(), 0u);
  EXPECT_TRUE(q.push(TopicKind::Lines, "x"));
  EXPECT_TRUE(q.failing());
}

TEST_F(DiskQueueTest, AFileDeletedIsMadeAgainWithWhatWaits_AFileReplacedIsLeftAlone) {
  DiskQueue q(path_);
  q.open();
  q.push(TopicKind::Lines, "a");
  q.push(TopicKind::Lines, "b");
  q.flush();
  q.acknowledge_up_to(q.waiting()[0].id);
  ASSERT_EQ(::unlink(path_.c_str()), 0);
  // Puts the file back with b alone, as a is already acknowledged.
  q.maintain();
  {
    DiskQueue again(path_ + ".copy");
    testing::write_file(path_ + ".copy", testing::read_file(path_));
    EXPECT_EQ(again.open(), 1u);
    EXPECT_EQ(payloads(again), (std::vector<std::string>{"b"}));
  }
  ASSERT_EQ(::unlink(path_.c_str()), 0);
  // A different file now has the name: it must keep its content while b and c wait in memory.
  testing::write_file(path_, "someone else's\n");
  q.maintain();
  q.push(TopicKind::Lines, "c");
  q.maintain();
  EXPECT_EQ(testing::read_file(path_), "someone else's\n");
  EXPECT_EQ(payloads(q), (std::vector<std::string>{"b", "c"}));
  EXPECT_TRUE(q.failing());
}

TEST_F(DiskQueueTest, PastItsBoundAMessageIsCountedLost) {
  // The bound counts payload bytes: 5 + 5 fills 10 exactly, so one more byte is refused and the
  // older messages stay. Acknowledging the first frees 5, enough for abcde.
  DiskQueue q(path_, 10);
  q.open();
  EXPECT_TRUE(q.push(TopicKind::Lines, "12345"));
  EXPECT_TRUE(q.push(TopicKind::Lines, "67890"));
  EXPECT_FALSE(q.push(TopicKind::Lines, "x"));
  EXPECT_EQ(q.lost(), 1);
  q.acknowledge_up_to(q.waiting()[0].id);
  EXPECT_TRUE(q.push(TopicKind::Lines, "abcde"));
  EXPECT_EQ(payloads(q), (std::vector<std::string>{"67890", "abcde"}));
}

// A file-size limit stands for a full disk (root ignores file modes).
TEST_F(DiskQueueTest, AFullDiskKeepsTheMessagesInMemoryAndTheFileWholeUntilItCanBeWritten) {
  // The default action of SIGXFSZ ends the process; with the signal ignored, a write past the
  // limit fails with an error instead.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  DiskQueue q(path_);
  q.open();
  q.push(TopicKind::Lines, "before");
  q.flush();
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  rlimit small = old;
  // The file holds 13 bytes, so the limit is 33 and a write of the next record can stop after 20
  // bytes: the half record that must not stay. The hard limit is untouched, so the soft one can be
  // raised again.
  small.rlim_cur = static_cast<rlim_t>(st.st_size + 20);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  q.push(TopicKind::Lines, "during, a message longer than what the disk still takes");
  q.flush();
  EXPECT_TRUE(q.failing());
  q.push(TopicKind::Lines, "more");
  q.flush();
  // Lifted before maintain(), which has to write both messages held back.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_EQ(testing::read_file(path_), "E 1 L before\n") << "no half record stays";
  q.maintain();
  EXPECT_FALSE(q.failing());
  DiskQueue again(path_ + ".copy");
  testing::write_file(path_ + ".copy", testing::read_file(path_));
  again.open();
  EXPECT_EQ(payloads(again),
            (std::vector<std::string>{"before", "during, a message longer than what the disk still takes", "more"}));
  std::signal(SIGXFSZ, SIG_DFL);
}

TEST_F(DiskQueueTest, AQueueAllAcknowledgedStartsAFreshFileOnceLarge) {
  DiskQueue q(path_);
  q.open();
  const std::string big(4096, 'x');
  // 300 messages of 4096 bytes are over 1.2 MB of payload, which the acknowledgement below makes
  // obsolete in one go.
  for (int i = 0; i < 300; ++i) q.push(TopicKind::Lines, big);
  q.acknowledge_up_to(q.waiting().back().id);
  q.maintain();
  struct stat st {};
  EXPECT_NE(::stat(path_.c_str(), &st), 0) << "the file of a drained queue is gone";
  // No file exists at this point, so this push has to lead to a new one.
  q.push(TopicKind::Lines, "next");
  q.flush();
  DiskQueue again(path_ + ".copy");
  testing::write_file(path_ + ".copy", testing::read_file(path_));
  again.open();
  EXPECT_EQ(payloads(again), (std::vector<std::string>{"next"}));
}

}  // namespace
}  // namespace vorn::network
