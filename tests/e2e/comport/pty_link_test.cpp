// The serial component on a real pseudo-terminal pair: the station opens the
// slave side as COM1 (mapped in a settings file), the test is the far side on
// the master.
#include "platform/comport/comm_port_driver.h"
#include "tests/support/qt_test_loop.h"
#include "tests/support/random_bytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "tests/e2e/pty/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Spent only by a wait whose event never comes, since a passing run goes on as soon as its
// condition holds.
constexpr int kHangMs = 300000;  // a bound on a wait for an event that only a hang reaches

using comport::TCommPortDriver;
using Clock = std::chrono::steady_clock;

using vorn::testing::random_bytes;

// Fractional and signed: 1500 microseconds from a to b give 1.5, and b before a gives a negative
// number.
double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

using pty_test::Pty;

// Points the driver at a settings file in a temporary directory and records what its callbacks
// report. A test calls map_com1, then Connect, then runs the event loop so that the callbacks can
// fill the fields it checks.
class PtyLinkTest : public ::testing::Test {
 protected:
  PtyLinkTest() {
    settings_file_ = dir_.filePath(QStringLiteral("vorn-station.ini")).toStdString();
    // Set for the whole process, so the destructor takes it away again; otherwise a later test
    // would inherit a path into a deleted directory.
    qputenv("VORN_STATION_SETTINGS", QByteArray::fromStdString(settings_file_));
    driver_.OnReceiveData = [this](TCommPortDriver*, const char* data, int size) {
      received_.append(data, std::size_t(size));
      sizes_.push_back(size);
      // Latches: one delivery outside the driver's own thread is enough, and no later one clears
      // it. A test that installs its own OnReceiveData gives up this check.
      if (QThread::currentThread() != driver_.thread()) wrong_thread_ = true;
    };
    driver_.OnPortLost = [this](const std::string& reason) {
      ++lost_count_;
      lost_reason_ = reason;
      lost_at_ = Clock::now();
      // A copy taken at this instant, so bytes delivered after the loss cannot pass for bytes
      // delivered before it.
      received_at_loss_ = received_;
    };
  }
  ~PtyLinkTest() override {
    // The port closes while the recording fields still exist: those declared after driver_ are
    // destroyed before it, and its callbacks write to them.
    driver_.Disconnect();
    qunsetenv("VORN_STATION_SETTINGS");
  }

  // Replaces the whole file, so the last mapping is the only one. It comes before Connect; the
  // file is flushed and closed when f goes out of scope on return.
  void map_com1(const std::string& device) {
    QFile f(QString::fromStdString(settings_file_));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const std::string text = "[ports]\nCOM1=" + device + "\n";
    f.write(text.data(), qint64(text.size()));
  }
  std::string path_in_dir(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

  // Declared first, hence built before driver_ and destroyed after it.
  comport_test::AppGuard app_;
  QTemporaryDir dir_;
  std::string settings_file_;
  TCommPortDriver driver_;
  std::string received_;
  std::vector<int> sizes_;
  bool wrong_thread_ = false;
  int lost_count_ = 0;
  std::string lost_reason_;
  std::string received_at_loss_;
  Clock::time_point lost_at_;
};

TEST_F(PtyLinkTest, BytesWrittenInRandomSplitsArriveWholeAndInOrder) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  map_com1(pty.slave_path());
  ASSERT_TRUE(driver_.Connect()) << driver_.LastError();

  const std::string bytes = random_bytes(300000, 5);
  // Writes from its own thread because the test thread has to run the event loop that empties the
  // port; a pseudo-terminal buffers far less than 300,000 bytes. The fixed seed repeats the same
  // splits on every run.
  std::thread writer([&] {
    std::mt19937 gen(11);
    std::size_t at = 0;
    while (at < bytes.size()) {
      // Pieces of 1 to 3000 bytes, clipped to what is left: a draw of 2500 with 100 bytes to go
      // writes 100.
      const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + gen() % 3000);
      if (!pty.write_all(std::string_view(bytes).substr(at, n))) return;
      at += n;
      if (gen() % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(gen() % 3000));
    }
  });
  const bool all = comport_test::run_until([&] { return received_.size() >= bytes.size(); }, 20000);
  // Joined before the assertion, which returns from the test on failure: destroying a thread still
  // joinable would end the whole program.
  writer.join();
  ASSERT_TRUE(all) << received_.size() << " of " << bytes.size();
  // Compared inside EXPECT_TRUE so that a mismatch does not print 300,000 random bytes.
  EXPECT_TRUE(received_ == bytes);
  EXPECT_FALSE(wrong_thread_);
  EXPECT_LE(*std::max_element(sizes_.begin(), sizes_.end()), driver_.ComPortInBufSize);
  std::printf("random splits: %zu bytes in %zu events, %.0f bytes per event on average\n", bytes.size(),
              sizes_.size(), double(bytes.size()) / double(sizes_.size()));
}

TEST_F(PtyLinkTest, SentBytesArriveAtTheFarSide) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  map_com1(pty.slave_path());
  ASSERT_TRUE(driver_.Connect()) << driver_.LastError();
  EXPECT_EQ(driver_.SendString("!S1100!"), 7);
  EXPECT_EQ(driver_.SendString("\r"), 1);
  // Random bytes rather than text: any translation on the line, such as LF into CR LF, would
  // change them or their count.
  const std::string all_bytes = random_bytes(256, 3);
  EXPECT_EQ(driver_.SendData(all_bytes.data(), int(all_bytes.size())), 256);
  EXPECT_TRUE(pty.read_some(8 + 256, 1000) == "!S1100!\r" + all_bytes);
}

TEST_F(PtyLinkTest, APseudoTerminalOpensWithEverySettingTheStationCanAskFor) {
  // A pseudo-terminal has no modem lines and ignores speeds: none of this may stop it opening.
  struct Case {
    int speed, data_bits, stop_bits;
    comport::TParity parity;
    comport::THwHandshaking hw;
    comport::TSwHandshaking sw;
    bool dtr;
  };
  using P = comport::TParity;
  using H = comport::THwHandshaking;
  using S = comport::TSwHandshaking;
  const std::vector<Case> cases{
      {9600, 8, 1, P::None, H::RtsCts, S::None, false},   // the window's settings
      {9600, 8, 1, P::None, H::RtsCts, S::None, true},
      {110, 5, 2, P::Odd, H::None, S::XonXoff, false},
      {14400, 7, 1, P::Even, H::None, S::None, true},
      {56000, 6, 2, P::Mark, H::RtsCts, S::XonXoff, false},
      {115200, 8, 1, P::Space, H::None, S::None, false},
  };
  Pty pty;
  ASSERT_TRUE(pty.ok());
  map_com1(pty.slave_path());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " bits/s, " + std::to_string(c.data_bits) + " data bits");
    // Assigned while the port is closed; the Disconnect ending each round makes the next Connect
    // open it afresh with the new values.
    driver_.ComPortSpeed = c.speed;
    driver_.ComPortDataBits = c.data_bits;
    driver_.ComPortStopBits = c.stop_bits;
    driver_.ComPortParity = c.parity;
    driver_.ComPortHwHandshaking = c.hw;
    driver_.ComPortSwHandshaking = c.sw;
    driver_.EnableDTROnOpen = c.dtr;
    EXPECT_TRUE(driver_.Connect()) << driver_.LastError();
    // Success alone is not enough: a setting the terminal cannot honour must leave no error text
    // either.
    EXPECT_EQ(driver_.LastError(), "");
    driver_.Disconnect();
  }
}

TEST_F(PtyLinkTest, AMissingDeviceFailsToOpenNamingIt) {
  const std::string absent = path_in_dir("no-such-tty");
  map_com1(absent);
  EXPECT_FALSE(driver_.Connect());
  EXPECT_FALSE(driver_.Connected());
  EXPECT_EQ(driver_.LastError(), "COM1 (" + absent + "): cannot open the port: no such device");
}

TEST_F(PtyLinkTest, ClosingTheFarSideIsReportedAtOnce) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  map_com1(pty.slave_path());
  driver_.ComPortPollingDelay = 10000;  // no poll comes in the test's time: the loss must not wait for one
  ASSERT_TRUE(driver_.Connect()) << driver_.LastError();
  ASSERT_TRUE(pty.write_all("last words"));
  comport_test::run_for(50);  // let the bytes reach the port before the far side goes
  // Shows that no poll has run, so the bytes still wait in the port and only the handling of the
  // loss can deliver them.
  EXPECT_TRUE(received_.empty());

  const auto closed_at = Clock::now();
  pty.close_master();
  ASSERT_TRUE(comport_test::run_until([&] { return lost_count_ > 0; }, kHangMs));
  const double latency = ms_between(closed_at, lost_at_);
  // Far below the 10,000 ms polling delay, so a loss noticed by a poll would fail here.
  EXPECT_LT(latency, 500.0);
  EXPECT_EQ(received_at_loss_, "last words");  // delivered before the loss was raised
  EXPECT_FALSE(driver_.Connected());
  EXPECT_EQ(lost_reason_.rfind("COM1 (" + pty.slave_path() + "): ", 0), 0u) << lost_reason_;
  EXPECT_EQ(driver_.SendString("x"), 0);
  // Time for a second report to show up, if the failed send or the closed port raised one.
  comport_test::run_for(50);
  EXPECT_EQ(lost_count_, 1);
  std::printf("far side closed: OnPortLost after %.2f ms (%s)\n", latency, lost_reason_.c_str());
}

TEST_F(PtyLinkTest, ConnectSucceedsAgainOnceTheDeviceIsBack) {
  // COM1 is a stable link to the slave of the pseudo-terminal of the moment,
  // as a udev rule gives a USB adapter a stable name.
  const std::string link = path_in_dir("ttyVORN");
  map_com1(link);
  auto point_link_to = [&](const std::string& target) { return pty_test::point_link_to(link, target); };

  auto first = std::make_unique<Pty>();
  ASSERT_TRUE(first->ok());
  ASSERT_TRUE(point_link_to(first->slave_path()));
  ASSERT_TRUE(driver_.Connect()) << driver_.LastError();
  first->close_master();
  ASSERT_TRUE(comport_test::run_until([&] { return lost_count_ > 0; }, kHangMs));
  // The device's name goes with it (as udev removes it); the freed pty number
  // may meanwhile be given to a pty of another test running at the same time.
  ::unlink(link.c_str());

  // No Disconnect comes after the loss: the driver itself must be ready for another Connect,
  // whether that one fails or succeeds.
  EXPECT_FALSE(driver_.Connect());  // the link now points at nothing
  EXPECT_NE(driver_.LastError().find(link), std::string::npos) << driver_.LastError();

  Pty second;
  ASSERT_TRUE(second.ok());
  ASSERT_TRUE(point_link_to(second.slave_path()));
  ASSERT_TRUE(driver_.Connect()) << driver_.LastError();
  ASSERT_TRUE(second.write_all("back\r"));
  // Equality works because nothing was sent through the first terminal, so received_ was still
  // empty.
  EXPECT_TRUE(comport_test::run_until([&] { return received_ == "back\r"; }, kHangMs)) << received_;
  EXPECT_EQ(driver_.SendString("!C21!"), 5);
  EXPECT_EQ(second.read_some(5, 5000), "!C21!");
}

TEST_F(PtyLinkTest, ASendTheFarSideDoesNotTakeGivesUpAfterTheTimeout) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  map_com1(pty.slave_path());
  driver_.OutputTimeout = 300;
  ASSERT_TRUE(driver_.Connect()) << driver_.LastError();
  // Nobody reads the master: the system's buffers fill, then nothing moves.
  const std::string bytes = random_bytes(4 << 20, 9);
  const auto start = Clock::now();
  const int sent = driver_.SendData(bytes.data(), int(bytes.size()));
  const double took = ms_between(start, Clock::now());
  ASSERT_GT(sent, 0);
  ASSERT_LT(sent, int(bytes.size()));
  // The whole call must last at least OutputTimeout, as the stall begins only once the buffers are
  // full; the upper bound catches a wait that keeps starting over.
  EXPECT_GE(took, 300.0);
  EXPECT_LT(took, 3000.0);
  // The count is honest: exactly those bytes reach the far side, nothing after them.
  const std::string arrived = pty.read_some(bytes.size(), 200);
  EXPECT_EQ(arrived.size(), std::size_t(sent));
  EXPECT_TRUE(arrived == bytes.substr(0, std::size_t(sent)));
  // A timed-out send is not a lost port.
  EXPECT_TRUE(driver_.Connected());
  std::printf("stalled send: %d bytes taken, gave up after %.0f ms\n", sent, took);
}

TEST_F(PtyLinkTest, ALinkAt115200BitsPerSecondIsDeliveredWithinAPoll) {
  // 11,520 bytes a second (115,200 bits/s with start and stop bits), written
  // every 10 ms; each block's latency is from its write to its delivery.
  Pty pty;
  ASSERT_TRUE(pty.ok());
  map_com1(pty.slave_path());
  ASSERT_TRUE(driver_.Connect()) << driver_.LastError();

  constexpr int kBlocks = 200;
  // 115 bytes every 10 ms make 11,500 bytes a second, just under the line's rate; 200 blocks take
  // about two seconds.
  constexpr std::size_t kBlock = 115;
  const std::string bytes = random_bytes(kBlocks * kBlock, 13);
  // Guards written_at, which the writer thread extends while the handler reads it.
  std::mutex m;
  std::vector<Clock::time_point> written_at;
  std::vector<double> latencies;
  driver_.OnReceiveData = [&](TCommPortDriver*, const char* data, int size) {
    // Taken before the lock, so waiting for the writer does not count as latency.
    const auto now = Clock::now();
    received_.append(data, std::size_t(size));
    sizes_.push_back(size);
    std::lock_guard<std::mutex> lock(m);
    // A block is dated once its last byte is in: with 300 bytes received, two blocks (230 bytes)
    // have a latency and the third waits for byte 345.
    while (latencies.size() < written_at.size() && (latencies.size() + 1) * kBlock <= received_.size())
      latencies.push_back(ms_between(written_at[latencies.size()], now));
  };
  std::thread writer([&] {
    auto next = Clock::now();
    for (int i = 0; i < kBlocks; ++i) {
      // Sleeps until fixed instants, so a late round shortens the next sleep instead of shifting
      // the whole schedule.
      std::this_thread::sleep_until(next);
      {
        std::lock_guard<std::mutex> lock(m);
        // Recorded before the write, so the handler finds the time already there when the block
        // arrives. The lock is released before write_all, which may block.
        written_at.push_back(Clock::now());
      }
      if (!pty.write_all(std::string_view(bytes).substr(std::size_t(i) * kBlock, kBlock))) return;
      next += std::chrono::milliseconds(10);
    }
  });
  const bool all = comport_test::run_until([&] { return received_.size() >= bytes.size(); }, 10000);
  writer.join();
  ASSERT_TRUE(all);
  EXPECT_TRUE(received_ == bytes);
  ASSERT_EQ(latencies.size(), std::size_t(kBlocks));
  const double worst = *std::max_element(latencies.begin(), latencies.end());
  double mean = 0;
  for (double l : latencies) mean += l / kBlocks;
  // One polling delay plus 250 ms of slack for a busy machine.
  EXPECT_LT(worst, driver_.ComPortPollingDelay + 250.0);
  std::printf("115200 bit/s: %zu events, %.0f bytes per event (max %d), latency mean %.1f ms, worst %.1f ms\n",
              sizes_.size(), double(bytes.size()) / double(sizes_.size()),
              *std::max_element(sizes_.begin(), sizes_.end()), mean, worst);
}

TEST_F(PtyLinkTest, ABurstIsDeliveredInFullBlocksWithoutFallingBehind) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  map_com1(pty.slave_path());
  ASSERT_TRUE(driver_.Connect()) << driver_.LastError();
  const std::string bytes = random_bytes(2 << 20, 17);
  const auto start = Clock::now();
  std::thread writer([&] { pty.write_all(bytes); });
  const bool all = comport_test::run_until([&] { return received_.size() >= bytes.size(); }, 20000);
  // Taken before the join, so it covers the delivery and not the end of the thread.
  const double took = ms_between(start, Clock::now());
  writer.join();
  ASSERT_TRUE(all);
  EXPECT_TRUE(received_ == bytes);
  // Only printed: how many events reach the full buffer size depends on timing, while the size
  // limit below must hold for each one.
  const auto full = std::count(sizes_.begin(), sizes_.end(), driver_.ComPortInBufSize);
  EXPECT_LE(*std::max_element(sizes_.begin(), sizes_.end()), driver_.ComPortInBufSize);
  std::printf("burst: %zu bytes in %.0f ms (%.1f MB/s), %zu events, %ld of them full\n", bytes.size(), took,
              double(bytes.size()) / 1e6 / (took / 1000.0), sizes_.size(), long(full));
}

}  // namespace
