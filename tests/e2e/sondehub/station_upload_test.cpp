// The station program on a pseudo-terminal uploading a flight to the test
// server of the amateur tracking network: the server goes away in mid-flight
// while fixes keep coming, the station is killed (SIGKILL) during the
// outage, the server comes back and the station is started again. Every
// position the station accepted (read back from its journals through the
// same core) reaches the server, at most twice with the same identity, in
// time order, and no request fails the network's schema.
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <map>
#include <thread>

#include "tests/e2e/faults/station_harness.h"
#include "tests/e2e/sondehub/fast_flight.h"
#include "tests/e2e/sondehub/test_server.h"

namespace {

using faults::Pty;
using faults::Station;
using faults::StationDir;
using sondehub_test::TestServer;
using sondehub_test::wait_until;

// Fixes of each part of the flight: before the outage, during it, after the restart.
constexpr int kBefore = 60, kDuring = 40, kAfter = 60;

// Writes lines [from, to) at the flight's pace (a fix and its frame every
// 0.1 s of the clock), then waits until the station has read them all.
void feed(Pty& pty, const Station& station, const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  const std::uint64_t before = station.bytes_read();
  std::size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = from; i < to; i += 2) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * ((i - from) / 2)));
    const std::string chunk = lines[i] + "\r" + lines[i + 1] + "\r";
    ASSERT_TRUE(pty.write_all(chunk));
    bytes += chunk.size();
  }
  ASSERT_TRUE(station.wait_read(before, bytes));
}

TEST(StationUpload, EveryAcceptedPositionReachesTheNetworkThroughAnOutageAndAKill) {
  TestServer server;
  ASSERT_TRUE(server.start());
  StationDir dir;
  Pty pty;
  ASSERT_TRUE(dir.ok() && pty.ok());
  dir.map_com1(pty.slave_path());
  std::ofstream(dir.file("vorn-station.ini"), std::ios::app)
      << "[sondehub]\nupload=on\nuploader_callsign=F4XYZ\npayload_callsign=VORN-3\ndev=on\nposition=fixed\n"
      << "url=" << server.url() << "\ntemp=measure3\n[station]\nlatitude=45.7\nlongitude=4.8\naltitude=160\n";
  QFile::copy(QStringLiteral(VORN_TEST_SOURCE_DIR "/tests/data/Equation.txt"),
              QString::fromStdString(dir.file("Equation.txt")));

  // The flight starts at the station's clock.
  const std::time_t now = std::time(nullptr);
  const std::vector<std::string> lines =
      sondehub_test::fast_flight(static_cast<double>(now % 86400), kBefore + kDuring + kAfter);
  const std::size_t before_end = 2 * kBefore, during_end = 2 * (kBefore + kDuring);

  {
    Station station(dir);
    ASSERT_TRUE(station.start());
    ASSERT_TRUE(pty.wait_until_opened(sondehub_test::kHangMs));
    feed(pty, station, lines, 0, before_end);
    server.kill();
    feed(pty, station, lines, before_end, during_end);
    // What came during the outage is in the queue's file before the kill.
    ASSERT_TRUE(wait_until([&] {
      std::ifstream in(dir.file("sondehub_VORN-3.queue"));
      return in.good();
    }));
    station.kill_now();
    ASSERT_TRUE(station.wait_finished(sondehub_test::kHangMs));
  }
  ASSERT_TRUE(server.start());
  Station station(dir);
  ASSERT_TRUE(station.start());
  ASSERT_TRUE(pty.wait_until_opened(sondehub_test::kHangMs));
  // The rest of the flight goes on from the station's clock again.
  const std::vector<std::string> rest =
      sondehub_test::fast_flight(static_cast<double>(std::time(nullptr) % 86400), kAfter);
  feed(pty, station, rest, 0, rest.size());

  std::vector<std::string> journals;
  for (const std::string& name : dir.journals()) journals.push_back(dir.file(name));
  ASSERT_EQ(journals.size(), 2u);  // one for each run of the station
  // The journal writes its records a moment after the line was read.
  ASSERT_TRUE(wait_until([&] {
    const std::string text = faults::read_file(journals.back());
    const std::string tail = rest.back() + "\r\n";
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }));
  const std::vector<double> accepted = sondehub_test::accepted_fix_times(journals);
  ASSERT_GT(accepted.size(), std::size_t(kBefore + kAfter));  // most fixes count (the outage's too)
  auto distinct = [&] {
    std::vector<double> seen;
    for (const std::string& d : sondehub_test::datetimes(server.stored())) {
      const double t = sondehub_test::utc_of_day(d);
      if (std::find(seen.begin(), seen.end(), t) == seen.end()) seen.push_back(t);
    }
    return seen;
  };
  ASSERT_TRUE(wait_until([&] { return distinct().size() >= accepted.size(); }))
      << distinct().size() << " of " << accepted.size();
  ASSERT_TRUE(station.stop(sondehub_test::kHangMs));
  // The page "Vol" told it (its text of the last second: the network was there all along).
  const std::string told = station.dump()[QStringLiteral("vol")].toObject()[QStringLiteral("sondehub")].toString().toStdString();
  EXPECT_EQ(told.rfind("SondeHub: envoyé ", 0), 0u) << told;
  EXPECT_EQ(told.find("hors ligne"), std::string::npos) << told;

  // Each once (twice at most where an answer was lost with the kill), in
  // the order of their times, and exactly the accepted ones.
  std::map<double, int> count;
  for (const std::string& d : sondehub_test::datetimes(server.stored())) ++count[sondehub_test::utc_of_day(d)];
  for (const auto& [t, n] : count) EXPECT_LE(n, 2) << t;
  std::vector<double> got = distinct();
  std::string diff;
  for (double t : got)
    if (std::none_of(accepted.begin(), accepted.end(), [&](double a) { return std::fabs(a - t) < 1e-3; }))
      diff += " sent, not accepted: " + std::to_string(t) + " at " + std::to_string(std::find(got.begin(), got.end(), t) - got.begin());
  for (double t : accepted)
    if (std::none_of(got.begin(), got.end(), [&](double a) { return std::fabs(a - t) < 1e-3; }))
      diff += " accepted, not sent: " + std::to_string(t);
  ASSERT_EQ(got.size(), accepted.size()) << diff;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], accepted[i], 1e-3) << i;
  EXPECT_EQ(server.schema_errors(), std::vector<std::string>{});
  // The station as a fixed listener.
  bool listener = false;
  for (const QJsonObject& e : server.entries())
    listener |= e.value(QStringLiteral("kind")).toString() == QStringLiteral("listener") &&
                e.value(QStringLiteral("object")).toObject().value(QStringLiteral("mobile")) == QJsonValue(false);
  EXPECT_TRUE(listener);
}

}  // namespace
