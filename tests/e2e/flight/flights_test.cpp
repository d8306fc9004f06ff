// The flight phases of simulated flights, told from the journal of the
// downlink at one fix a second: each flight gives exactly one launch, one
// burst and one landing; the burst is told at most 15 s after the true one
// and within 20 m of its altitude, the landing at most 120 s after the
// touchdown ("after": the journal time of the line that decided it). A
// hundred flights go in-process through the simulator's downlink and the
// station core; a few go through the programs themselves (vorn-sim at full
// speed to a file, with --truth; vorn-decode --events and --summary).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "station/flight_phase.h"
#include "station/nmea_checksum.h"
#include "station/station_core.h"
#include "tests/support/case_print.h"
#include "tools/vorn-sim/downlink.h"

namespace {

namespace fs = std::filesystem;
using vorn::station::EventKind;
using vorn::station::FlightEvent;

constexpr double kDay = 86400;

std::string hms(double utc) {
  const long s = static_cast<long>(std::floor(std::fmod(std::fmod(utc, kDay) + kDay, kDay)));
  char b[16];
  std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return b;
}

double seconds_of(const std::string& hhmmss) {
  return std::stoi(hhmmss.substr(0, 2)) * 3600 + std::stoi(hhmmss.substr(3, 2)) * 60 + std::stoi(hhmmss.substr(6, 2));
}

// Seconds from `truth` to `when`, both times of day, across midnight.
double after(double when, double truth) { return std::remainder(when - truth, kDay); }

// The lines of a byte stream as the station's receive path cuts them: a
// carriage return ends a line, line feeds are dropped, a backspace removes
// the last character.
class Cutter {
 public:
  template <typename F>
  void feed(const std::string& bytes, F&& line) {
    for (char c : bytes) {
      if (c == '\r') {
        line(current_);
        current_.clear();
      } else if (c == '\b') {
        if (!current_.empty()) current_.pop_back();
      } else if (c != '\n') {
        current_ += c;
      }
    }
  }

 private:
  std::string current_;
};

struct Flight {
  std::uint64_t seed;
  double noise;
  double utc0;  // seconds of the day of the first second
  double pad;   // seconds on the pad
  double burst;  // metres, 0: the seed's
};

void PrintTo(const Flight& f, std::ostream* os) {
  vorn::testing::CasePrint(os, "flight")("seed", f.seed)("noise", f.noise)("utc0", f.utc0)("pad", f.pad)("burst",
                                                                                                       f.burst);
}

vornsim::FlightParams params_of(const Flight& f) {
  vornsim::FlightParams p;
  p.seed = f.seed;
  p.pad_time = f.pad;
  p.burst_alt = f.burst;
  return p;
}

// What a flight must tell, against its truth (times of day).
struct Truth {
  double launch, burst, burst_alt, landing;
};

void check_events(const std::vector<FlightEvent>& events, const Truth& t) {
  int launches = 0, bursts = 0, landings = 0;
  for (const FlightEvent& e : events) {
    const double told = seconds_of(e.journal_time);
    switch (e.kind) {
      case EventKind::Launch:
        ++launches;
        EXPECT_GE(after(told, t.launch), 0) << "launch told before it happened";
        EXPECT_NEAR(after(*e.utc_seconds, t.launch), 0, 5) << "launch dated";
        break;
      case EventKind::Burst:
        ++bursts;
        EXPECT_GE(after(told, t.burst), 0) << "burst told before it happened";
        EXPECT_LE(after(told, t.burst), 15) << "burst told late";
        EXPECT_NEAR(*e.altitude_m, t.burst_alt, 20) << "burst altitude";
        break;
      case EventKind::Landing:
        ++landings;
        EXPECT_GE(after(told, t.landing), 0) << "landing told before it happened";
        EXPECT_LE(after(told, t.landing), 120) << "landing told late";
        break;
      default:
        ADD_FAILURE() << "unexpected event " << vorn::station::event_name(e.kind);
    }
  }
  EXPECT_EQ(launches, 1);
  EXPECT_EQ(bursts, 1);
  EXPECT_EQ(landings, 1);
}

// One flight in-process: the simulator's downlink, cut into lines stamped
// with the second they complete in, replayed as a journal through the core.
void fly_in_process(const Flight& f) {
  SCOPED_TRACE(::testing::PrintToString(f));
  vornsim::Downlink downlink(params_of(f), f.utc0, f.noise, "N0CALL-11");
  vornsim::BoardState board;
  vorn::station::StationCore core;
  vorn::station::FlightPhaseTracker tracker;
  core.subscribe(tracker);
  core.replay_started();
  Cutter cutter;
  std::string record;
  const vornsim::FlightTruth& truth = downlink.flight().truth;
  for (long s = 0; s < 40000; ++s) {
    if (truth.landing.happened && s > truth.landing.t + 200) break;
    const std::string stamp = hms(f.utc0 + static_cast<double>(s)) + " ";
    for (const std::string& bytes : downlink.next_second(board))
      cutter.feed(bytes, [&](const std::string& line) {
        record.assign(stamp).append(line);
        core.line_replayed(record);
      });
  }
  ASSERT_TRUE(truth.landing.happened);
  check_events(tracker.events(), {std::fmod(f.utc0 + truth.launch.t, kDay), std::fmod(f.utc0 + truth.burst.t, kDay),
                                  truth.burst.alt, std::fmod(f.utc0 + truth.landing.t, kDay)});
}

std::vector<Flight> hundred_flights() {
  std::vector<Flight> v;
  for (std::uint64_t i = 0; i < 100; ++i) {
    const double noise = i % 2 == 0 ? 0.0 : (i % 4 == 1 ? 0.05 : 0.25);
    // Launch times all over the day, a tenth of them shortly before midnight.
    const double utc0 = i % 10 == 3 ? kDay - 3000 - 37.0 * static_cast<double>(i) : 3600.0 * static_cast<double>(i % 24) + 17;
    const double pad = 60 + 29.0 * static_cast<double>(i % 9);
    // Some bursts set from 26 to 33 km, the others the seed's, near 30 km.
    // (Lower down the parachute falls slower and the burst takes longer to
    // tell: some 25 s at 10 km.)
    const double burst = i % 5 == 4 ? 26000 + 1000.0 * static_cast<double>(i % 8) : 0;
    v.push_back({1000 + i, noise, utc0, pad, burst});
  }
  return v;
}

TEST(SimulatedFlights, HundredFlightsInProcess) {
  const std::vector<Flight> flights = hundred_flights();
  // Two workers (assertions and their traces are per thread).
  auto work = [&](std::size_t first) {
    for (std::size_t i = first; i < flights.size(); i += 2) fly_in_process(flights[i]);
  };
  std::thread other(work, 1);
  work(0);
  other.join();
}

// ---------------------------------------------------------------- the programs

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorn-flight-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value of a number field of a JSON object ("key":123.4), nothing for
// null; fails when the key is not there.
std::optional<double> number_field(const std::string& json, const std::string& key) {
  const std::string k = "\"" + key + "\":";
  const std::size_t at = json.find(k);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << key << " in " << json;
    return std::nullopt;
  }
  const std::size_t v = at + k.size();
  if (json.compare(v, 4, "null") == 0) return std::nullopt;
  return std::strtod(json.c_str() + v, nullptr);
}

std::string text_field(const std::string& json, const std::string& key) {
  const std::string k = "\"" + key + "\":\"";
  const std::size_t at = json.find(k);
  if (at == std::string::npos) return {};
  return json.substr(at + k.size(), json.find('"', at + k.size()) - at - k.size());
}

// The downlink as a journal: each line stamped with the UTC time of the last
// GGA sentence with a right checksum (the second it arrived in, at one fix a
// second; a time that is not 0 to 5 s after the stamp, nor after the last
// good sentence, is a damaged one that the checksum missed, and leaves the
// stamp alone), behind the journal's header.
std::string journal_of(const std::string& bytes, double utc0) {
  std::string out = "Fichier de telemesure  station sol VORN\r\n";
  std::string stamp = hms(utc0), seen;
  Cutter cutter;
  cutter.feed(bytes, [&](const std::string& line) {
    const std::size_t d = line.find("$GPGGA,");
    if (d != std::string::npos && line.size() > d + 13 &&
        vorn::station::nmea_checksum(line, d) == vorn::station::ChecksumCheck::Right) {
      const std::string next = line.substr(d + 7, 2) + ":" + line.substr(d + 9, 2) + ":" + line.substr(d + 11, 2);
      bool digits = true;
      for (char c : next) digits = digits && (c == ':' || (c >= '0' && c <= '9'));
      auto step = [](const std::string& from, const std::string& to) {
        return std::fmod(seconds_of(to) - seconds_of(from) + kDay, kDay);
      };
      // After a stretch without a good sentence, two that agree move it on.
      if (digits && (step(stamp, next) <= 5 || (!seen.empty() && step(seen, next) > 0 && step(seen, next) <= 5)))
        stamp = next;
      if (digits) seen = next;
    }
    out += stamp + " " + line + "\r\n";
  });
  return out;
}

TEST_F(Programs, SimulatorTruthAgainstDecodersEventsAndSummary) {
  const Flight flights[] = {
      {7, 0.0, 36000, 120, 0},
      {8, 0.2, kDay - 4000, 200, 0},  // across midnight, with noise
      {9, 0.1, 50000, 90, 27000},
      {10, 0.0, 80000, 150, 0},
  };
  // The simulators in parallel, each to a file, as fast as they go.
  std::vector<std::thread> sims;
  std::vector<int> codes(std::size(flights), -1);
  for (std::size_t i = 0; i < std::size(flights); ++i) {
    const Flight& f = flights[i];
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd,
                  "'%s' --quiet --speed 0 --seed %llu --noise %g --utc %s --pad %g --burst %g --after-landing 300 "
                  "--truth '%s' '%s'",
                  VORN_SIM_BINARY, static_cast<unsigned long long>(f.seed), f.noise,
                  (hms(f.utc0).substr(0, 2) + hms(f.utc0).substr(3, 2) + hms(f.utc0).substr(6, 2)).c_str(), f.pad,
                  f.burst > 0 ? f.burst : 0.0, (dir_ / ("truth" + std::to_string(i) + ".json")).c_str(),
                  (dir_ / ("downlink" + std::to_string(i))).c_str());
    std::string c = cmd;
    if (f.burst == 0) c.replace(c.find(" --burst 0"), 10, "");
    sims.emplace_back([c, &codes, i] { codes[i] = std::system(c.c_str()); });
  }
  for (std::thread& t : sims) t.join();

  for (std::size_t i = 0; i < std::size(flights); ++i) {
    SCOPED_TRACE(::testing::PrintToString(flights[i]));
    ASSERT_EQ(codes[i], 0);
    const std::string truth = read_all(dir_ / ("truth" + std::to_string(i) + ".json"));
    const std::string bytes = read_all(dir_ / ("downlink" + std::to_string(i)));
    EXPECT_LT(bytes.size(), 3u << 20) << "a flight is a few megabytes at most";
    const fs::path journal = dir_ / ("221220." + std::to_string(i + 1));
    std::ofstream(journal, std::ios::binary) << journal_of(bytes, flights[i].utc0);

    const fs::path events_file = dir_ / ("events" + std::to_string(i));
    const fs::path summary_file = dir_ / ("summary" + std::to_string(i));
    const std::string decode = std::string("'") + VORN_DECODE_BINARY + "' -q ";
    ASSERT_EQ(std::system((decode + "--events '" + journal.string() + "' > '" + events_file.string() + "'").c_str()), 0);
    ASSERT_EQ(std::system((decode + "--summary '" + journal.string() + "' -o '" + summary_file.string() + "'").c_str()), 0);

    // The phase events (the data's age tells its own, with a noisy link):
    // exactly one of each, in time.
    std::vector<FlightEvent> events;
    std::istringstream lines(read_all(events_file));
    for (std::string line; std::getline(lines, line);) {
      FlightEvent e;
      const std::string name = text_field(line, "event");
      if (name != "launch" && name != "burst" && name != "float" && name != "landing") continue;
      e.kind = name == "launch" ? EventKind::Launch : name == "burst" ? EventKind::Burst
             : name == "landing" ? EventKind::Landing : EventKind::Alarm;
      e.journal_time = text_field(line, "journal_time");
      e.utc_seconds = number_field(line, "utc_seconds");
      e.altitude_m = number_field(line, "altitude_m");
      EXPECT_EQ(text_field(line, "source"), "gga");
      events.push_back(e);
    }
    const std::optional<double> launch = number_field(truth, "launch_utc"), burst = number_field(truth, "burst_utc"),
                                burst_alt = number_field(truth, "burst_altitude_m"),
                                landing = number_field(truth, "landing_utc");
    ASSERT_TRUE(launch && burst && burst_alt && landing) << truth;
    check_events(events, {*launch, *burst, *burst_alt, *landing});

    // The summary against the truth, under the same names.
    const std::string summary = read_all(summary_file);
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1) << "one JSON object";
    EXPECT_NEAR(after(*number_field(summary, "launch_utc"), *launch), 0, 5);
    EXPECT_NEAR(after(*number_field(summary, "burst_utc"), *burst), 0, 2);
    EXPECT_NEAR(*number_field(summary, "burst_altitude_m"), *burst_alt, 20);
    EXPECT_NEAR(*number_field(summary, "max_altitude_m"), *number_field(truth, "max_altitude_m"), 20);
    EXPECT_NEAR(after(*number_field(summary, "landing_utc"), *landing), 0, 5);
    EXPECT_NEAR(*number_field(summary, "landing_latitude"), *number_field(truth, "landing_latitude"), 1e-4);
    EXPECT_NEAR(*number_field(summary, "landing_longitude"), *number_field(truth, "landing_longitude"), 1e-4);
    EXPECT_NEAR(*number_field(summary, "duration_s"), *number_field(truth, "duration_s"), 8);
    EXPECT_NEAR(*number_field(summary, "ascent_rate_m_s"), *number_field(truth, "ascent_rate_m_s"), 0.05);
    EXPECT_NEAR(*number_field(summary, "descent_rate_m_s"), *number_field(truth, "descent_rate_m_s"), 0.3);
    EXPECT_GT(*number_field(summary, "fixes_accepted"), 1000);
    if (flights[i].noise > 0) EXPECT_GT(*number_field(summary, "rejected_checksum"), 0);
  }
}

}  // namespace

namespace {

// A flight cut short tells only what happened; without a pad wait the
// launch is the very start.
TEST_F(Programs, TruthOfAFlightCutShort) {
  const fs::path truth = dir_ / "truth.json";
  const std::string cmd = std::string("'") + VORN_SIM_BINARY + "' --quiet --speed 0 --utc 235950 --duration 600 --truth '" +
                          truth.string() + "' '" + (dir_ / "downlink").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string t = read_all(truth);
  EXPECT_EQ(*number_field(t, "launch_utc"), 86390) << t;
  for (const char* k : {"burst_utc", "burst_altitude_m", "landing_utc", "landing_latitude", "duration_s",
                        "descent_rate_m_s"})
    EXPECT_FALSE(number_field(t, k)) << k << " in " << t;
}

}  // namespace
