// The waiting queue on disk: what is not acknowledged survives a restart,
// in order; its file follows the journal's rules; a disk that fails keeps
// the messages in memory until it can be written again.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <cstdlib>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "network/disk_queue.h"
#include "network/queue_file_scan.h"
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
  DiskQueue q(path_, 2 * message_record_size(1, 5));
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
  small.rlim_cur = static_cast<rlim_t>(st.st_size + 20);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  q.push(TopicKind::Lines, "during, a message longer than what the disk still takes");
  q.flush();
  EXPECT_TRUE(q.failing());
  q.push(TopicKind::Lines, "more");
  q.flush();
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
  std::string before;
  append_message_record(before, 1, 'L', "before");
  EXPECT_EQ(testing::read_file(path_), before) << "no half record stays";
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


std::size_t size_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// A busy link: the broker acknowledges all the time, but something always
// waits. The file stays within its bound and nothing is lost.
TEST_F(DiskQueueTest, OnABusyLinkTheFileStaysWithinItsBound) {
  const std::size_t limit = 256 * 1024;
  DiskQueue q(path_, limit);
  q.open();
  const std::string payload(200, 'p');
  std::size_t largest = 0;
  for (int i = 1; i <= 40000; ++i) {
    ASSERT_TRUE(q.push(TopicKind::Lines, payload + std::to_string(i))) << i;
    if (i % 50 == 0) q.acknowledge_up_to(q.waiting()[q.waiting().size() - 20].id);
    if (i % 500 == 0) q.maintain();
    largest = std::max(largest, size_of(path_));
  }
  EXPECT_LE(largest, limit + message_record_size(40000, payload.size() + 5));
  EXPECT_EQ(q.lost(), 0);
  EXPECT_GT(q.rewrites(), 0);
  // The broker away: what waits fills the bound and no more.
  for (int i = 0; i < 4000; ++i) q.push(TopicKind::Lines, payload);
  EXPECT_LE(size_of(path_), limit);
  EXPECT_GT(q.lost(), 0);
  const std::size_t kept = q.waiting().size();
  DiskQueue again(path_ + ".copy");
  testing::write_file(path_ + ".copy", testing::read_file(path_));
  EXPECT_EQ(again.open(), kept);
  EXPECT_EQ(again.waiting().front().id, q.waiting().front().id);
  EXPECT_EQ(again.waiting().back().id, q.waiting().back().id);
}

// A file of any size that this station wrote (an earlier version's file
// grew without bound) is read, and written again with only what waits.
TEST_F(DiskQueueTest, ALargeFileIsReadAtStartAndGivenBackToWhatWaits) {
  std::string text;
  const std::string payload(1000, 'x');
  for (std::uint64_t id = 1; id <= 3000; ++id) {
    text += "E " + std::to_string(id) + " L " + payload + "\n";
    if (id % 100 == 0 && id < 3000) text += "A " + std::to_string(id - 1) + "\n";
  }
  testing::write_file(path_, text);
  DiskQueue q(path_, 1 << 20);  // a bound well below the file's size
  EXPECT_EQ(q.open(), 101u) << "2900 to 3000 wait";
  EXPECT_EQ(q.waiting()[0].id, 2900u);
  EXPECT_EQ(q.lost(), 0);
  EXPECT_LT(size_of(path_), text.size() / 20);
  ASSERT_TRUE(q.push(TopicKind::Lines, "next"));
  EXPECT_EQ(q.waiting().back().id, 3001u);
}

// Every damage costs at most the record it hits: a message that does not
// read is left out alone, an acknowledgement that does not read or names a
// message not written before it acknowledges nothing.
TEST_F(DiskQueueTest, ADamagedRecordCostsAtMostItself) {
  auto file = [](std::initializer_list<std::string> records) {
    std::string s;
    for (const std::string& r : records) s += r;
    return s;
  };
  auto msg = [](std::uint64_t id, std::string_view p) {
    std::string r;
    append_message_record(r, id, 'L', p);
    return r;
  };
  auto ack = [](std::uint64_t id) {
    std::string r;
    append_ack_record(r, id);
    return r;
  };
  auto flip = [](std::string r, std::size_t at) {
    r[at] ^= 0x04;
    return r;
  };
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::uint64_t> waiting;
  } cases[] = {
      {"a digit of an acknowledgement", file({msg(1, "a"), msg(2, "b"), flip(ack(1), 11), msg(3, "c")}), {1, 2, 3}},
      {"an acknowledgement past what was written", file({msg(1, "a"), "A 999\n", msg(2, "b")}), {1, 2}},
      {"the id of a message", file({msg(1, "a"), flip(msg(2, "b"), 11), msg(3, "c")}), {1, 3}},
      {"an id made larger", file({msg(1, "a"), "E 900 L b\n", msg(3, "c"), msg(4, "d")}), {1, 900}},
      {"a payload byte", file({msg(1, "a"), flip(msg(2, "bbbb"), 16), msg(3, "c")}), {1, 3}},
      {"a line end lost", file({msg(1, "a"), msg(2, "b").substr(0, 10), msg(3, "c"), msg(4, "d")}), {1, 4}},
      {"garbage", file({msg(1, "a"), std::string("\x00\xff garbage\n", 11), msg(2, "b")}), {1, 2}},
  };
  for (const Case& c : cases) {
    testing::write_file(path_, c.text);
    DiskQueue q(path_);
    q.open();
    std::vector<std::uint64_t> ids;
    for (const QueuedMessage& m : q.waiting()) ids.push_back(m.id);
    EXPECT_EQ(ids, c.waiting) << c.what;
    ::unlink(path_.c_str());
  }
}

// A queue killed at any moment (appending, acknowledging, writing its file
// anew) leaves a file that holds, once, in order, every message it took
// and the broker had not acknowledged.
TEST_F(DiskQueueTest, KilledAtAnyMomentItLosesNothingAndRepeatsNothing) {
  for (int round = 0; round < 12; ++round) {
    ::unlink(path_.c_str());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      DiskQueue q(path_, 64 * 1024);  // small: written anew often
      q.open();
      for (std::uint64_t i = 1;; ++i) {
        q.push(TopicKind::Lines, "m" + std::to_string(i) + std::string(i % 97, 'z'));
        // Told once on the disk; an acknowledgement is told before the
        // queue hears of it (a message the broker took may be gone).
        auto tell = [&](char what, std::uint64_t id) {
          const std::string report = what + (" " + std::to_string(id)) + "\n";
          if (::write(fds[1], report.data(), report.size()) < 0) ::_exit(1);
        };
        tell('P', q.waiting().back().id);
        if (i % 7 == 0 && q.waiting().size() > 3) {
          const std::uint64_t up_to = q.waiting()[q.waiting().size() - 3].id;
          tell('A', up_to);
          q.acknowledge_up_to(up_to);
        }
        if (i % 31 == 0) q.maintain();
      }
    }
    ::close(fds[1]);
    // Kill it after a number of steps that varies with the round.
    std::string seen;
    const std::size_t stop_at = 2000 + static_cast<std::size_t>(round) * 3371;
    char buf[4096];
    std::size_t lines = 0;
    while (lines < stop_at) {
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      ASSERT_GT(n, 0);
      seen.append(buf, static_cast<std::size_t>(n));
      lines += static_cast<std::size_t>(std::count(buf, buf + n, '\n'));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // What it told up to its end, read or not yet.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) seen.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    std::set<std::uint64_t> must;
    std::istringstream in(seen.substr(0, seen.rfind('\n') + 1));
    for (std::string line; std::getline(in, line);) {
      const std::uint64_t id = std::stoull(line.substr(2));
      if (line[0] == 'P') {
        must.insert(id);
      } else {
        must.erase(must.begin(), must.upper_bound(id));
      }
    }
    DiskQueue q(path_, 64 * 1024);
    q.open();
    std::uint64_t last = 0;
    for (const QueuedMessage& m : q.waiting()) {
      ASSERT_GT(m.id, last) << "round " << round << ": in order, once";
      last = m.id;
      ASSERT_EQ(m.payload, "m" + std::to_string(m.id) + std::string(m.id % 97, 'z'));
      must.erase(m.id);
    }
    EXPECT_TRUE(must.empty()) << "round " << round << ": " << must.size() << " messages lost, first "
                              << (must.empty() ? 0 : *must.begin()) << ", last waiting " << last
                              << ", file " << size_of(path_) << ", new " << size_of(path_ + ".new");
    EXPECT_EQ(q.damaged(), 0) << "round " << round;
  }
}

// Pieces of any size read the same as the whole file.
TEST(QueueFileScanTest, PiecesOfAnySizeReadAsTheWhole) {
  std::string text;
  for (std::uint64_t id = 1; id <= 200; ++id) {
    append_message_record(text, id, id % 3 ? 'L' : 'R', std::string(id % 13, 'q'));
    if (id % 17 == 0) append_ack_record(text, id - 5);
  }
  text += "e 1234";  // torn
  QueueFileScan whole(1 << 20);
  whole.feed(text);
  for (std::size_t piece : {1, 2, 7, 64, 1000}) {
    QueueFileScan scan(1 << 20);
    for (std::size_t at = 0; at < text.size(); at += piece) scan.feed(std::string_view(text).substr(at, piece));
    ASSERT_EQ(scan.waiting().size(), whole.waiting().size()) << piece;
    EXPECT_EQ(scan.waiting().front().id, whole.waiting().front().id);
    EXPECT_EQ(scan.whole_bytes(), whole.whole_bytes());
    EXPECT_TRUE(scan.torn());
    EXPECT_EQ(scan.damaged(), 0);
  }
  EXPECT_EQ(whole.waiting().front().id, 200u / 17 * 17 - 5 + 1);
}

// A line over the bound is damage whatever the pieces it comes in: read
// whole, a long record of the earlier format (no check) or an acknowledgement
// padded with zeros was taken, and changed the last id, where pieces skipped it.
TEST(QueueFileScanTest, LineOverTheBoundIsDamageInOnePieceAsInSeveral) {
  std::string text;
  append_message_record(text, 1, 'L', "kept");
  text += "E 9 L " + std::string(200, 'x') + "\n";
  text += "A " + std::string(200, '0') + "1\n";
  append_message_record(text, 2, 'R', "kept too");
  for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(64), text.size()}) {
    QueueFileScan scan(64);
    for (std::size_t at = 0; at < text.size(); at += piece) scan.feed(std::string_view(text).substr(at, piece));
    EXPECT_EQ(scan.damaged(), 2) << piece;
    EXPECT_EQ(scan.last_id(), 2u) << piece;
    EXPECT_EQ(scan.acknowledged(), 0u) << piece;
    ASSERT_EQ(scan.waiting().size(), 2u) << piece;
    EXPECT_EQ(scan.whole_bytes(), text.size()) << piece;
  }
  // No bound at all (SIZE_MAX, which once wrapped round to a bound of 63
  // bytes): the long lines are taken, only message 2, after 9, is refused.
  for (const std::size_t piece : {std::size_t(1), std::size_t(7), text.size()}) {
    QueueFileScan scan(SIZE_MAX);
    for (std::size_t at = 0; at < text.size(); at += piece) scan.feed(std::string_view(text).substr(at, piece));
    EXPECT_EQ(scan.damaged(), 1) << piece;
    EXPECT_EQ(scan.last_id(), 9u) << piece;
    EXPECT_EQ(scan.acknowledged(), 1u) << piece;
  }
}

}  // namespace
}  // namespace vorn::network
