// The command page in KISS mode against a real direwolf ("-d k" logs what a
// client gives it to send): the window, in this process, sends every command
// of the page through direwolf's KISS pseudo-terminal or its TCP port, with
// a recording relay in between; direwolf takes each command for
// transmission as "[0L] CALL>DEST[,PATH]:command", and the relay's trace of
// everything the station wrote holds KISS data frames and nothing else.
#include <QApplication>
#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/TForm1.h"
#include "direwolf_harness.h"
#include "kiss/kiss.h"
#include "platform/vcl/widgets/repaint.h"
#include "tests/e2e/pty/pty_pair.h"
#include "tests/support/qt_environment.h"
#include "tests/support/scripted_dialogs.h"

namespace kisstest {
namespace {

using vorn::TForm1;

QApplication& app() { return vorn::testing::station_application(); }

// Runs the event loop (the window's timers, its port, the relay) until
// `done` or `ms` pass.
bool run_until(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    vcl::flush_all();
  }
  return true;
}

// A relay between the station and direwolf's KISS TCP port: it forwards
// both ways and keeps every byte the station wrote.
class TcpRelay {
 public:
  explicit TcpRelay(int tnc_port) : tnc_port_(tnc_port) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
  }
  int port() const { return server_.serverPort(); }
  bool connected() const { return station_ != nullptr && tnc_.state() == QAbstractSocket::ConnectedState; }
  const std::string& trace() const { return trace_; }

 private:
  void accept() {
    station_ = server_.nextPendingConnection();
    tnc_.connectToHost(QHostAddress::LocalHost, quint16(tnc_port_));
    tnc_.waitForConnected(kHangMs);
    QObject::connect(station_, &QTcpSocket::readyRead, [this] {
      const QByteArray bytes = station_->readAll();
      trace_.append(bytes.constData(), std::size_t(bytes.size()));
      tnc_.write(bytes);
    });
    QObject::connect(&tnc_, &QTcpSocket::readyRead, [this] { station_->write(tnc_.readAll()); });
  }

  int tnc_port_;
  QTcpServer server_;
  QTcpSocket* station_ = nullptr;  // owned by the server
  QTcpSocket tnc_;
  std::string trace_;
};

// A relay between the station's serial port (the slave of a pseudo-terminal
// pair whose master the relay holds) and direwolf's KISS pseudo-terminal,
// moved by `pump` from the event loop.
class PtyRelay {
 public:
  explicit PtyRelay(const std::string& tnc_pty) {
    tnc_ = ::open(tnc_pty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (tnc_ >= 0 && ::tcgetattr(tnc_, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(tnc_, TCSANOW, &t);
    }
  }
  ~PtyRelay() {
    if (tnc_ >= 0) ::close(tnc_);
  }
  bool ok() const { return tnc_ >= 0 && station_.ok(); }
  const std::string& station_path() const { return station_.slave_path(); }
  bool station_opened() const { return station_.raw(); }
  const std::string& trace() const { return trace_; }

  void pump() {
    const std::string bytes = station_.read_some(65536, 0);
    trace_ += bytes;
    for (std::string_view rest = bytes; !rest.empty();) {
      const ssize_t n = ::write(tnc_, rest.data(), rest.size());
      if (n <= 0) break;  // direwolf reads its pseudo-terminal at once
      rest.remove_prefix(std::size_t(n));
    }
    char buf[4096];
    const ssize_t n = ::read(tnc_, buf, sizeof buf);
    if (n > 0) station_.write_all(std::string_view(buf, std::size_t(n)), kHangMs);
  }

 private:
  pty_test::Pty station_;
  int tnc_ = -1;
  std::string trace_;
};

// What a hardware TNC would take from the trace: KISS frames only, each a
// data frame (type byte 0x00) holding a UI frame; no byte outside a frame
// (text), no escape error, never C0 FF C0 (which takes a TNC out of KISS).
// The lines of its frames, and in `faults` what is wrong with it.
std::vector<std::string> frames_of_trace(const std::string& trace, std::string& faults) {
  auto fault = [&](const std::string& what) { faults += (faults.empty() ? "" : "; ") + what; };
  if (trace.empty() || trace.front() != '\xc0') fault("the trace does not begin with FEND");
  if (trace.empty() || trace.back() != '\xc0') fault("the trace does not end with FEND");
  if (trace.find("\xc0\xff\xc0") != std::string::npos) fault("C0 FF C0 in the trace");
  std::vector<std::string> lines;
  vorn::kiss::KissDeframer deframer;
  deframer.feed_frames(trace.data(), trace.size(), [&](std::string_view frame) {
    if (frame.front() != '\0') {
      fault("a frame of type " + std::to_string(int(static_cast<unsigned char>(frame.front()))) + ": \"" +
            std::string(frame) + "\"");
      return;
    }
    vorn::kiss::FrameFault why = vorn::kiss::FrameFault::none;
    const std::string line = vorn::kiss::monitor_line(frame.substr(1), why);
    if (why != vorn::kiss::FrameFault::none) fault("a data frame that is not a UI frame");
    lines.push_back(line);
  });
  const vorn::kiss::KissCounters& c = deframer.counters();
  if (c.noise_bytes > 0) fault(std::to_string(c.noise_bytes) + " bytes before the first frame");
  if (c.escape_errors + c.oversize > 0)
    fault(std::to_string(c.escape_errors) + " escape errors, " + std::to_string(c.oversize) + " frames too long");
  return lines;
}

enum class Transport { pty, tcp };

class DirewolfUplink : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    app();
    ASSERT_TRUE(dir_.isValid());
    previous_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    qputenv("VORN_STATION_SETTINGS", dir_.filePath(QStringLiteral("vorn-station.ini")).toLocal8Bit());
    vcl::set_dialogs(std::make_unique<vcl::ScriptedDialogs>());
  }
  void TearDown() override {
    window_.reset();
    vcl::set_dialogs(nullptr);
    QDir::setCurrent(previous_);
    qunsetenv("VORN_STATION_SETTINGS");
  }
  void write(const char* name, const std::string& text) {
    QFile f(dir_.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), qint64(text.size()));
  }

  QTemporaryDir dir_;
  QString previous_;
  std::unique_ptr<TForm1> window_;
};

TEST_P(DirewolfUplink, EachCommandOfThePageIsTakenForTransmissionAndOnlyKissFramesAreWritten) {
  const bool tcp = GetParam() == Transport::tcp;
  const int kiss_port = tcp ? free_port() : 0;
  if (tcp) {
    ASSERT_GT(kiss_port, 0);
  }
  Direwolf dw(dir_.path(), kiss_port, /*debug_kiss=*/true);
  std::string error;
  ASSERT_TRUE(dw.start(error)) << error;

  // Over TCP with a path, over the pseudo-terminal without one.
  const std::string addresses = tcp ? "F4XYZ-7>APZ123,WIDE1-1,WIDE2-2:" : "F4XYZ-7>APZ123:";
  std::unique_ptr<TcpRelay> tcp_relay;
  std::unique_ptr<PtyRelay> pty_relay;
  std::string keys = "[link]\nmode=kiss\ncallsign=F4XYZ-7\nuplink_destination=APZ123\n";
  if (tcp) {
    tcp_relay = std::make_unique<TcpRelay>(kiss_port);
    keys += "uplink_path=WIDE1-1,WIDE2-2\nkiss_tcp=127.0.0.1:" + std::to_string(tcp_relay->port()) + "\n";
  } else {
    pty_relay = std::make_unique<PtyRelay>(dw.pty());
    ASSERT_TRUE(pty_relay->ok());
    write("RS232.cfg", "1\r\n9600\r\nN\r\n8\r\n1\r\n");
    keys = "[ports]\nCOM1=" + pty_relay->station_path() + "\n" + keys;
  }
  write("vorn-station.ini", keys);
  auto pump = [&](int ms) {
    QElapsedTimer t;
    t.start();
    return run_until([&] {
      if (pty_relay) pty_relay->pump();
      return t.elapsed() >= ms;
    }, ms + 1000);
  };
  auto trace = [&]() -> const std::string& { return tcp ? tcp_relay->trace() : pty_relay->trace(); };

  window_ = std::make_unique<TForm1>();  // the real serial and TCP ports
  TForm1& f = *window_;
  f.Button_ouverture_port_serieClick();
  ASSERT_TRUE(run_until(
      [&] {
        if (pty_relay) pty_relay->pump();
        return tcp ? tcp_relay->connected() && dw.log().contains("Attached to KISS TCP client")
                   : pty_relay->station_opened();
      },
      kHangMs))
      << "the station is not connected: " << f.StatusBar->Text(2) << "\n" << dw.log().constData();
  ASSERT_EQ(f.StatusBar->Text(1), "ouvert");

  // The password gate, then "conv", which sends nothing in KISS mode.
  f.Edit1->SetText("MELQ4");
  f.Button9->Click();
  f.Button10->Click();
  pump(0);
  // Whatever it wrote would come before the first command's frame: the
  // whole trace is checked against the commands' frames below.
  EXPECT_EQ(trace(), "") << "\"conv\" wrote to the TNC";

  std::vector<vcl::TButton*> buttons{f.Button_envoie_servo1, f.Button_envoie_servo2, f.Button_ON, f.Button_OFF};
  buttons.insert(buttons.end(), f.Button_port.begin(), f.Button_port.end());
  const std::vector<std::string> commands{"!S1100!", "!S2090!", "!C10!", "!C11!", "!C21!", "!C20!",
                                          "!C31!",   "!C30!",   "!C41!", "!C40!", "!C51!", "!C50!"};
  ASSERT_EQ(buttons.size(), commands.size());
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    ASSERT_TRUE(buttons[i]->Enabled()) << buttons[i]->Name();
    buttons[i]->Click();
    expected.push_back(addresses + commands[i]);
    // The command's frame reaches the relay before the next click.
    EXPECT_TRUE(run_until([&] {
      if (pty_relay) pty_relay->pump();
      std::string ignored;
      return frames_of_trace(trace(), ignored).size() >= expected.size();
    }, kHangMs)) << commands[i];
  }
  QElapsedTimer sending;
  sending.start();
  const bool all = run_until(
      [&] {
        if (pty_relay) pty_relay->pump();
        return dw.transmitted().size() >= expected.size();
      },
      kHangMs);
  std::printf("direwolf took %zu frames for transmission, the last %lld ms after the last click\n",
              dw.transmitted().size(), static_cast<long long>(sending.elapsed()));
  EXPECT_TRUE(all) << dw.log().right(3000).constData();
  EXPECT_EQ(first_difference(dw.transmitted(), expected), "") << dw.log().right(3000).constData();

  std::string faults;
  const std::vector<std::string> frames = frames_of_trace(trace(), faults);
  EXPECT_EQ(faults, "");
  EXPECT_EQ(first_difference(frames, expected), "");
}

INSTANTIATE_TEST_SUITE_P(Transports, DirewolfUplink, ::testing::Values(Transport::pty, Transport::tcp),
                         [](const ::testing::TestParamInfo<Transport>& p) {
                           return p.param == Transport::tcp ? "OverItsTcpPort" : "OverItsPseudoTerminal";
                         });

}  // namespace
}  // namespace kisstest
