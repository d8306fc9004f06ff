// The gpsd client against a real gpsd: gpsfake (Debian gpsd-clients) starts
// a gpsd on a free loopback port and feeds it the recorded track of
// tests/data/gpsd/chase_car.nmea through a pseudo-terminal. The test starts
// and stops it itself, in bounded time: the client's positions arrive and
// are the track's, gpsd stopping gives "gpsd absent" without a crash, and a
// gpsd started again on the same port is picked up. The positions go on into
// the station's own position and the range and bearing, as the window wires
// them.
#include "platform/gpsd/gpsd_client.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "station/range_bearing.h"
#include "tests/support/loopback_port.h"
#include "tests/support/qt_test_loop.h"
#include "tests/support/test_files.h"

namespace {

using comport_test::run_until;

constexpr const char* kGpsfake = "/usr/bin/gpsfake";

// The track's fixes: i = 0..29.
constexpr int kTrackFixes = 30;
double track_lat(int i) { return 43.70 + 0.0001 * i; }
double track_lon(int i) { return -0.25 + 0.0001 * i; }
double track_alt(int i) { return 100.0 + i; }

// The fix of the track that `f` is, or -1.
int track_index(const gpsd::TGpsdFix& f) {
  for (int i = 0; i < kTrackFixes; ++i) {
    if (std::fabs(f.latitude_deg - track_lat(i)) < 1e-7 && std::fabs(f.longitude_deg - track_lon(i)) < 1e-7 &&
        (!f.altitude_m || std::fabs(*f.altitude_m - track_alt(i)) < 1e-3))
      return i;
  }
  return -1;
}

// A bound on a wait for an event that only a hang reaches.
constexpr int kHangMs = 300000;

bool port_free(quint16 port) {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, port);
}

// gpsfake and the gpsd it starts, in a process group of their own, so that
// stopping it stops both.
class Gpsfake {
 public:
  ~Gpsfake() { stop(); }

  void start(quint16 port) {
    port_ = port;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // gpsfake finds gpsd on the PATH; it lives in /usr/sbin.
    env.insert(QStringLiteral("PATH"), env.value(QStringLiteral("PATH")) + QStringLiteral(":/usr/sbin:/sbin"));
    process_->setProcessEnvironment(env);
    process_->setChildProcessModifier([] { ::setsid(); });
    // -c: a sentence every 50 ms, the track over and over (until stopped);
    // -n: gpsd reads the device at once instead of when a client watches
    // (a client that connects while gpsfake adds the device was at times
    // never fed); gpsd listens on the loopback only (no -G).
    process_->start(QString::fromLatin1(kGpsfake),
                    {QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("0.05"), QStringLiteral("-P"),
                     QString::number(port),
                     QString::fromStdString(vorn::testing::source_path("tests/data/gpsd/chase_car.nmea"))});
    ASSERT_TRUE(process_->waitForStarted(kHangMs)) << process_->errorString().toStdString();
  }

  // SIGTERM to the group, SIGKILL after 5 s.
  void stop() {
    if (!process_ || process_->state() == QProcess::NotRunning) return;
    const pid_t group = pid_t(process_->processId());
    ::kill(-group, SIGTERM);
    if (!process_->waitForFinished(5000)) {
      ::kill(-group, SIGKILL);
      process_->waitForFinished(2000);
    }
    ::kill(-group, SIGKILL);  // whatever of the group is left (gpsd)
    // gpsd is not our child: its end shows as its port coming free. A gpsd
    // started again on the same port while the old one still holds it
    // cannot listen, and no fix would come (seen on a loaded machine).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMs);
    while (!port_free(port_) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  std::string output() { return process_ ? process_->readAll().toStdString() : std::string(); }
  bool running() const { return process_ && process_->state() != QProcess::NotRunning; }

 private:
  std::unique_ptr<QProcess> process_;
  quint16 port_ = 0;
};

// Whether gpsfake can run here at all: it is installed and starts.
std::string gpsfake_unusable() {
  if (::access(kGpsfake, X_OK) != 0) return "gpsfake is not installed (Debian gpsd-clients, see scripts/setup)";
  if (::access("/usr/sbin/gpsd", X_OK) != 0) return "gpsd is not installed (Debian gpsd, see scripts/setup)";
  QProcess p;
  p.start(QString::fromLatin1(kGpsfake), {QStringLiteral("-V")});
  if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return "gpsfake -V does not run here: " + p.readAllStandardError().toStdString();
  return {};
}

TEST(GpsdClient, ItsStateTextsAreThoseOfTheOwnPosition) {
  EXPECT_EQ(std::string_view(gpsd::StateText(gpsd::TGpsdState::Absent)), vorn::station::kGpsdAbsent);
  EXPECT_EQ(std::string_view(gpsd::StateText(gpsd::TGpsdState::NoFix)), vorn::station::kGpsdNoFix);
  EXPECT_EQ(std::string_view(gpsd::StateText(gpsd::TGpsdState::Fix)), "");
}

TEST(Gpsfake, TheOwnPositionFollowsARealGpsdThatStopsAndComesBack) {
  comport_test::ensure_app();
  if (const std::string why = gpsfake_unusable(); !why.empty()) GTEST_SKIP() << why;
  const auto port = static_cast<quint16>(vorn::testing::free_loopback_port());
  ASSERT_NE(port, 0);

  // The window's wiring: settings, the client, the own position, the range.
  vorn::station::OwnPositionSettings settings = vorn::station::own_position_settings(
      [&](std::string_view key) -> std::optional<std::string> {
        if (key == "source") return "gpsd";
        if (key == "gpsd") return "127.0.0.1:" + std::to_string(port);
        return std::nullopt;
      });
  ASSERT_TRUE(settings.errors.empty());
  vorn::station::OwnPosition own(settings);
  vorn::station::RangeBearing range(own);
  gpsd::TGpsdClient client;
  client.Host = settings.gpsd_host;
  client.Port = settings.gpsd_port;
  client.ReconnectDelay = 300;
  std::vector<int> track_seen;
  int strangers = 0;
  client.OnFix = [&](const gpsd::TGpsdFix& f) {
    own.gpsd_fix({f.latitude_deg, f.longitude_deg, f.altitude_m}, vorn::station::Clock::now());
    const int i = track_index(f);
    if (i < 0) {
      ++strangers;
    } else {
      track_seen.push_back(i);
    }
  };
  client.OnStateChange = [&](gpsd::TGpsdState, const std::string& text) { own.gpsd_state(text); };

  // Nobody on the port yet.
  client.Open();
  comport_test::run_for(400);
  EXPECT_EQ(client.State(), gpsd::TGpsdState::Absent);
  EXPECT_EQ(range.snapshot(vorn::station::Clock::now()).missing,
            "position de la station inconnue, gpsd absent, position du ballon inconnue");

  Gpsfake fake;
  fake.start(port);
  ASSERT_TRUE(run_until([&] { return track_seen.size() >= 5; }, kHangMs))
      << "no fix from gpsd; gpsfake said: " << fake.output();
  EXPECT_EQ(strangers, 0);
  // In the track's order (the track may have started over in between).
  for (std::size_t k = 1; k < track_seen.size(); ++k)
    EXPECT_TRUE(track_seen[k] >= track_seen[k - 1] || track_seen[k] == 0) << k;
  EXPECT_EQ(client.State(), gpsd::TGpsdState::Fix);
  ASSERT_TRUE(own.position());
  const int last = track_index(*client.LastFix());
  ASSERT_GE(last, 0);
  EXPECT_NEAR(own.position()->latitude_deg, track_lat(last), 1e-7);
  EXPECT_NEAR(own.position()->longitude_deg, track_lon(last), 1e-7);
  const vorn::station::RangeBearingSnapshot s = range.snapshot(vorn::station::Clock::now());
  EXPECT_EQ(s.missing, "position du ballon inconnue");
  ASSERT_TRUE(s.own_position_age_s);
  EXPECT_LT(*s.own_position_age_s, 5.0);

  // gpsd stops.
  fake.stop();
  ASSERT_TRUE(run_until([&] { return client.State() == gpsd::TGpsdState::Absent; }, kHangMs));
  EXPECT_EQ(own.gpsd_state(), "gpsd absent");
  EXPECT_TRUE(own.position());  // the last one, ageing
  comport_test::run_for(700);   // a few refused attempts: nothing breaks
  EXPECT_EQ(client.State(), gpsd::TGpsdState::Absent);

  // It comes back on the same port and is picked up.
  const std::size_t before = track_seen.size();
  fake.start(port);
  ASSERT_TRUE(run_until([&] { return track_seen.size() >= before + 3; }, kHangMs))
      << "no fix from the restarted gpsd; gpsfake said: " << fake.output();
  EXPECT_EQ(strangers, 0);
  EXPECT_EQ(client.State(), gpsd::TGpsdState::Fix);
  EXPECT_EQ(own.gpsd_state(), "");
  fake.stop();
  client.Close();
}

}  // namespace
