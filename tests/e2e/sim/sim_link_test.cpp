// The simulator on its own pseudo-terminal: the test holds the other end as
// the station would, sends uplink commands and watches the frames change; a
// reader that never reads does not hold the simulator up; and a whole flight
// goes through the pseudo-terminal into the station itself.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>

#include "tests/e2e/sim/sim_helpers.h"
#include "tests/support/station_process.h"

namespace {

using namespace simtest;
using Clock = std::chrono::steady_clock;
constexpr int kHangMs = 300000;  // a bound on a wait for an event that only a hang reaches

QStringList args(std::initializer_list<const char*> a) {
  QStringList l;
  for (const char* s : a) l << QString::fromLatin1(s);
  return l;
}

// vorn-sim on a pseudo-terminal of its own; path() is the device it printed.
class SimProcess {
 public:
  explicit SimProcess(const QStringList& a) {
    p_.start(QStringLiteral(VORN_SIM_BINARY), a);
    p_.setReadChannel(QProcess::StandardOutput);
    const auto end = Clock::now() + std::chrono::milliseconds(kHangMs);
    while (!p_.canReadLine() && Clock::now() < end) p_.waitForReadyRead(100);
    path_ = p_.readLine().trimmed().toStdString();
    p_.setReadChannel(QProcess::StandardError);
  }
  ~SimProcess() {
    if (p_.state() != QProcess::NotRunning) {
      p_.kill();
      p_.waitForFinished(kHangMs);
    }
  }
  const std::string& path() const { return path_; }
  QProcess& process() { return p_; }

  // Waits until the log holds text.
  bool log_has(const char* text, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      // The search covers the entire log so far, so text that came before the call, or in two
      // pieces, is found too. Reading comes before the end test, so the last output of a simulator
      // that has just exited still counts.
      log_ += p_.readAllStandardError();
      if (log_.contains(text)) return true;
      if (Clock::now() >= end || p_.state() == QProcess::NotRunning) return false;
      p_.waitForReadyRead(50);
    }
  }
  QByteArray log() {
    // Reading takes the bytes out of the process, so they are added to log_ to remain visible to
    // later calls of log() and log_has().
    log_ += p_.readAllStandardError();
    return log_;
  }

 private:
  QProcess p_;
  std::string path_;
  QByteArray log_;
};

int open_raw(const std::string& path) {
  // O_NOCTTY keeps the device from becoming the test's controlling terminal. O_NONBLOCK makes a
  // read with no data, or a write to a full link, return at once instead of hanging the test.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fd;
  termios t{};
  tcgetattr(fd, &t);
  // Default terminal settings would echo the downlink back to the simulator as if it were uplink,
  // and would turn the carriage returns that Receiver cuts on into line feeds.
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

// A short write counts as a failure, since half a command would be meaningless. The assertion
// returns from this function only; the calling test goes on, marked as failed.
void send(int fd, const std::string& s) { ASSERT_EQ(::write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size())); }

// Reads the downlink line by line from the test's end of the link.
class Receiver {
 public:
  explicit Receiver(int fd) : fd_(fd) {}
  // The next telemetry frame, or nothing after timeout.
  std::optional<vorn::TelemetryFrame> next_frame(int timeout_ms = kHangMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < end) {
      const std::size_t cr = pending_.find('\r');
      if (cr != std::string::npos) {
        std::string line = pending_.substr(0, cr);
        pending_.erase(0, cr + 1);
        if (!line.empty() && line[0] == '\n') line.erase(0, 1);
        Decoded d = decode_line(line);
        if (d.telemetry) return d.telemetry;
        continue;
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[1024];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) pending_.append(buf, static_cast<std::size_t>(n));
        if (n == 0) break;
      }
    }
    return std::nullopt;
  }

 private:
  int fd_;
  // Bytes after the last carriage return stay here between calls, so a line split over two reads
  // is completed by the next one.
  std::string pending_;
};

TEST(SimUplink, AfterConverseModeCommandsChangeTheFrames) {
  SimProcess sim(args({"--speed", "20", "--seed", "3"}));
  ASSERT_FALSE(sim.path().empty()) << sim.log().constData();
  const int fd = open_raw(sim.path());
  ASSERT_GE(fd, 0);
  Receiver rx(fd);
  ASSERT_TRUE(rx.next_frame());

  // In command mode the TNC passes nothing on to the board.
  send(fd, "!C21!\r");
  for (int i = 0; i < 10; ++i) {
    auto f = rx.next_frame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->status(), "00");
  }
  EXPECT_TRUE(sim.log_has("ignored: !C21!", kHangMs)) << sim.log().constData();

  send(fd, "CONV\r");
  // Each command, then the status it must give. Channel 1 is on for 0.
  const std::pair<const char*, const char*> steps[] = {
      {"!C21!", "02"}, {"!C10!", "03"}, {"!C51!", "13"}, {"!C11!", "12"}, {"!C20!", "10"}, {"!C41!", "18"},
  };
  for (const auto& [command, status] : steps) {
    SCOPED_TRACE(command);
    send(fd, std::string(command) + "\r");
    bool seen = false;
    for (int i = 0; i < 40 && !seen; ++i) {
      auto f = rx.next_frame();
      ASSERT_TRUE(f);
      seen = f->status() == status;
    }
    ASSERT_TRUE(seen);
    auto after = rx.next_frame();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status(), status) << "the state holds";
  }

  // Servo positions come back in measures 6 and 7, 25 mV a step.
  const std::tuple<const char*, int, double> servos[] = {{"!S1085!", 5, 85 * 25.0}, {"!S2038!", 6, 38 * 25.0},
                                                         {"!S1140!", 5, 140 * 25.0}};
  for (const auto& [command, index, mv] : servos) {
    SCOPED_TRACE(command);
    send(fd, std::string(command) + "\r");
    bool seen = false;
    for (int i = 0; i < 40 && !seen; ++i) {
      auto f = rx.next_frame();
      ASSERT_TRUE(f);
      seen = std::fabs(f->value[static_cast<std::size_t>(index)] - mv) < 30;
    }
    EXPECT_TRUE(seen);
  }

  // Ctrl-C: back in command mode, commands no longer reach the board.
  send(fd, "\x03!C31!\r");
  EXPECT_TRUE(sim.log_has("TNC back in command mode", kHangMs));
  for (int i = 0; i < 10; ++i) {
    auto f = rx.next_frame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->status(), "18");
  }

  // The other side closes: the simulator ends by itself.
  ::close(fd);
  EXPECT_TRUE(sim.process().waitForFinished(kHangMs));
  EXPECT_EQ(sim.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(sim.process().exitCode(), 0);
  EXPECT_TRUE(sim.log().contains("the other side closed the link")) << sim.log().constData();
}

TEST(SimUplink, AReaderThatNeverReadsDoesNotHoldItUp) {
  // Unpaced it waits on the full link; paced it drops old lines instead.
  // Either way it says so as the link fills, and still reads commands.
  struct Told {
    const char* speed;
    int signal;
    const char* full;
  };
  const Told cases[] = {{"0", SIGTERM, "the link is full: waiting for the reader"},
                        {"300", SIGINT, "the link is full: the oldest lines are dropped"}};
  for (const Told& c : cases) {
    SCOPED_TRACE(c.speed);
    SimProcess sim(args({"--speed", c.speed}));
    const int fd = open_raw(sim.path());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sim.log_has(c.full, kHangMs)) << sim.log().constData();
    send(fd, "CONV\r!C31!\r");
    EXPECT_TRUE(sim.log_has("channel 3 ON", kHangMs)) << sim.log().constData();
    ::kill(static_cast<pid_t>(sim.process().processId()), c.signal);
    EXPECT_TRUE(sim.process().waitForFinished(kHangMs));
    EXPECT_EQ(sim.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.process().exitCode(), 0);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+) dropped on a full link")).match(QString::fromLatin1(sim.log()));
    ASSERT_TRUE(m.hasMatch()) << sim.log().constData();
    if (std::string(c.speed) == "0")
      EXPECT_EQ(m.captured(1).toInt(), 0);
    else
      EXPECT_GT(m.captured(1).toInt(), 0);
    ::close(fd);
  }
}

TEST(SimUplink, OnADeviceGivenByPathItWritesThereAndReadsCommandsFromIt) {
  // A terminal device of the test's own: the simulator opens its slave side.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  termios t{};
  tcgetattr(master, &t);
  cfmakeraw(&t);
  tcsetattr(master, TCSANOW, &t);
  QProcess sim;
  sim.start(QStringLiteral(VORN_SIM_BINARY),
            QStringList(args({"--speed", "20", "--lines", "120"})) << QString::fromLatin1(ptsname(master)));
  ASSERT_TRUE(sim.waitForStarted());
  Receiver rx(master);
  ASSERT_TRUE(rx.next_frame());
  send(master, "CONV\r!C21!\r");
  bool seen = false;
  for (int i = 0; i < 30 && !seen; ++i) {
    auto f = rx.next_frame();
    ASSERT_TRUE(f);
    seen = f->status() == "02";
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(sim.waitForFinished(kHangMs));
  EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().constData();
  ::close(master);
}

#ifdef VORN_STATION_BINARY
TEST(SimStation, AFlightThroughAPseudoTerminalReachesTheStationsDisplaysAndJournal) {
  QTemporaryDir dir;
  const QString source = qEnvironmentVariable("VORN_SOURCE_DIR", QStringLiteral(VORN_SIM_SOURCE_DIR));
  ASSERT_TRUE(QFile::copy(source + QStringLiteral("/tests/data/Equation.txt"), dir.filePath(QStringLiteral("Equation.txt"))));
  {
    QFile cfg(dir.filePath(QStringLiteral("RS232.cfg")));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("1\r\n9600\r\nN\r\n8\r\n1\r\n");
  }
  SimProcess sim(args({"--speed", "10", "--seed", "4", "--utc", "101530"}));
  ASSERT_FALSE(sim.path().empty());
  {
    QFile ini(dir.filePath(QStringLiteral("vorn-station.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[ports]\nCOM1=" + QByteArray::fromStdString(sim.path()) + "\n");
  }

  QProcess station;
  station.setProcessEnvironment(vorn::testing::station_environment(dir.path()));
  station.setWorkingDirectory(dir.path());
  // The station runs until its journal holds enough of the flight (an hour
  // of --quit-after is a bound that only a hang reaches), then is ended as
  // an operator's SIGTERM does, which writes the dump.
  station.start(QStringLiteral(VORN_STATION_BINARY),
                args({"--open-link", "--dump", "out.json", "--quit-after", "3600000"}));
  ASSERT_TRUE(station.waitForStarted(kHangMs));
  const auto enough = [&] {
    const QStringList names = QDir(dir.path()).entryList({QStringLiteral("??????.1")}, QDir::Files);
    if (names.size() != 1) return false;
    QFile f(dir.filePath(names[0]));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const std::vector<std::string> lines = station_lines(f.readAll().toStdString());
    int gga = 0, tlm = 0, aprs = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const Decoded d = decode_line(lines[i]);
      gga += d.gga ? 1 : 0;
      tlm += d.state.flag_TLM;
      aprs += d.state.flag_APRS;
    }
    return gga >= 40 && tlm >= 40 && aprs >= 1;
  };
  const auto until = Clock::now() + std::chrono::milliseconds(kHangMs);
  while (!enough() && Clock::now() < until && station.state() == QProcess::Running) station.waitForFinished(20);
  ASSERT_TRUE(enough()) << station.readAllStandardError().constData();
  station.terminate();
  ASSERT_TRUE(station.waitForFinished(kHangMs));
  const QByteArray station_err = station.readAllStandardError();
  ASSERT_EQ(station.exitCode(), 0) << station_err.constData();
  EXPECT_FALSE(station_err.contains("message: ")) << "no message box: " << station_err.constData();

  // The station is gone: so is the simulator.
  EXPECT_TRUE(sim.process().waitForFinished(kHangMs)) << sim.log().constData();
  EXPECT_EQ(sim.process().exitCode(), 0);

  QFile dump_file(dir.filePath(QStringLiteral("out.json")));
  ASSERT_TRUE(dump_file.open(QIODevice::ReadOnly));
  const QJsonObject dump = QJsonDocument::fromJson(dump_file.readAll()).object();
  const QJsonObject state = dump[QStringLiteral("state")].toObject();
  const QJsonObject labels = dump[QStringLiteral("labels")].toObject();
  const int valid = state[QStringLiteral("nb_trames_GPGGA_valides")].toInt();
  EXPECT_GT(valid, 10);
  EXPECT_GT(state[QStringLiteral("nb_trames_TLM")].toInt(), 10);
  EXPECT_GE(state[QStringLiteral("nb_trames_APRS")].toInt(), 1);
  EXPECT_EQ(dump[QStringLiteral("status")].toArray()[1].toString(), QStringLiteral("ouvert"));
  EXPECT_TRUE(labels[QStringLiteral("Label_Lat")].toString().startsWith(QString::fromUtf8("Lat: 45°N45.")))
      << labels[QStringLiteral("Label_Lat")].toString().toStdString();
  EXPECT_EQ(labels[QStringLiteral("Label_nb_trames_GPGGA")].toString(),
            QStringLiteral("Nb trames GGA valides:") + QString::number(valid));
  EXPECT_TRUE(labels[QStringLiteral("Label_mesure17")].toString().startsWith(QStringLiteral("Pression: ")))
      << labels[QStringLiteral("Label_mesure17")].toString().toStdString();
  EXPECT_EQ(labels[QStringLiteral("Label_status1")].toString(), QStringLiteral("status = 00"));
  const QJsonArray alt = dump[QStringLiteral("series")].toObject()[QStringLiteral("Series20")].toObject()[QStringLiteral("y")].toArray();
  ASSERT_GE(alt.size(), 10);
  EXPECT_GT(alt.last().toDouble(), alt.first().toDouble() + 100) << "climbing";

  // The journal holds every line, each passing the checks behind its stamp.
  QFile journal(dir.filePath(state[QStringLiteral("nom_fichier_TLM")].toString()));
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly)) << journal.fileName().toStdString();
  const std::vector<std::string> records = station_lines(journal.readAll().toStdString());
  int gga = 0;
  for (std::size_t i = 1; i < records.size(); ++i) {
    Decoded d = decode_line(records[i]);
    if (!d.state.flag_GPGGA) continue;
    ++gga;
    ASSERT_EQ(d.state.debut_GPGGA, 9) << records[i];
    ASSERT_TRUE(d.gga) << records[i];
    ASSERT_TRUE(nmea_checksum_ok(records[i].substr(9))) << records[i];
  }
  EXPECT_GE(gga, valid);
}
#endif

}  // namespace
