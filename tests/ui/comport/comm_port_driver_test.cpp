/*
 * Runs TCommPortDriver against an in-memory line and checks how waiting bytes are cut into events,
 * how many bytes a send reports, which settings reach the port, and when a lost device is
 * announced. The test and the driver share one MemoryLine: the test plays the far side by feeding
 * bytes, limiting write room or making the device vanish, while the driver reaches the line
 * through the port its factory makes. Received data moves when Poll runs, by hand or from the
 * timer, and lands in the fixture's lists. A loss is raised from the event loop, so the tests that
 * expect one must pump events before counting it.
 */
#include "platform/comport/comm_port_driver.h"
#include "tests/support/memory_byte_port.h"
#include "tests/support/qt_test_loop.h"
#include "tests/support/random_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kHangMs = 300000;  // a bound on a wait for an event that only a hang reaches

using comport::MemoryLine;
using comport::PortSettings;
using comport::TCommPortDriver;
using comport::TParity;
using comport::THwHandshaking;
using comport::TSwHandshaking;

constexpr int kNoTimerPoll = 1000000;  // the tests poll by hand unless they say otherwise

using vorn::testing::random_bytes;

// Members are built in declaration order and destroyed in reverse: line_ must stay ahead of
// driver_, whose initializer uses it, and app_ comes first so that it outlives the driver.
class DriverTest : public ::testing::Test {
 protected:
  // The variable names a file that does not exist yet, so the built-in port mapping holds until a
  // test calls write_settings.
  DriverTest() {
    settings_file_ = dir_.filePath(QStringLiteral("vorn-station.ini")).toStdString();
    qputenv("VORN_STATION_SETTINGS", QByteArray::fromStdString(settings_file_));
    driver_.ComPortPollingDelay = kNoTimerPoll;
    // A test that installs its own OnReceiveData replaces this handler: it must then fill events_
    // itself, and log_ gets no data entries. The size check rules out an event for an empty read.
    driver_.OnReceiveData = [this](TCommPortDriver* sender, const char* data, int size) {
      EXPECT_EQ(sender, &driver_);
      EXPECT_GE(size, 1);
      events_.emplace_back(data, std::size_t(size));
      log_.push_back("data:" + std::string(data, std::size_t(size)));
    };
    // Writes to the same log_ as the data handler, so that a test can compare the order of the
    // last bytes and the loss, which separate counters could not show.
    driver_.OnPortLost = [this](const std::string& reason) {
      ++lost_count_;
      lost_reason_ = reason;
      log_.push_back("lost");
    };
  }
  // The environment belongs to the whole process; left set, it would point later tests at a folder
  // that is removed with this fixture.
  ~DriverTest() override { qunsetenv("VORN_STATION_SETTINGS"); }

  // Replaces the whole file; the QFile closes on return, so the text is on disk before the driver
  // looks. A failed ASSERT leaves only this helper, and the calling test goes on.
  void write_settings(const std::string& text) {
    QFile f(QString::fromStdString(settings_file_));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
  }
  // Joins the events, so that content can be checked apart from where the driver cut it.
  std::string received() const {
    std::string all;
    for (const auto& e : events_) all += e;
    return all;
  }
  std::vector<std::size_t> event_sizes() const {
    std::vector<std::size_t> sizes;
    for (const auto& e : events_) sizes.push_back(e.size());
    return sizes;
  }

  comport_test::AppGuard app_;
  QTemporaryDir dir_;
  std::string settings_file_;
  std::shared_ptr<MemoryLine> line_ = std::make_shared<MemoryLine>();
  TCommPortDriver driver_{comport::memory_port_factory(line_)};
  std::vector<std::string> events_;
  std::vector<std::string> log_;
  int lost_count_ = 0;
  std::string lost_reason_;
};

// ---- receiving ----

TEST_F(DriverTest, OnePollDeliversAllThatWaitsInEventsOfAtMostInBufSize) {
  struct Case {
    std::size_t fed;
    int in_buf;
    std::vector<std::size_t> sizes;
  };
  // 5000 bytes through a buffer of 2048 give two full events and a rest of 5000 - 4096 = 904. An
  // exact fit of 2048 must not be followed by an empty event, and no bytes means no event.
  const std::vector<Case> cases{
      {5000, 2048, {2048, 2048, 904}},
      {2048, 2048, {2048}},
      {2049, 2048, {2048, 1}},
      {1, 2048, {1}},
      {10, 3, {3, 3, 3, 1}},
      {0, 2048, {}},
  };
  ASSERT_TRUE(driver_.Connect());
  unsigned seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE("fed " + std::to_string(c.fed) + ", in buf " + std::to_string(c.in_buf));
    events_.clear();
    // Changed while the port is open: the new size must apply to the next poll without
    // reconnecting.
    driver_.ComPortInBufSize = c.in_buf;
    const std::string bytes = random_bytes(c.fed, seed++);
    line_->feed(bytes);
    driver_.Poll();
    EXPECT_EQ(event_sizes(), c.sizes);
    EXPECT_EQ(received(), bytes);
    EXPECT_EQ(line_->bytes_unread(), 0u);
  }
}

TEST_F(DriverTest, BytesKeepTheirOrderAcrossPolls) {
  driver_.ComPortInBufSize = 7;
  ASSERT_TRUE(driver_.Connect());
  const std::string bytes = random_bytes(1000, 42);
  // A fixed seed repeats the same mix of feeds and polls on every run.
  std::mt19937 gen(7);
  std::string fed;
  while (fed.size() < bytes.size()) {
    // Between 0 and 49 bytes, capped by what is left; a draw of 0 feeds nothing and the loop goes
    // round again.
    const std::size_t n = std::min<std::size_t>(bytes.size() - fed.size(), gen() % 50);
    line_->feed(bytes.substr(fed.size(), n));
    fed += bytes.substr(fed.size(), n);
    // Skipping about one poll in three lets several feeds pile up, so events also span the seams
    // between feeds.
    if (gen() % 3 != 0) driver_.Poll();
  }
  // The last feed may have skipped its poll, so one more collects the rest.
  driver_.Poll();
  EXPECT_EQ(received(), bytes);
  for (std::size_t size : event_sizes()) EXPECT_LE(size, 7u);
}

TEST_F(DriverTest, BytesArrivingDuringAPollWaitForTheNext) {
  // A far side that answers every event with more bytes must not keep one poll going forever.
  driver_.ComPortInBufSize = 4;
  ASSERT_TRUE(driver_.Connect());
  int fed = 0;
  driver_.OnReceiveData = [&](TCommPortDriver*, const char* data, int size) {
    events_.emplace_back(data, std::size_t(size));
    // Each event feeds four more of the next letter. The limit of 100 makes a poll that chases new
    // bytes end in a failed check instead of a hang.
    if (fed < 100) line_->feed(std::string(4, char('a' + fed++ % 26)));
  };
  line_->feed("0123456789");  // three events wait: 4, 4, 2
  driver_.Poll();
  EXPECT_EQ(event_sizes(), (std::vector<std::size_t>{4, 4, 2}));
  EXPECT_EQ(received(), "0123456789");
  // Three events fed 3 * 4 = 12 bytes, which the first poll must leave. The second poll delivers
  // those and leaves the ones fed during it.
  EXPECT_EQ(line_->bytes_unread(), 12u);
  driver_.Poll();
  EXPECT_EQ(received(), "0123456789aaaabbbbcccc");
}

TEST_F(DriverTest, TheTimerPollsOnTheDriversThreadAtThePollingDelay) {
  // Set before Connect, so that the first tick already comes after 5 and not after the fixture's
  // very long delay.
  driver_.ComPortPollingDelay = 5;
  ASSERT_TRUE(driver_.Connect());
  QThread* event_thread = nullptr;
  driver_.OnReceiveData = [&](TCommPortDriver*, const char* data, int size) {
    event_thread = QThread::currentThread();
    events_.emplace_back(data, std::size_t(size));
  };
  line_->feed("hello\r");
  ASSERT_TRUE(comport_test::run_until([&] { return !events_.empty(); }, kHangMs));
  EXPECT_EQ(received(), "hello\r");
  EXPECT_EQ(event_thread, driver_.thread());

  // A longer delay applies from the next tick on: bytes then wait for it.
  driver_.ComPortPollingDelay = kNoTimerPoll;
  // Lets the tick already due at the old delay pass. Without this wait it could pick up "later"
  // and break the check below.
  comport_test::run_for(50);
  line_->feed("later");
  comport_test::run_for(100);
  EXPECT_EQ(received(), "hello\r");
  driver_.Poll();
  EXPECT_EQ(received(), "hello\rlater");
}

// With events of two bytes, "ab" is delivered and its handler closes the port, so "cd" and "ef"
// must not follow. A close that was asked for is not a loss, hence the count of 0.
TEST_F(DriverTest, DisconnectInsideAnEventStopsTheDelivery) {
  driver_.ComPortInBufSize = 2;
  ASSERT_TRUE(driver_.Connect());
  driver_.OnReceiveData = [&](TCommPortDriver* sender, const char* data, int size) {
    events_.emplace_back(data, std::size_t(size));
    sender->Disconnect();
  };
  line_->feed("abcdef");
  driver_.Poll();
  EXPECT_EQ(received(), "ab");
  EXPECT_FALSE(driver_.Connected());
  EXPECT_EQ(lost_count_, 0);
}

TEST_F(DriverTest, AnExceptionEndsItsEventOnlyAndIsReported) {
  driver_.ComPortInBufSize = 3;
  ASSERT_TRUE(driver_.Connect());
  std::vector<std::string> errors;
  driver_.OnHandlerError = [&](const std::string& message) { errors.push_back(message); };
  driver_.OnReceiveData = [&](TCommPortDriver*, const char* data, int size) {
    events_.emplace_back(data, std::size_t(size));
    // Only the first event throws, after it is recorded. "def" and "gh" must still arrive, and the
    // port stays open.
    if (events_.size() == 1) throw std::runtime_error("journal cannot be written");
  };
  line_->feed("abcdefgh");
  driver_.Poll();
  EXPECT_EQ(errors, std::vector<std::string>{"journal cannot be written"});
  EXPECT_EQ(event_sizes(), (std::vector<std::size_t>{3, 3, 2}));
  EXPECT_TRUE(driver_.Connected());
}

// ---- sending ----

TEST_F(DriverTest, SendReturnsTheCountTheDeviceTook) {
  struct Case {
    std::size_t room;
    int size;
    int timeout_ms;
    int expected;
  };
  const std::vector<Case> cases{
      {SIZE_MAX, 5000, 4000, 5000},  // a device that takes all
      {10, 100, 30, 10},             // a device that stalls after 10 bytes
      {0, 5, 20, 0},                 // a device that takes nothing
      {SIZE_MAX, 0, 4000, 0},        // nothing to send
  };
  ASSERT_TRUE(driver_.Connect());
  // Small enough to divide both short timeouts exactly, so the stalled time can be compared for
  // equality: 30 steps for the timeout of 30, 20 for that of 20.
  line_->stall_step = std::chrono::milliseconds(1);
  for (const auto& c : cases) {
    SCOPED_TRACE("room " + std::to_string(c.room) + ", size " + std::to_string(c.size));
    // The line is shared by all cases: the written bytes, the room and the stalled time are reset
    // so that each case measures only its own send.
    line_->take_written();
    line_->set_write_room(c.room);
    line_->stalled = {};
    driver_.OutputTimeout = c.timeout_ms;
    const std::string bytes = random_bytes(std::size_t(c.size), unsigned(c.size));
    EXPECT_EQ(driver_.SendData(bytes.data(), c.size), c.expected);
    EXPECT_EQ(line_->written(), bytes.substr(0, std::size_t(c.expected)));
    // Gave up once the device had taken nothing for the timeout, not before
    // nor later; a send that completes never waits.
    EXPECT_EQ(line_->stalled.count(), c.expected < c.size ? c.timeout_ms : 0);
  }
}

TEST_F(DriverTest, TheTimeoutCountsFromTheLastProgress) {
  // A slow device that takes one byte every few milliseconds: each byte starts
  // the timeout again, so the send completes though it lasts longer than it.
  ASSERT_TRUE(driver_.Connect());
  driver_.OutputTimeout = 20;
  // No room at the start makes the first byte stall too, so all 60 bytes wait one step each: 60 *
  // 2 = 120 ms, six times the timeout of 20.
  line_->set_write_room(0);
  line_->stall_step = std::chrono::milliseconds(2);  // a byte every 2 ms of the line's clock
  line_->on_write_stall = [](MemoryLine& line) { line.set_write_room(1); };
  const std::string text(60, 'x');
  EXPECT_EQ(driver_.SendString(text), 60);
  EXPECT_EQ(line_->stalled.count(), 120) << "longer than the timeout in all";
  EXPECT_EQ(line_->written(), text);
}

TEST_F(DriverTest, NothingIsSentWhileThePortIsClosed) {
  EXPECT_EQ(driver_.SendString("!C10!"), 0);  // never opened
  ASSERT_TRUE(driver_.Connect());
  EXPECT_EQ(driver_.SendString("!C10!"), 5);
  EXPECT_EQ(driver_.SendString("\r"), 1);
  driver_.Disconnect();
  EXPECT_EQ(driver_.SendString("!C11!"), 0);
  // The closed port must be noticed before the data is touched: the pointer is null though the
  // size says 3.
  EXPECT_EQ(driver_.SendData(nullptr, 3), 0);
  EXPECT_EQ(line_->written(), "!C10!\r");
}

// ---- opening ----

TEST_F(DriverTest, DefaultSettingsReachThePort) {
  ASSERT_TRUE(driver_.Connect());
  PortSettings expected;
  expected.device = "/dev/ttyS0";
  expected.speed = 9600;
  expected.data_bits = 8;
  expected.parity = TParity::None;
  expected.stop_bits = 1;
  expected.hw_handshaking = THwHandshaking::RtsCts;
  expected.sw_handshaking = TSwHandshaking::None;
  expected.dtr_on_open = false;
  expected.out_buf_size = 2048;
  EXPECT_EQ(line_->last_settings(), expected);
  EXPECT_EQ(driver_.ComPortInBufSize, 2048);
  // Read from fresh drivers, because the fixture has already replaced the polling delay of
  // driver_.
  EXPECT_EQ(TCommPortDriver().ComPortPollingDelay, 50);
  EXPECT_EQ(TCommPortDriver().OutputTimeout, 4000);
}

TEST_F(DriverTest, ASecondConnectKeepsTheOpenPortAndItsSettings) {
  driver_.ComPort = 2;
  driver_.ComPortSpeed = 19200;
  driver_.ComPortParity = TParity::Even;
  driver_.ComPortDataBits = 7;
  driver_.ComPortStopBits = 2;
  driver_.EnableDTROnOpen = true;
  ASSERT_TRUE(driver_.Connect());
  EXPECT_EQ(line_->last_settings().device, "/dev/ttyS1");
  EXPECT_EQ(line_->last_settings().speed, 19200);
  EXPECT_EQ(line_->last_settings().parity, TParity::Even);
  EXPECT_EQ(line_->last_settings().data_bits, 7);
  EXPECT_EQ(line_->last_settings().stop_bits, 2);
  EXPECT_TRUE(line_->last_settings().dtr_on_open);

  // Line settings are taken when the port opens. Connect on an open port succeeds without opening
  // again, so the new speed waits for a Disconnect and a Connect; the buffer size and polling
  // delay, by contrast, apply while open.
  driver_.ComPortSpeed = 115200;
  EXPECT_TRUE(driver_.Connect());
  EXPECT_EQ(line_->open_count(), 1);
  EXPECT_EQ(line_->last_settings().speed, 19200);

  driver_.Disconnect();
  EXPECT_FALSE(driver_.Connected());
  ASSERT_TRUE(driver_.Connect());
  EXPECT_EQ(line_->open_count(), 2);
  EXPECT_EQ(line_->last_settings().speed, 115200);
}

TEST_F(DriverTest, ADeviceThatCannotBeOpenedLeavesThePortClosed) {
  line_->refuse_open("permission denied");
  EXPECT_FALSE(driver_.Connect());
  EXPECT_FALSE(driver_.Connected());
  EXPECT_EQ(driver_.LastError(), "COM1 (/dev/ttyS0): cannot open the port: permission denied");
  // A poll on a port that failed to open must raise no event, even with a byte waiting on the
  // line.
  line_->feed("x");
  driver_.Poll();
  EXPECT_TRUE(events_.empty());

  line_->refuse_open("");
  EXPECT_TRUE(driver_.Connect());
  EXPECT_EQ(driver_.LastError(), "");
}

TEST_F(DriverTest, ValuesTheComponentDoesNotOfferAreRefusedBeforeOpening) {
  struct Case {
    const char* what;
    std::function<void(TCommPortDriver&)> set;
    const char* error_start;
  };
  const std::vector<Case> cases{
      {"speed", [](auto& d) { d.ComPortSpeed = 12345; }, "the speed 12345 bits per second is not offered"},
      {"speed 0", [](auto& d) { d.ComPortSpeed = 0; }, "the speed 0 bits per second is not offered"},
      {"9 data bits", [](auto& d) { d.ComPortDataBits = 9; }, "9 data bits are not offered"},
      {"4 data bits", [](auto& d) { d.ComPortDataBits = 4; }, "4 data bits are not offered"},
      {"3 stop bits", [](auto& d) { d.ComPortStopBits = 3; }, "3 stop bits are not offered"},
      {"0 stop bits", [](auto& d) { d.ComPortStopBits = 0; }, "0 stop bits are not offered"},
      {"COM5", [](auto& d) { d.ComPort = 5; }, "COM5 is not offered: the ports are COM1, COM2, COM3, COM4"},
      {"COM0", [](auto& d) { d.ComPort = 0; }, "COM0 is not offered"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new driver for each case, so that one refused value does not linger and mask the next.
    TCommPortDriver d(comport::memory_port_factory(line_));
    c.set(d);
    // rfind from position 0 can match only at the very start, so this tests a prefix; the full
    // message may go on after it.
    EXPECT_EQ(d.SettingsProblem().rfind(c.error_start, 0), 0u) << d.SettingsProblem();
    EXPECT_FALSE(d.Connect());
    EXPECT_EQ(d.LastError(), d.SettingsProblem());
  }
  // No case got as far as the device: the check of the settings comes before the port is opened.
  EXPECT_EQ(line_->open_count(), 0);
}

TEST_F(DriverTest, AMappedPortIsOfferedAndOpensItsDevice) {
  // Written after driver_ was built, so the mapping must be looked up when it is needed and not
  // kept from construction. COM7 joins the four built-in ports.
  write_settings("[ports]\nCOM7=/dev/ttyUSB3\n");
  EXPECT_EQ(TCommPortDriver::OfferedComPorts(), (std::vector<int>{1, 2, 3, 4, 7}));
  driver_.ComPort = 7;
  EXPECT_EQ(driver_.SettingsProblem(), "");
  ASSERT_TRUE(driver_.Connect());
  EXPECT_EQ(line_->last_settings().device, "/dev/ttyUSB3");
  EXPECT_EQ(driver_.PortLabel(), "COM7 (/dev/ttyUSB3)");
}

TEST(OfferedValues, AreTheComponentsOwn) {
  comport_test::ensure_app();
  // This test has no fixture, so it sets the variable itself: a path that does not exist keeps
  // ports mapped in a real settings file out of the offered list.
  qputenv("VORN_STATION_SETTINGS", "/nonexistent/vorn-station.ini");
  for (int speed : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200})
    EXPECT_TRUE(TCommPortDriver::IsOfferedSpeed(speed)) << speed;
  for (int speed : {0, 150, 28800, 230400, -9600}) EXPECT_FALSE(TCommPortDriver::IsOfferedSpeed(speed)) << speed;
  for (int bits = 0; bits <= 10; ++bits) EXPECT_EQ(TCommPortDriver::IsOfferedDataBits(bits), bits >= 5 && bits <= 8);
  for (int bits = 0; bits <= 3; ++bits) EXPECT_EQ(TCommPortDriver::IsOfferedStopBits(bits), bits == 1 || bits == 2);
  EXPECT_EQ(TCommPortDriver::OfferedComPorts(), (std::vector<int>{1, 2, 3, 4}));
  qunsetenv("VORN_STATION_SETTINGS");
}

// ---- losing the device ----

TEST_F(DriverTest, ALostDeviceIsReportedOnceAtOnceAfterTheBytesBeforeIt) {
  ASSERT_TRUE(driver_.Connect());
  line_->feed("abc");
  line_->disappear("the device was unplugged");
  // The driver counts as closed at once, before OnPortLost has run; the bytes that came before the
  // loss are still delivered, ahead of the report.
  EXPECT_FALSE(driver_.Connected());
  EXPECT_EQ(driver_.SendString("x"), 0);
  EXPECT_EQ(lost_count_, 0);  // raised from the event loop, not inside the device's call

  QCoreApplication::processEvents();  // no poll is due: the timer delay is very long
  EXPECT_EQ(log_, (std::vector<std::string>{"data:abc", "lost"}));
  EXPECT_EQ(lost_reason_, "COM1 (/dev/ttyS0): the device was unplugged");
  EXPECT_EQ(driver_.LastError(), lost_reason_);
  EXPECT_FALSE(line_->is_open());

  // The port is already closed, so a second disappearance has no connection to lose and must not
  // be reported.
  line_->disappear("again");
  comport_test::run_for(20);
  driver_.Poll();
  EXPECT_EQ(lost_count_, 1);
}

TEST_F(DriverTest, ConnectWorksAgainOnceTheDeviceIsBack) {
  ASSERT_TRUE(driver_.Connect());
  line_->disappear();
  QCoreApplication::processEvents();
  ASSERT_EQ(lost_count_, 1);

  // The device is still gone: the attempt fails with its own error, and the count of 2 at the end
  // shows that it was not reported as another loss.
  EXPECT_FALSE(driver_.Connect());
  EXPECT_EQ(driver_.LastError(), "COM1 (/dev/ttyS0): cannot open the port: no such device");

  line_->reappear();
  ASSERT_TRUE(driver_.Connect());
  line_->feed("after");
  driver_.Poll();
  EXPECT_EQ(received(), "after");
  EXPECT_EQ(driver_.SendString("up"), 2);

  line_->disappear();  // a new connection is lost again
  QCoreApplication::processEvents();
  EXPECT_EQ(lost_count_, 2);
}

TEST_F(DriverTest, ALossDuringASendEndsTheSendAndIsReportedAfterIt) {
  ASSERT_TRUE(driver_.Connect());
  // The device takes "!S11" and stalls; the stall hook then removes it. The send returns the 4
  // bytes taken, and the handler must not run inside SendString.
  line_->set_write_room(4);
  line_->on_write_stall = [](MemoryLine& line) { line.disappear(); };
  EXPECT_EQ(driver_.SendString("!S1100!"), 4);
  EXPECT_EQ(lost_count_, 0);
  EXPECT_FALSE(driver_.Connected());
  QCoreApplication::processEvents();
  EXPECT_EQ(lost_count_, 1);
}

TEST_F(DriverTest, ADisconnectBeforeTheLossIsHandledRaisesNothing) {
  ASSERT_TRUE(driver_.Connect());
  line_->disappear();
  // Closing the port withdraws the report still waiting in the event loop; the pumping that
  // follows would let it through otherwise.
  driver_.Disconnect();
  comport_test::run_for(10);
  EXPECT_EQ(lost_count_, 0);
}

TEST_F(DriverTest, TheLossHandlerMayReconnect) {
  ASSERT_TRUE(driver_.Connect());
  driver_.OnPortLost = [&](const std::string&) {
    ++lost_count_;
    line_->reappear();
    // The old connection must be fully closed before the handler runs, or this Connect would keep
    // the dead port. The byte received below shows that the new connection works.
    EXPECT_TRUE(driver_.Connect());
  };
  line_->disappear();
  QCoreApplication::processEvents();
  EXPECT_EQ(lost_count_, 1);
  EXPECT_TRUE(driver_.Connected());
  line_->feed("z");
  driver_.Poll();
  EXPECT_EQ(received(), "z");
}

}  // namespace
