// The flight phases, the accepted positions and the landing predictor on the
// real flights shared beside the source tree (tests/support/real_flights.h),
// and on variants the test makes of them: a receiver's cold start before the
// first fix, a launch site at 3,000 m, damaged fixes whose checksum is still
// right and fixes at 0,0, journals that start in the ascent or the descent,
// and a flight cut 8 km above the ground while another balloon and a chase
// car go on beaconing APRS. Each flight must tell exactly one launch (within
// 30 s of the truth), one burst (told from 1 s before to 20 s after it) and
// one landing (told at most 120 s after the touchdown). Skipped when the
// shared flights are not there.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "station/flight_phase.h"
#include "station/landing_predictor.h"
#include "station/station_core.h"
#include "tests/support/case_print.h"
#include "tests/support/real_flights.h"
#include "tests/support/test_files.h"

namespace {

namespace t = vorn::testing;
using vorn::station::EventKind;
using vorn::station::FlightEvent;

const char* const kFlights[] = {"eoss322", "eoss323", "eoss339"};

using Records = std::vector<t::GgaRecordLine>;

struct Flight {
  std::string name;
  Records records;
  t::FlightTruth truth;
};

// The shared flight, or nothing (the test then skips).
std::optional<Flight> load(const std::string& name) {
  const std::string dir = t::real_flights_dir();
  if (dir.empty()) return std::nullopt;
  const std::optional<t::FlightTruth> truth = t::flight_truth(dir, name);
  if (!truth) return std::nullopt;
  return Flight{name, t::journal_records(t::read_file(dir + "/" + name + ".journal")), *truth};
}

#define LOAD_OR_SKIP(var, name)                                                       \
  const std::optional<Flight> var = load(name);                                       \
  if (!var) GTEST_SKIP() << "no shared flight " << name << " (VORN_REAL_FLIGHTS)"

bool is_gga(const t::GgaRecordLine& r) { return r.fields.size() > 9; }
double altitude_of(const t::GgaRecordLine& r) { return std::stod(r.fields[9]); }

std::vector<std::string> lines_of(const Records& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(t::record_line(r));
  return out;
}

// What the station's trackers make of a journal's lines, replayed through the core.
struct Outcome {
  std::vector<FlightEvent> events;
  vorn::station::FlightSummary summary;
  std::optional<double> ground;
  std::string ground_text;
  std::optional<double> landing_lat, landing_lon;  // the last prediction's
};

Outcome replay(const std::vector<std::string>& lines, const vorn::station::PayloadSettings& payload = {}) {
  vorn::station::StationCore core;
  vorn::station::FlightPhaseTracker tracker;
  vorn::station::LandingPredictor predictor;
  tracker.set_payload(payload);
  predictor.set_payload(payload);
  predictor.set_predict_each_fix(false);
  core.subscribe(tracker);
  core.subscribe(predictor);
  core.replay_started();
  for (const std::string& l : lines) core.line_replayed(l);
  Outcome r;
  r.events = tracker.events();
  r.summary = tracker.summary();
  r.ground = predictor.ground_altitude();
  r.ground_text = predictor.ground_text();
  const vorn::station::LandingOutlook& o = predictor.predict();
  for (const auto* p : {&o.descent, &o.burst_now})
    if (*p) {
      r.landing_lat = (*p)->landing_latitude;
      r.landing_lon = (*p)->landing_longitude;
      break;
    }
  return r;
}

int count(const Outcome& r, EventKind k) {
  int n = 0;
  for (const FlightEvent& e : r.events) n += e.kind == k;
  return n;
}
const FlightEvent* find(const Outcome& r, EventKind k) {
  for (const FlightEvent& e : r.events)
    if (e.kind == k) return &e;
  return nullptr;
}
double told(const FlightEvent& e) { return t::seconds_of(e.journal_time); }

// The three lines of the "Done when": one launch, one burst, one landing, in time.
void check_whole_flight(const Outcome& r, const t::FlightTruth& truth) {
  ASSERT_EQ(count(r, EventKind::Launch), 1);
  ASSERT_EQ(count(r, EventKind::Burst), 1);
  ASSERT_EQ(count(r, EventKind::Landing), 1);
  EXPECT_EQ(count(r, EventKind::Float), 0);
  ASSERT_TRUE(r.summary.launch_utc);
  EXPECT_NEAR(*r.summary.launch_utc, truth.launch.utc, 30);
  const double burst_told = told(*find(r, EventKind::Burst)) - truth.burst.utc;
  EXPECT_GE(burst_told, -1);
  EXPECT_LE(burst_told, 20);
  const double landing_told = told(*find(r, EventKind::Landing)) - truth.land.utc;
  EXPECT_GE(landing_told, 0);
  EXPECT_LE(landing_told, 120);
  EXPECT_NEAR(*r.summary.burst_altitude_m, truth.burst.altitude, 1);
}

// ------------------------------------------------------------------ variants

// A receiver's cold start on the pad before the first fix, as EOSS-339's:
// for 30 s 280 m high, falling to 320 m below the pad within 40 s, then
// back up to the pad over 80 s, the position wandering by tens of metres.
Records with_cold_start(const Records& records) {
  const auto first = std::find_if(records.begin(), records.end(), is_gga);
  const double t0 = t::seconds_of(first->stamp), pad = altitude_of(*first);
  const double lat = t::angle_of(first->fields[2], first->fields[3]);
  const double lon = t::angle_of(first->fields[4], first->fields[5]);
  Records out;
  for (int i = 150; i > 0; --i) {
    const double s = 150 - i;  // seconds from the cold start's first fix
    double dz;
    if (s < 30) dz = 280;
    else if (s < 70) dz = 280 - 600 * (s - 30) / 40;
    else dz = -320 * std::exp(-(s - 70) / 20);
    t::GgaRecordLine r = *first;
    r.stamp = t::hms(t0 - i);
    char hhmmss[32];
    std::snprintf(hhmmss, sizeof hhmmss, "%s.00", (r.stamp.substr(0, 2) + r.stamp.substr(3, 2) + r.stamp.substr(6, 2)).c_str());
    r.fields[1] = hhmmss;
    r.fields[2] = t::nmea_angle(lat + 0.0004 * std::sin(s / 17), 2);
    r.fields[4] = t::nmea_angle(lon + 0.0005 * std::cos(s / 23), 3);
    char alt[16];
    std::snprintf(alt, sizeof alt, "%.1f", pad + dz);
    r.fields[9] = alt;
    out.push_back(r);
  }
  out.insert(out.end(), records.begin(), records.end());
  return out;
}

// Every altitude moved by `dz` metres (a launch site higher up).
Records shifted(Records records, double dz) {
  for (auto& r : records)
    if (is_gga(r)) {
      char alt[16];
      std::snprintf(alt, sizeof alt, "%.1f", altitude_of(r) + dz);
      r.fields[9] = alt;
    }
  return records;
}

// Noise on the link: every 97th fix with two damaged characters whose
// changes cancel in the checksum (the latitude's tens of degrees and the
// altitude's first digit, each one bit off: a fix 1,100 km away), every
// 131st at 0,0 with a right checksum, every 53rd with a wrong checksum.
std::vector<std::string> noisy(const Records& records) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    t::GgaRecordLine r = records[i];
    if (!is_gga(r)) {
      out.push_back(t::record_line(r));
      continue;
    }
    std::string line = t::record_line(r);
    if (i % 97 == 50) {
      const std::size_t lat = line.find(',', line.find(',') + 1) + 1;
      const std::size_t alt = line.find(r.fields[9], lat + 20);
      line[lat] = static_cast<char>(line[lat] ^ 1);
      line[alt] = static_cast<char>(line[alt] ^ 1);
    } else if (i % 131 == 60) {
      r.fields[2] = "0000.0000";
      r.fields[4] = "00000.0000";
      line = t::record_line(r);
    } else if (i % 53 == 7) {
      line[line.size() - 1] = line.back() == '0' ? '1' : '0';
    }
    out.push_back(line);
  }
  return out;
}

// The journal from its record `from` on.
Records from_record(const Records& records, long from) { return Records(records.begin() + from, records.end()); }

// The payload falls silent (behind a hill) once it comes down through
// `height` metres above the pad after the burst.
Records cut_below(const Records& records, const t::FlightTruth& truth, double height) {
  Records out;
  for (long i = 0; i < static_cast<long>(records.size()); ++i) {
    if (i > truth.burst.index && is_gga(records[i]) && altitude_of(records[i]) < truth.pad + height) break;
    out.push_back(records[i]);
  }
  return out;
}

// An APRS position report with the balloon symbol (the layout the station
// decodes), altitude in feet.
std::string aprs_line(const std::string& stamp, const std::string& source, double lat, double lon, double alt_m) {
  const double alat = std::fabs(lat), alon = std::fabs(lon);
  char b[160];
  std::snprintf(b, sizeof b, "%s %s>APRS,WIDE2-1:!%02d%05.2f%c/%03d%05.2f%cO090/010/A=%06ld", stamp.c_str(),
                source.c_str(), static_cast<int>(alat), (alat - std::floor(alat)) * 60, lat < 0 ? 'S' : 'N',
                static_cast<int>(alon), (alon - std::floor(alon)) * 60, lon < 0 ? 'W' : 'E',
                std::lround(std::max(0.0, alt_m) / 0.3048));
  return b;
}

// Another balloon (K0XYZ-11, 30 km north of ours, 2 km lower, every 30 s)
// and a chase car (KC0CAR-9, on the ground 15 km behind, every 60 s),
// beaconing during the flight and for 40 minutes after its last line.
std::vector<std::string> with_others(const Records& records, const t::FlightTruth& truth) {
  std::vector<std::string> out;
  double lat = truth.launch.latitude, lon = truth.launch.longitude, alt = truth.pad;
  double last_t = 0;
  auto beacon = [&](double s) {
    const std::string stamp = t::hms(s);
    const long k = std::lround(s);
    if (k % 30 == 0) out.push_back(aprs_line(stamp, "K0XYZ-11", lat + 0.27, lon, std::max(truth.pad, alt - 2000)));
    if (k % 60 == 15) out.push_back(aprs_line(stamp, "KC0CAR-9", lat, lon - 0.17, truth.pad));
  };
  for (const auto& r : records) {
    if (is_gga(r)) {
      lat = t::angle_of(r.fields[2], r.fields[3]);
      lon = t::angle_of(r.fields[4], r.fields[5]);
      alt = altitude_of(r);
    }
    out.push_back(t::record_line(r));
    const double s = t::seconds_of(r.stamp);
    if (s != last_t) beacon(s);
    last_t = s;
  }
  // After the payload's last line: the other balloon goes on down at 6 m/s, drifting east.
  for (int i = 1; i <= 2400; ++i) {
    alt -= 6;
    lon += 0.0001;
    beacon(last_t + i);
  }
  return out;
}

// ------------------------------------------------------------------ tests

TEST(RealFlights, EachTellsOneLaunchOneBurstOneLandingAlsoAfterAColdStart) {
  for (const char* name : kFlights) {
    LOAD_OR_SKIP(f, name);
    for (const bool cold : {false, true}) {
      SCOPED_TRACE(std::string(name) + (cold ? " with a cold start" : ""));
      const Outcome r = replay(lines_of(cold ? with_cold_start(f->records) : f->records));
      check_whole_flight(r, f->truth);
      // The predictor's ground is the pad's, whether or not the cold start came first.
      ASSERT_TRUE(r.ground);
      EXPECT_NEAR(*r.ground, f->truth.pad, 10);
      EXPECT_EQ(r.ground_text.rfind("sol: altitude du pad (", 0), 0u) << r.ground_text;
      EXPECT_NEAR(*r.summary.launch_altitude_m, f->truth.pad, 10);
    }
  }
}

TEST(RealFlights, ALaunchSiteAt3000MetresGetsItsLaunch) {
  for (const char* name : kFlights) {
    LOAD_OR_SKIP(f, name);
    SCOPED_TRACE(name);
    const double dz = 3000 - f->truth.pad;
    t::FlightTruth truth = f->truth;
    truth.burst.altitude += dz;
    const Outcome r = replay(lines_of(shifted(f->records, dz)));
    check_whole_flight(r, truth);
    EXPECT_NEAR(*r.summary.launch_altitude_m, 3000, 10);
    EXPECT_NEAR(*r.ground, 3000, 10);
  }
}

TEST(RealFlights, DamagedFixesAreRefusedByReasonAndChangeNoEvent) {
  for (const char* name : kFlights) {
    LOAD_OR_SKIP(f, name);
    SCOPED_TRACE(name);
    const Outcome clean = replay(lines_of(f->records));
    const Outcome r = replay(noisy(f->records));
    check_whole_flight(r, f->truth);
    EXPECT_GT(r.summary.rejected_jump, 50) << "the fixes 1,100 km away";
    EXPECT_GT(r.summary.rejected_zero_position, 50);
    EXPECT_GT(r.summary.rejected_checksum, 100);
    EXPECT_EQ(r.summary.fixes_rejected, r.summary.rejected_jump + r.summary.rejected_zero_position +
                                            r.summary.rejected_checksum + r.summary.rejected_time +
                                            r.summary.rejected_altitude + r.summary.rejected_no_altitude);
    EXPECT_EQ(r.summary.max_altitude_m, clean.summary.max_altitude_m);
    EXPECT_EQ(r.summary.landing_latitude, clean.summary.landing_latitude);
  }
}

TEST(RealFlights, JournalsThatStartInTheAscentOrTheDescent) {
  for (const char* name : kFlights) {
    LOAD_OR_SKIP(f, name);
    SCOPED_TRACE(name);
    const t::FlightTruth& truth = f->truth;
    const Outcome ascent = replay(lines_of(from_record(f->records, (truth.launch.index + truth.burst.index) / 2)));
    EXPECT_EQ(count(ascent, EventKind::Launch), 0);
    ASSERT_EQ(count(ascent, EventKind::Burst), 1);
    EXPECT_LE(told(*find(ascent, EventKind::Burst)) - truth.burst.utc, 20);
    ASSERT_EQ(count(ascent, EventKind::Landing), 1);
    EXPECT_LE(told(*find(ascent, EventKind::Landing)) - truth.land.utc, 120);

    const Outcome descent = replay(lines_of(from_record(f->records, (truth.burst.index + truth.land.index) / 2)));
    EXPECT_EQ(count(descent, EventKind::Launch), 0);
    EXPECT_EQ(count(descent, EventKind::Burst), 0);
    ASSERT_EQ(count(descent, EventKind::Landing), 1);
    EXPECT_LE(told(*find(descent, EventKind::Landing)) - truth.land.utc, 120);
  }
}

// Cut 8 km above the ground, with another balloon and a chase car on the
// channel during and after: the last predicted landing stays where the
// payload's own fixes put it, and their reports make no event.
TEST(RealFlights, ACutFlightWithOtherTransmittersKeepsItsPrediction) {
  for (const char* name : kFlights) {
    LOAD_OR_SKIP(f, name);
    SCOPED_TRACE(name);
    const Records cut = cut_below(f->records, f->truth, 8000);
    const Outcome alone = replay(lines_of(cut));
    const Outcome crowded = replay(with_others(cut, f->truth));
    ASSERT_TRUE(alone.landing_lat && crowded.landing_lat);
    EXPECT_LE(vorn::station::ground_distance_m(*alone.landing_lat, *alone.landing_lon, *crowded.landing_lat,
                                               *crowded.landing_lon),
              100);
    ASSERT_EQ(crowded.events.size(), alone.events.size());
    for (std::size_t i = 0; i < alone.events.size(); ++i) {
      EXPECT_EQ(crowded.events[i].kind, alone.events[i].kind);
      EXPECT_EQ(crowded.events[i].journal_time, alone.events[i].journal_time);
    }
    EXPECT_EQ(crowded.summary.payload_callsign, "") << "neither is the payload";
    EXPECT_GT(crowded.summary.other_aprs_reports, 100);

    // Named in the settings, the other balloon is followed instead: its
    // reports then carry the track after the payload's last fix.
    vorn::station::PayloadSettings named;
    named.callsigns = {"K0XYZ-11"};
    const Outcome followed = replay(with_others(cut, f->truth), named);
    EXPECT_EQ(followed.summary.payload_callsign, "K0XYZ-11");
  }
}

// vorn-decode's reports of the shared flights against the ones recorded
// beside this test (made again by VORN_REWRITE_GOLDEN=1, the diff reviewed).
TEST(RealFlights, DecodeSummaryAndEventsAsRecorded) {
  for (const char* name : kFlights) {
    LOAD_OR_SKIP(f, name);
    SCOPED_TRACE(name);
    const std::string journal = t::real_flights_dir() + "/" + name + ".journal";
    for (const char* option : {"summary", "events"}) {
      const std::string out = ::testing::TempDir() + name + "." + option;
      const std::string cmd = std::string("'") + VORN_DECODE_BINARY + "' -q --" + option + " '" + journal + "' -o '" +
                              out + "'";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      const std::string golden = t::source_path(std::string("tests/e2e/flight/real/") + name + "." + option);
      if (std::getenv("VORN_REWRITE_GOLDEN")) t::write_file(golden, t::read_file(out));
      EXPECT_EQ(t::read_file(out), t::read_file(golden)) << "vorn-decode --" << option << " " << name;
    }
  }
}

}  // namespace
