// The flight-phase tracker on scripted flights fed as journal lines through
// the station core: the phases and events of clean and damaged streams, the
// summary, the checksum check and the distances.
#include "station/flight_phase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "station/nmea_checksum.h"
#include "station/station_core.h"
#include "tests/support/case_print.h"

namespace {

using vorn::station::EventKind;
using vorn::station::FlightEvent;
using vorn::station::FlightPhase;
using vorn::station::FlightPhaseTracker;

// A fix of a scripted flight: UTC seconds (carried on past midnight).
struct Point {
  // Not folded at midnight: a flight begun at 85500 runs on past 86400, and hms and gga each take
  // the time modulo a day when they write it.
  double utc = 0;
  double lat = 0, lon = 0, alt = 0;
};

// A stretch of the flight: so many seconds at a vertical speed.
struct Segment {
  // Cut to a whole number when the flight is built, and so also the count of fixes the stretch
  // gives.
  double seconds;
  double vz;
};

// One fix a second from utc0, starting at `ground` metres, drifting east at
// `v_east` m/s while airborne; never below the ground once it left it. The
// receiver's altitude jitters by 1.5 m.
std::vector<Point> fly(double utc0, double ground, const std::vector<Segment>& segments, double v_east = 8.0,
                       double start_alt = -1) {
  // The fixed seed gives the same jitter on every run. The noise goes on the reported altitude
  // only, never into `alt`, so errors do not add up along the flight.
  std::mt19937 rng(7);
  std::normal_distribution<double> jitter(0.0, 1.5);
  std::vector<Point> out;
  // A negative `start_alt` stands for the ground; a value from 0 up starts the journal with the
  // balloon already in the air.
  double t = utc0, alt = start_alt >= 0 ? start_alt : ground, lat = 45.0, lon = 5.0;
  for (const Segment& s : segments) {
    for (int i = 0; i < static_cast<int>(s.seconds); ++i) {
      // The fix is written before the step is taken, so a stretch opens at the altitude where the
      // last one ended: the standard climb has 150 m at 300 s, 155 m at 301 s, and 5150 m at 1300
      // s, which is the first fix of the fall.
      out.push_back({t, lat, lon, alt + jitter(rng)});
      // The clamp turns a descent that is longer than needed into a rest on the ground, which is
      // how one segment can hold both the touchdown and the wait after it.
      alt = std::max(ground, alt + s.vz);
      // Metres east over the radius of the parallel give radians, then degrees: 8 m/s at 45
      // degrees north is about 0.0001 degree a second. The longitude stands still on the ground,
      // so the last fix also marks the landing place.
      if (alt > ground) lon += v_east / (6371000.0 * std::cos(lat * M_PI / 180)) * 180 / M_PI;
      t += 1;
    }
  }
  return out;
}

// The standard flight: 300 s on the pad at 150 m, 1000 s up at 5 m/s, a
// minute's fall at 30 m/s after the burst, down at 6 m/s to the ground, 400 s
// there.
constexpr double kUtc0 = 36000;  // 10:00:00
// The burst altitude follows from the segments of standard_flight: 150 + 1000 * 5 = 5150 m. These
// constants have to change together with the segments.
constexpr double kLaunch = kUtc0 + 300, kBurst = kUtc0 + 1300, kBurstAlt = 5150;
// The fast minute takes 60 * 30 = 1800 m off, from 5150 to 3350 m. The 3200 m left above the pad
// last 533.3 s at 6 m/s, so the touchdown falls at about 37893 s.
constexpr double kTouchdown = kBurst + 60 + 3200.0 / 6.0;
std::vector<Point> standard_flight(double utc0 = kUtc0) {
  // The 934 s at -6 m/s are 534 s to reach the ground and 400 s lying there, long enough for a
  // landing to be recognised.
  return fly(utc0, 150, {{300, 0}, {1000, 5}, {60, -30}, {934, -6}});
}

std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string hms(double utc) {
  // Folds the time into one day and drops the fraction: 86403 becomes 00:00:03.
  const long s = static_cast<long>(std::floor(std::fmod(utc, 86400.0)));
  return two(static_cast<int>(s / 3600)) + ":" + two(static_cast<int>(s / 60 % 60)) + ":" + two(static_cast<int>(s % 60));
}

// Right ends the sentence with its true checksum, Wrong with one that cannot match, None with no
// star or digits at all.
enum class Sum { Right, Wrong, None };

// The GGA sentence of a fix, as the payload's receiver writes it.
std::string gga(const Point& p, Sum sum = Sum::Right, char quality = '1') {
  // The time in whole hundredths of a second. Rounding once and then splitting the integer lets a
  // carry run through to minutes and hours, so that no field can read 60.
  const long cs = std::lround(std::fmod(p.utc, 86400.0) * 100);
  // Degrees in ten-thousandths of a minute (60 * 10000 to a degree): 45.5 gives 27300000, which
  // splits into 45 degrees, 30 minutes and 0000, written 4530.0000. The sign goes into the
  // hemisphere letter instead.
  const long la = std::lround(std::fabs(p.lat) * 600000), lo = std::lround(std::fabs(p.lon) * 600000);
  char body[160];
  std::snprintf(body, sizeof body, "GPGGA,%02ld%02ld%02ld.%02ld,%02ld%02ld.%04ld,%c,%03ld%02ld.%04ld,%c,%c,08,1.0,%.1f,M,47.3,M,,",
                cs / 360000, cs / 6000 % 60, cs / 100 % 60, cs % 100, la / 600000, la / 10000 % 60, la % 10000,
                p.lat < 0 ? 'S' : 'N', lo / 600000, lo / 10000 % 60, lo % 10000, p.lon < 0 ? 'W' : 'E', quality,
                p.alt);
  // The NMEA checksum is the XOR of the characters between '$' and '*', so the body is built
  // without either of them.
  unsigned x = 0;
  for (const char* c = body; *c; ++c) x ^= static_cast<unsigned char>(*c);
  // XOR with a value other than zero always changes the sum, so this one is wrong for every body.
  if (sum == Sum::Wrong) x ^= 0x21;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", x);
  return std::string("$") + body + (sum == Sum::None ? "" : tail);
}

// A journal line: its time stamp (the station's clock, 3 s after the fix's
// UTC time) and its text.
struct Line {
  // In seconds that may run past midnight, like those of Point; hms folds them when the line is
  // replayed.
  double stamp;
  std::string text;
};

std::vector<Line> lines_of(const std::vector<Point>& fixes) {
  std::vector<Line> out;
  for (const Point& p : fixes) out.push_back({p.utc + 3, gga(p)});
  return out;
}

// The lag that lines_of writes into its stamps as well. Both have to be the same, since the limits
// on how late an event is told add this constant.
constexpr double kStampLag = 3;

// Replays the lines through a station core into a tracker.
struct Replay {
  // The tracker is subscribed before the replay starts, so it is told of the session's start and
  // of every line after it. The members are built before this body runs, and the whole journal has
  // been replayed when the constructor returns.
  explicit Replay(const std::vector<Line>& lines) {
    core.subscribe(tracker);
    core.replay_started();
    for (const Line& l : lines) core.line_replayed(hms(l.stamp) + " " + l.text);
  }
  std::vector<EventKind> kinds() const {
    std::vector<EventKind> k;
    for (const FlightEvent& e : tracker.events()) k.push_back(e.kind);
    return k;
  }
  // Gives the first event of the kind, so the first flight's when there are two, and null when
  // there is none. The pointer must not be used after the Replay is gone.
  const FlightEvent* find(EventKind k) const {
    for (const FlightEvent& e : tracker.events())
      if (e.kind == k) return &e;
    return nullptr;
  }
  vorn::station::StationCore core;
  FlightPhaseTracker tracker;
};

// Seconds of the day of a "hh:mm:ss" text.
double seconds_of(const std::string& hhmmss) {
  // Reads fixed columns, so each field needs its two digits, as hms writes them.
  return std::stoi(hhmmss.substr(0, 2)) * 3600 + std::stoi(hhmmss.substr(3, 2)) * 60 + std::stoi(hhmmss.substr(6, 2));
}

// How long after `truth` (seconds, possibly past midnight) the event's line came.
double late(const FlightEvent& e, double truth) {
  // The journal time has lost its day, so the difference is taken to the nearest multiple of
  // 86400. For a burst at 86800 told at 00:06:53 (413 s), 413 - 86800 = -86387 becomes 13 s late.
  // A negative result means the event was told before it happened.
  return std::remainder(seconds_of(e.journal_time) - truth, 86400.0);
}

// Has to stand above kCases, which copies it: both are filled at run time, in the order they have
// in the source.
const std::vector<EventKind> kWholeFlight = {EventKind::Launch, EventKind::Burst, EventKind::Landing};

struct Case {
  const char* name;
  // A function rather than the lines themselves, so that a flight is built when its case runs and
  // not for the whole table at program start.
  std::function<std::vector<Line>()> lines;
  std::vector<EventKind> events;
  FlightPhase phase;
  const char* missing = "";  // part of the snapshot's text of what is missing
  // Zero turns off the check of the event times, for flights that do not have the standard shape.
  double utc0 = 0;  // for the standard flight from this time: its events where they belong
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// a failing case would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { vorn::testing::CasePrint(os, c.name); }

// Every nth fix changed by f.
std::vector<Line> damaged(std::vector<Point> fixes, int n, const std::function<Line(const Point&)>& f) {
  // Hits the indices n-1, 2n-1 and so on: with n = 4 these are 3, 7, 11, with n = 1 every fix. For
  // n above 1 the stream thus opens on a good fix. `f` returns the whole line, its stamp included.
  std::vector<Line> out;
  for (std::size_t i = 0; i < fixes.size(); ++i)
    out.push_back(i % n == n - 1 ? f(fixes[i]) : Line{fixes[i].utc + kStampLag, gga(fixes[i])});
  return out;
}

const Case kCases[] = {
    {"a whole flight", [] { return lines_of(standard_flight()); }, kWholeFlight, FlightPhase::Landed, "", kUtc0},
    {"every checksum wrong",
     [] { return damaged(standard_flight(), 1, [](const Point& p) { return Line{p.utc, gga(p, Sum::Wrong)}; }); },
     {}, FlightPhase::Unknown, "somme de contr\xF4le fausse"},
    {"no checksum at all",
     [] { return damaged(standard_flight(), 1, [](const Point& p) { return Line{p.utc, gga(p, Sum::None)}; }); },
     {}, FlightPhase::Unknown, "somme de contr\xF4le absente"},
    {"wild altitudes with wrong checksums among the good fixes",
     [] {
       return damaged(standard_flight(), 4, [](const Point& p) {
         Point q = p;
         // Each value goes against the flight: 0 m during the climb would look like a fall, and
         // 45000 m after the burst would be a new highest point. One fix in four is replaced, and
         // only its checksum tells it apart.
         q.alt = p.utc < kBurst ? 0 : 45000;
         return Line{p.utc + kStampLag, gga(q, Sum::Wrong)};
       });
     },
     kWholeFlight, FlightPhase::Landed, "", kUtc0},
    {"altitude jumps of kilometres with right checksums",
     [] {
       return damaged(standard_flight(), 37, [](const Point& p) {
         Point q = p;
         // The checksum is right here, so the jump itself, 3000 m between fixes a second apart, is
         // what has to give the fix away.
         q.alt = p.utc < kBurst ? p.alt + 3000 : p.alt - 3000;
         return Line{p.utc + kStampLag, gga(q)};
       });
     },
     kWholeFlight, FlightPhase::Landed, "", kUtc0},
    {"single fixes 320 m low after a missed one, within what a balloon falls in 2 s",
     [] {
       const std::vector<Point> f = standard_flight();
       std::vector<Line> out;
       for (std::size_t i = 0; i < f.size(); ++i) {
         // Leaves out index 95 of every 97, so the lowered fix at index 96 comes 2 s after the one
         // before it, and 320 m in 2 s is a fall of 160 m/s.
         if (i % 97 == 95) continue;
         Point p = f[i];
         // By 100 s after the launch the balloon is at 650 m, so in the climb a lowered fix still
         // lies above the pad.
         if (i % 97 == 96 && p.utc > kLaunch + 100) p.alt -= 320;
         out.push_back({p.utc + kStampLag, gga(p)});
       }
       return out;
     },
     kWholeFlight, FlightPhase::Landed, "", kUtc0},
    {"single fixes whose time jumps 40 s or an hour ahead of the journal's clock",
     [] {
       return damaged(standard_flight(), 53, [](const Point& p) {
         Point q = p;
         // Every 53rd fix is hit and 53 is odd, so the hits fall on even and odd seconds in turn
         // and both jumps occur. The stamp is made from the unchanged fix, which keeps the
         // journal's clock true.
         q.utc += static_cast<long>(p.utc) % 2 == 0 ? 40 : 3600;
         return Line{p.utc + kStampLag, gga(q)};
       });
     },
     kWholeFlight, FlightPhase::Landed, "", kUtc0},
    {"fixes hundreds of kilometres away",
     [] {
       return damaged(standard_flight(), 23, [](const Point& p) {
         Point q = p;
         // Four degrees of latitude are some 440 km, crossed in a single second.
         q.lat += 4;
         q.alt += 400;
         return Line{p.utc + kStampLag, gga(q)};
       });
     },
     kWholeFlight, FlightPhase::Landed, "", kUtc0},
    {"a run of fixes from 200 s before, in the ascent and after the burst",
     [] {
       const std::vector<Point> f = standard_flight();
       std::vector<Line> out;
       for (std::size_t i = 0; i < f.size(); ++i) {
         out.push_back({f[i].utc + kStampLag, gga(f[i])});
         // After the fixes at 800 s and 1400 s come 60 old ones, 600 to 659 and 1200 to 1259, all
         // with the current stamp. The second run shows the balloon climbing although the burst
         // was 100 s ago.
         if (i == 800 || i == 1400)
           for (std::size_t k = i - 200; k < i - 140; ++k) out.push_back({f[i].utc + kStampLag, gga(f[k])});
       }
       return out;
     },
     kWholeFlight, FlightPhase::Landed, "", kUtc0},
    {"a flight across midnight", [] { return lines_of(standard_flight(86400 - 900)); }, kWholeFlight,
     FlightPhase::Landed, "", 86400 - 900},
    {"a long wait on the pad", [] { return lines_of(fly(kUtc0, 150, {{3600, 0}})); }, {}, FlightPhase::Pad},
    // LANDED is left when the fixes climb as at a launch.
    {"a second flight after the landing",
     [] { return lines_of(fly(kUtc0, 150, {{300, 0}, {1000, 5}, {60, -30}, {934, -6}, {400, 0}, {600, 5}, {60, -30}, {500, -6}, {200, 0}})); },
     {EventKind::Launch, EventKind::Burst, EventKind::Landing, EventKind::Launch, EventKind::Burst, EventKind::Landing},
     FlightPhase::Landed},
    {"a slow drift up and down on the pad",
     [] { return lines_of(fly(kUtc0, 150, {{300, 0}, {20, 1.2}, {40, 0}, {20, -1.2}, {300, 0}})); }, {},
     FlightPhase::Pad},
    {"a journal that starts in the ascent at 3 km",
     [] { return lines_of(fly(kUtc0, 150, {{800, 5}, {1600, -6}}, 8.0, 3000)); },
     {EventKind::Burst, EventKind::Landing}, FlightPhase::Landed},
    {"a journal that starts climbing at 400 m",
     [] { return lines_of(fly(kUtc0, 150, {{800, 5}, {1000, -6}}, 8.0, 400)); },
     {EventKind::Burst, EventKind::Landing}, FlightPhase::Landed},
    {"a journal that starts in the descent",
     [] { return lines_of(fly(kUtc0, 150, {{1000, -6}}, 8.0, 4000)); }, {EventKind::Landing},
     FlightPhase::Landed},
    {"a float before the burst",
     [] { return lines_of(fly(kUtc0, 150, {{300, 0}, {1600, 5}, {600, 0}, {1500, -6}})); },
     {EventKind::Launch, EventKind::Float, EventKind::Burst, EventKind::Landing}, FlightPhase::Landed},
    {"a level stretch below 5,000 m is no float",
     [] { return lines_of(fly(kUtc0, 150, {{300, 0}, {600, 5}, {600, 0}, {600, 5}, {1400, -6}})); },
     kWholeFlight, FlightPhase::Landed},
    {"holes of two minutes in the ascent and the descent",
     [] {
       std::vector<Line> out;
       // Both limits are left in, so the fixes on either side of a hole are 120 s apart. The
       // second hole ends at about 1190 m, still in the air, and the touchdown itself is seen.
       for (const Point& p : standard_flight())
         if (!(p.utc > kUtc0 + 700 && p.utc < kUtc0 + 820) && !(p.utc > kBurst + 300 && p.utc < kBurst + 420))
           out.push_back({p.utc + kStampLag, gga(p)});
       return out;
     },
     kWholeFlight, FlightPhase::Landed, "", kUtc0},
    {"fixes without position (quality 0) for a while on the pad",
     [] {
       return damaged(fly(kUtc0, 150, {{600, 0}}), 1, [](const Point& p) {
         // n is 1, so this makes every line: quality 1 for the first 300 s, then quality 0. The
         // phase reached before has to survive the loss of the position.
         return Line{p.utc + kStampLag, gga(p, Sum::Right, p.utc > kUtc0 + 300 ? '0' : '1')};
       });
     },
     {}, FlightPhase::Pad, "GPS sans position"},
    {"a stream that starts on fixes at a wrong place",
     [] {
       std::vector<Line> out;
       // Five fixes that agree with each other and have right checksums, from 10 s to 6 s before
       // the flight. The tracker has to give this place up when the real fixes begin thousands of
       // kilometres away.
       for (int i = 0; i < 5; ++i) out.push_back({kUtc0 - 10 + i + kStampLag, gga({kUtc0 - 10 + i, 0.5, 0.5, 9000})});
       for (const Line& l : lines_of(standard_flight())) out.push_back(l);
       return out;
     },
     kWholeFlight, FlightPhase::Landed, "", kUtc0},
};

class Phases : public ::testing::TestWithParam<Case> {};

TEST_P(Phases, EventsAndFinalPhase) {
  const Case& c = GetParam();
  const Replay run(c.lines());
  EXPECT_EQ(run.kinds(), c.events);
  EXPECT_EQ(run.tracker.phase(), c.phase) << vorn::station::phase_name(run.tracker.phase());
  EXPECT_NE(run.tracker.snapshot().missing.find(c.missing), std::string::npos) << run.tracker.snapshot().missing;
  if (c.utc0 == 0) return;
  // The constants belong to a flight from kUtc0; a flight begun at another time has the same
  // events, moved by this much.
  const double shift = c.utc0 - kUtc0;
  for (const auto& [kind, utc] : {std::pair{EventKind::Launch, kLaunch}, std::pair{EventKind::Burst, kBurst},
                                  std::pair{EventKind::Landing, kTouchdown}}) {
    const FlightEvent* e = run.find(kind);
    // Has to be an ASSERT: the next line reads through the pointer.
    ASSERT_TRUE(e) << vorn::station::event_name(kind);
    // The remainder accepts an event time whether it was folded at midnight or carried on past it.
    EXPECT_NEAR(std::remainder(*e->utc_seconds - (utc + shift), 86400.0), 0, 2.5) << vorn::station::event_name(kind);
  }
}

// No name generator is given, so the cases are named by their index, and a case put in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Streams, Phases, ::testing::ValuesIn(kCases));

// The events of the standard flight come when and where they should, each
// with the journal time of the line that decided it.
TEST(FlightPhase, EventTimesAndPlaces) {
  // The second flight launches at 85800 s, passes midnight 600 s into the climb, and bursts and
  // lands on the next day.
  for (const double utc0 : {kUtc0, 86400.0 - 900}) {
    SCOPED_TRACE(utc0);
    const std::vector<Point> fixes = standard_flight(utc0);
    const Replay run(lines_of(fixes));
    const double shift = utc0 - kUtc0;
    // Stops the test if an event is missing, since the lines below dereference what find returns.
    ASSERT_EQ(run.kinds(), kWholeFlight);
    const FlightEvent& launch = *run.find(EventKind::Launch);
    const FlightEvent& burst = *run.find(EventKind::Burst);
    const FlightEvent& landing = *run.find(EventKind::Landing);
    // The launch dated back to the last fix within 10 m of the pad.
    EXPECT_NEAR(std::remainder(*launch.utc_seconds - (kLaunch + shift), 86400.0), 1, 1.5);
    EXPECT_NEAR(*launch.altitude_m, 150, 2);
    EXPECT_GT(late(launch, kLaunch + shift), 20) << "held 20 s first";
    // The burst at the highest fix, told within 15 s.
    EXPECT_NEAR(std::remainder(*burst.utc_seconds - (kBurst + shift), 86400.0), 0, 1.5);
    EXPECT_NEAR(*burst.altitude_m, kBurstAlt, 6);
    EXPECT_GT(late(burst, kBurst + shift), 0);
    // `late` compares the journal's clock with UTC, so the lag of the stamps comes on top of the
    // 15 s.
    EXPECT_LE(late(burst, kBurst + shift), 15 + kStampLag);
    // The landing dated back to the touchdown, told within 120 s.
    EXPECT_NEAR(std::remainder(*landing.utc_seconds - (kTouchdown + shift), 86400.0), 0, 2);
    EXPECT_LE(late(landing, kTouchdown + shift), 120 + kStampLag);
    // Together with the line above: the landing is told neither too early, after a short
    // stillness, nor more than 120 s after the touchdown.
    EXPECT_GT(late(landing, kTouchdown + shift), 60);
    for (const FlightEvent& e : run.tracker.events()) {
      EXPECT_EQ(e.source, "gga");
      EXPECT_TRUE(e.latitude && e.longitude);
    }
    // The sentence rounds to a ten-thousandth of a minute, which is off by at most 0.00000083
    // degree and so within this tolerance.
    EXPECT_NEAR(*landing.longitude, fixes.back().lon, 1e-6);
  }
}

// After a second flight the summary tells the one flown last.
TEST(FlightPhase, TheSummaryTellsTheFlightAfterALanding) {
  const Replay run(lines_of(fly(kUtc0, 150, {{300, 0}, {1000, 5}, {60, -30}, {934, -6}, {400, 0}, {600, 5}, {60, -30},
                                             {500, -6}, {200, 0}})));
  const vorn::station::FlightSummary s = run.tracker.summary();
  ASSERT_EQ(run.kinds().size(), 6u);
  // The second launch comes after all the stretches before it: 300 + 1000 + 60 + 934 + 400 = 2694
  // s.
  EXPECT_NEAR(*s.launch_utc, kUtc0 + 300 + 1000 + 60 + 934 + 400, 3);
  // The second flight climbs 600 s at 5 m/s, to 3150 m. The 5150 m of the first would fail here,
  // so the maximum must not outlive the landing.
  EXPECT_NEAR(*s.max_altitude_m, 150 + 3000, 6);
  EXPECT_NEAR(*s.burst_altitude_m, 150 + 3000, 6);
  EXPECT_NEAR(*s.ascent_rate_m_s, 5, 0.1);
}

TEST(FlightPhase, Summary) {
  const std::vector<Point> fixes = standard_flight();
  std::vector<Line> lines = lines_of(fixes);
  // A copy of fix 99 right after the original, to be refused for its checksum.
  lines.insert(lines.begin() + 100, {kUtc0 + 100, gga(fixes[99], Sum::Wrong)});
  // The index counts the line put in just before, so this stands between fixes 198 and 199 and
  // goes 48 s back in time with a right checksum.
  lines.insert(lines.begin() + 200, {kUtc0 + 200, gga(fixes[150])});  // back in time
  const Replay run(lines);
  const vorn::station::FlightSummary s = run.tracker.summary();
  EXPECT_NEAR(*s.max_altitude_m, kBurstAlt, 6);
  EXPECT_NEAR(*s.max_altitude_utc, kBurst, 1.5);
  EXPECT_NEAR(*s.launch_utc, kLaunch, 2.5);
  EXPECT_NEAR(*s.burst_utc, kBurst, 1.5);
  EXPECT_NEAR(*s.burst_altitude_m, kBurstAlt, 6);
  EXPECT_NEAR(*s.landing_utc, kTouchdown, 2);
  EXPECT_NEAR(*s.landing_altitude_m, 150, 1);
  EXPECT_NEAR(*s.duration_s, kTouchdown - kLaunch, 4);
  EXPECT_NEAR(*s.ascent_rate_m_s, 5, 0.05);
  // The mean from burst to ground would be 5000 m in 593 s, or 8.4 m/s. The 6 m/s expected here
  // therefore leaves out the fast first minute.
  EXPECT_NEAR(*s.descent_rate_m_s, 6, 0.1);
  EXPECT_NEAR(*s.max_horizontal_speed_m_s, 8, 0.2);
  // Measured with the same function as the summary's, so this checks which two points are taken,
  // not the formula.
  const double drift = vorn::station::ground_distance_m(fixes.front().lat, fixes.front().lon, fixes.back().lat,
                                                        fixes.back().lon);
  EXPECT_NEAR(*s.ground_distance_m, drift, 20);
  EXPECT_FALSE(s.float_utc);
  // Equals the flight without the two added lines, so neither of them may be counted as accepted,
  // nor cost a good fix.
  EXPECT_EQ(s.fixes_accepted, static_cast<long>(fixes.size()));
  EXPECT_EQ(s.rejected_checksum, 1);
  EXPECT_EQ(s.rejected_time, 1);
  EXPECT_EQ(s.fixes_rejected, 2);
}

TEST(FlightPhase, WhatIsMissingBeforeAndAfterTheFirstFixes) {
  FlightPhaseTracker t;
  EXPECT_EQ(t.snapshot().missing, "pas de position valide");
  EXPECT_EQ(t.snapshot().phase, FlightPhase::Unknown);
  // Fed straight to the tracker, without a core. The journal time stays the same throughout while
  // the UTC seconds advance, so the waits below are measured in UTC.
  t.fix({kUtc0, 45, 5, 150, "10:00:03"});
  EXPECT_EQ(t.snapshot().missing, "pas assez de positions pour la vitesse verticale");
  // A speed after 10 s; the pad once it has been still for 20 s more.
  for (int i = 1; i < 12; ++i) t.fix({kUtc0 + i, 45, 5, 150, "10:00:03"});
  EXPECT_EQ(t.snapshot().missing, "");
  EXPECT_EQ(t.snapshot().phase, FlightPhase::Unknown);
  // Brings the last fix to 30 s after the first: 10 s to get a speed and 20 s of stillness.
  for (int i = 12; i < 31; ++i) t.fix({kUtc0 + i, 45, 5, 150, "10:00:03"});
  const vorn::station::FlightSnapshot s = t.snapshot();
  EXPECT_EQ(s.phase, FlightPhase::Pad);
  EXPECT_NEAR(*s.vertical_speed_m_s, 0, 1e-9);
  EXPECT_EQ(*s.altitude_m, 150);
  EXPECT_EQ(*s.utc, kUtc0 + 30);
  // Five seconds behind the last fix: it is reported as what is missing, but does not undo the
  // phase.
  t.fix({kUtc0 + 25, 45, 5, 150, "10:00:03"});
  EXPECT_NE(t.snapshot().missing.find("heure GPS en arri\xE8re"), std::string::npos);
  EXPECT_EQ(t.snapshot().phase, FlightPhase::Pad);
}

// A new connection or replay starts the tracker afresh, unless told to go on.
TEST(FlightPhase, StartsAfreshAtANewSession) {
  const std::vector<Line> lines = lines_of(standard_flight());
  Replay run(lines);
  ASSERT_EQ(run.kinds(), kWholeFlight);
  run.core.connection_opened();
  EXPECT_TRUE(run.tracker.events().empty());
  EXPECT_EQ(run.tracker.phase(), FlightPhase::Unknown);
  EXPECT_EQ(run.tracker.summary().fixes_accepted, 0);

  // Told to go on: a flight cut in two journals is one flight.
  vorn::station::StationCore core;
  FlightPhaseTracker tracker;
  tracker.set_restart_at_session(false);
  core.subscribe(tracker);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The second start comes at fix 900, in the middle of the climb. A tracker that began afresh
    // there would have lost its launch and told only two events.
    if (i == 0 || i == 900) core.replay_started();
    core.line_replayed(hms(lines[i].stamp) + " " + lines[i].text);
  }
  EXPECT_EQ(tracker.events().size(), 3u);
}

struct ChecksumCase {
  const char* name;
  std::string line;
  // The index in `line` at which the sentence's '$' is expected; it may point at another character
  // or past the end.
  std::size_t dollar;
  vorn::station::ChecksumCheck check;
};
void PrintTo(const ChecksumCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("line", c.line)("dollar", c.dollar);
}

TEST(NmeaChecksum, OfTheSentenceAfterItsDollar) {
  using C = vorn::station::ChecksumCheck;
  // Ends in its two checksum digits, which the cases below cut off or replace by counting from the
  // end.
  const std::string s = gga({kUtc0, 45, 5, 150});  // ...*hh
  // Text after the two digits does not matter, while a missing or unreadable digit counts as no
  // checksum rather than a wrong one. With nothing between '$' and '*' the XOR is 0, so "$*00" is
  // right.
  const ChecksumCase cases[] = {
      {"right", s, 0, C::Right},
      {"right, after a time stamp", "10:00:00 " + s, 9, C::Right},
      {"right, lower-case digits", s.substr(0, s.size() - 2) + std::string(1, static_cast<char>(std::tolower(s[s.size() - 2]))) +
                                       std::string(1, static_cast<char>(std::tolower(s.back()))),
       0, s.find_first_of("abcdefABCDEF", s.size() - 2) == std::string::npos ? C::Right : C::Right},
      {"right, text after it", s + "{{01 000", 0, C::Right},
      {"wrong", gga({kUtc0, 45, 5, 150}, Sum::Wrong), 0, C::Wrong},
      {"a changed byte", s.substr(0, 20) + (s[20] == '5' ? "6" : "5") + s.substr(21), 0, C::Wrong},
      {"no star", gga({kUtc0, 45, 5, 150}, Sum::None), 0, C::Missing},
      {"one digit", s.substr(0, s.size() - 1), 0, C::Missing},
      {"not hexadecimal", s.substr(0, s.size() - 2) + "G1", 0, C::Missing},
      {"no dollar there", s, 1, C::Missing},
      {"beyond the line", s, s.size(), C::Missing},
      {"just the dollar and a star", "$*00", 0, C::Right},
  };
  for (const ChecksumCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    EXPECT_EQ(vorn::station::nmea_checksum(c.line, c.dollar), c.check);
  }
}

// The GGA record's '$' is found from its fields, wherever the sentence starts.
TEST(NmeaChecksum, OfAGgaRecord) {
  // Takes the checksum inside the callback, while the line the record looks into is still there.
  struct Grab : vorn::station::Consumer {
    void on_gga(const vorn::station::GgaRecord& r) override { checks.push_back(vorn::station::gga_checksum(r)); }
    std::vector<vorn::station::ChecksumCheck> checks;
  } grab;
  vorn::station::StationCore core;
  core.subscribe(grab);
  core.replay_started();
  const std::string s = gga({kUtc0, 45, 5, 150});
  core.line_replayed("10:00:00 " + s);
  // Puts a star and a second '$' ahead of the sentence: a checksum begun at the first '$' would
  // take in one character too many and come out wrong.
  core.line_replayed("10:00:00 xx*$" + s);
  core.line_replayed("10:00:00 " + gga({kUtc0, 45, 5, 150}, Sum::Wrong));
  using C = vorn::station::ChecksumCheck;
  EXPECT_EQ(grab.checks, (std::vector<C>{C::Right, C::Right, C::Wrong}));
}

// Distances against the geodesics of GeographicLib's GeodSolve -i.
TEST(GroundDistance, AgreesWithTheGeodesic) {
  struct Row {
    double lat1, lon1, lat2, lon2, metres;
  };
  // One degree along the meridian and one along the equator differ by 745 m here, so a formula for
  // a sphere cannot pass. The row from 179.9 to -179.8 crosses the date line and must count as 0.3
  // degree, not 359.7.
  const Row rows[] = {
      {45.75, 4.85, 45.92012, 5.652195, 65129.867933}, {0, 0, 1, 0, 110574.388558},
      {0, 0, 0, 1, 111319.490793},                     {-33.9, 18.4, -34.5, 19.9, 153435.265921},
      {69.5, -20, 70.1, -18.2, 96408.246552},          {45, 179.9, 45.2, -179.8, 32428.273269},
      {10, 10, 10.0001, 10.0001, 15.573973},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(vorn::station::ground_distance_m(r.lat1, r.lon1, r.lat2, r.lon2), r.metres, 1e-3)
        << r.lat1 << " " << r.lon1 << " " << r.lat2 << " " << r.lon2;
  }
  // The same point twice must give exactly 0, not a rounding residue or a NaN.
  EXPECT_EQ(vorn::station::ground_distance_m(45, 5, 45, 5), 0);
}

}  // namespace
