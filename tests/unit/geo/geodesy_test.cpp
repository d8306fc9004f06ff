/*
 * Checks the inverse geodesic, which gives the distance and bearings between two points, against
 * figures from GeodSolve, and checks the French compass point names. A fixed table covers chosen
 * hard cases in both directions. A second test draws thousands of pairs, writes them to a
 * temporary file, runs GeodSolve on it and compares its output row by row, or is skipped where
 * that tool is not installed. Bearings are compared through one helper that ignores whole turns,
 * because the two sides use different ranges.
 */
#include "geo/compass.h"
#include "geo/geodesy.h"
#include "tests/support/case_print.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vorn::testing::all_digits;

// Far inside the 0.1 % of the range and the 0.1 degree of the bearing that
// the station promises: the method is good to millimetres, and a looser
// bound would let a spherical formula (off by up to 0.5 %) pass.
constexpr double kRelativeRange = 1e-8;
// At 100 km an error of 1e-5 degree moves the end point sideways by about 17 mm.
constexpr double kBearingDeg = 1e-5;

// The remainder brings the difference into -180 to 180, so the result lies in 0 to 180 whatever
// turns the inputs carry. 350 and 10 give 340, then -20, then 20; 291.8 and -68.2 give 0 up to
// rounding. A plain subtraction would fail on each westward row of the table.
double bearing_difference(double a_deg, double b_deg) { return std::fabs(std::remainder(a_deg - b_deg, 360.0)); }

// The field order matters, since the table fills it by position; rows that leave out the last
// field get false. azi2 is the direction of travel on arriving at the second point, not the
// direction back to the first.
struct GeodesicCase {
  const char* name;
  double lat1, lon1, lat2, lon2;  // degrees
  double azi1, azi2;              // degrees, as GeodSolve prints them (-180, 180]
  double s12;                     // metres
  // Both points on the equator and the geodesic leaves it: its mirror image
  // across the equator is just as short, and either may be given.
  bool mirrored_too = false;
};

// The figures of GeographicLib's geodesic, made with
//   echo "lat1 lon1 lat2 lon2" | GeodSolve -i -p 9
// (geographiclib-tools 2.1 on Debian 12), which prints azi1 azi2 s12.
const GeodesicCase kGeodSolve[] = {
    {"launch site to balloon, 40 km", 43.70, -0.25, 43.95, 0.10, 45.26546822340537, 45.50782950752766,
     39550.547744854},
    {"one metre due north", 45.0, 4.0, 45.00001, 4.0, 0, 0, 1.111317776},
    {"46 m across a field", 44.8378, -0.5792, 44.8381, -0.5788, 43.49115353081364, 43.49143557243015, 45.953894584},
    {"Paris to New York", 48.8566, 2.3522, 40.7128, -74.0060, -68.17391680380199, -126.27595539831582,
     5852935.291766766},
    {"Sydney to London", -33.8688, 151.2093, 51.4700, -0.4543, -40.55569739934204, -120.02827703199398,
     17011038.364536177},
    {"across the date line, east", -16.5, 179.8, -17.2, -179.6, 140.55002239696992, 140.37609741043374,
     100447.577949732},
    {"across the date line, west", 10.0, -179.99, 10.0, 179.99, -89.99826351820612, -90.00173648179388,
     2192.787281025},
    {"over the north pole", 89.9, 0.0, 89.9, 180.0, 0, 180, 22338.795682520},
    {"over the south pole", -89.5, 45.0, -88.0, -135.0, 180, 0, 279234.017578960},
    {"from the north pole itself", 90.0, 0.0, 80.0, 30.0, 150, 180, 1116825.857375850},
    {"near-antipodal, mid latitudes", -30.0, 0.0, 29.9, 179.8, 161.89052473632697, 18.09073724573950,
     19989832.827609532},
    {"near-antipodal, off the equator", 0.0, 0.0, 0.5, 179.7, 15.55688279349054, 164.44251389085494,
     19944127.420750458},
    {"near-antipodal on the equator", 0.0, 0.0, 0.0, 179.5, 55.96649514015864, 124.03350485984137,
     19980861.908890963, true},
    {"near-antipodal, across the date line", -41.0, 10.0, 40.9, -170.1, 170.23309556186732, 9.75203605812620,
     19992111.344875120},
    {"along the equator", 0.0, 0.0, 0.0, 10.0, 90, 90, 1113194.907932736},
    {"along a meridian", 0.0, 0.0, 45.0, 0.0, 0, 0, 4984944.377977744},
    {"exact antipodes on the equator", 0.0, -10.0, 0.0, 170.0, 0, 180, 20003931.458625447, true},  // over either pole
};

class GeodesicAgainstGeodSolve : public ::testing::TestWithParam<GeodesicCase> {};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// GeodesicCase. It makes a failing row print its name and inputs.
void PrintTo(const GeodesicCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("lat1", c.lat1)("lon1", c.lon1)("lat2", c.lat2)("lon2", c.lon2)(
      "azi1", c.azi1)("s12", c.s12);
}

TEST_P(GeodesicAgainstGeodSolve, RangeAndBothBearings) {
  const GeodesicCase& c = GetParam();
  const std::optional<geo::Geodesic> g = geo::geodesic_inverse(c.lat1, c.lon1, c.lat2, c.lon2);
  ASSERT_TRUE(g);
  // The bound scales with the length: about 0.17 m for Sydney to London, but only about 1e-8 m for
  // the one metre row.
  EXPECT_NEAR(g->distance_m, c.s12, c.s12 * kRelativeRange) << all_digits(g->distance_m);
  // The table has azimuths down to -180, while the initial bearing must come out in [0, 360):
  // Paris to New York is -68.17 in the table and 291.83 here.
  EXPECT_GE(g->initial_bearing_deg, 0.0);
  EXPECT_LT(g->initial_bearing_deg, 360.0);
  // A reflection across the equator turns an azimuth a into 180 - a, so 55.97 becomes 124.03. The
  // initial bearing decides which of the two geodesics was returned, and the final bearing must
  // then belong to the same one; a mix of the two has to fail.
  if (c.mirrored_too &&
      bearing_difference(g->initial_bearing_deg, 180 - c.azi1) < bearing_difference(g->initial_bearing_deg, c.azi1)) {
    EXPECT_LT(bearing_difference(g->initial_bearing_deg, 180 - c.azi1), kBearingDeg)
        << all_digits(g->initial_bearing_deg);
    EXPECT_LT(bearing_difference(g->final_bearing_deg, 180 - c.azi2), kBearingDeg) << all_digits(g->final_bearing_deg);
    // The reverse check further down expects azi2 + 180, which holds for the geodesic in the table
    // and not for its mirror image.
    return;
  }
  EXPECT_LT(bearing_difference(g->initial_bearing_deg, c.azi1), kBearingDeg) << all_digits(g->initial_bearing_deg);
  EXPECT_LT(bearing_difference(g->final_bearing_deg, c.azi2), kBearingDeg) << all_digits(g->final_bearing_deg);

  // The same geodesic the other way: the same length, the bearings reversed.
  const std::optional<geo::Geodesic> back = geo::geodesic_inverse(c.lat2, c.lon2, c.lat1, c.lon1);
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->distance_m, c.s12, c.s12 * kRelativeRange);
  // Travelling back starts opposite to the arrival direction: New York to Paris sets out at
  // -126.28 + 180 = 53.72 degrees.
  EXPECT_LT(bearing_difference(back->initial_bearing_deg, c.azi2 + 180), kBearingDeg);
}

INSTANTIATE_TEST_SUITE_P(Table, GeodesicAgainstGeodSolve, ::testing::ValuesIn(kGeodSolve));

// 359.75 is -0.25 plus one turn and -719.90 is 0.10 minus two turns. The small tolerances leave
// room for the rounding that such sums bring.
TEST(Geodesic, LongitudesBeyondHalfATurnAreTheSameMeridians) {
  const auto a = geo::geodesic_inverse(43.70, -0.25, 43.95, 0.10);
  const auto b = geo::geodesic_inverse(43.70, 359.75, 43.95, -719.90);
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(b->distance_m, a->distance_m, 1e-6);
  EXPECT_NEAR(b->initial_bearing_deg, a->initial_bearing_deg, 1e-9);
}

// No direction exists between coinciding points, so the bearing is zero by convention. The
// comparison is exact, which also rules out a NaN.
TEST(Geodesic, TheSamePointIsNoDistanceAtBearingZero) {
  const auto g = geo::geodesic_inverse(-12.5, 130.25, -12.5, 130.25);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->distance_m, 0.0);
  EXPECT_EQ(g->initial_bearing_deg, 0.0);
}

TEST(Geodesic, RefusesWhatIsNoPoint) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Bad {
    double lat1, lon1, lat2, lon2;
  };
  // Latitudes are refused as soon as they pass 90 degrees, even by 0.0001. Longitudes are refused
  // here for being infinite, not for being large, as the test above accepts several turns.
  for (const Bad& b : {Bad{90.0001, 0, 0, 0}, Bad{0, 0, -91, 0}, Bad{nan, 0, 0, 0}, Bad{0, inf, 0, 0},
                       Bad{0, 0, 0, -inf}, Bad{0, 0, nan, 0}}) {
    EXPECT_FALSE(geo::geodesic_inverse(b.lat1, b.lon1, b.lat2, b.lon2))
        << b.lat1 << " " << b.lon1 << " " << b.lat2 << " " << b.lon2;
  }
}

// GeodSolve itself, run on some thousands of pairs of every kind: anywhere,
// short hops, near the poles, and the near-antipodal pairs where Vincenty's
// iteration gives up and the bisection takes over.
std::string find_geodsolve() {
  // The first path this process may execute wins; the empty string returned otherwise is what
  // makes the caller skip.
  for (const char* p : {"/usr/bin/GeodSolve", "/usr/local/bin/GeodSolve"})
    if (::access(p, X_OK) == 0) return p;
  return {};
}

TEST(Geodesic, AgreesWithGeodSolveOnThousandsOfPairs) {
  const std::string geodsolve = find_geodsolve();
  if (geodsolve.empty()) GTEST_SKIP() << "GeodSolve is not installed (Debian geographiclib-tools, see scripts/setup)";

  // The fixed seed makes a run repeatable with the same standard library, so the pair number in a
  // failure message leads back to the same points.
  std::mt19937_64 rng(20261222);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  struct Pair {
    double lat1, lon1, lat2, lon2;
  };
  std::vector<Pair> pairs;
  // Offsets added near a pole can pass 90 degrees, and geodesic_inverse would then return nothing.
  auto clamp_lat = [](double v) { return std::max(-90.0, std::min(90.0, v)); };
  for (int i = 0; i < 4000; ++i) {
    const double lat1 = 90 * unit(rng), lon1 = 180 * unit(rng);
    // Each kind gets 800 of the 4000 pairs. The braced lists evaluate their elements from left to
    // right, so the draws from rng happen in a defined order.
    switch (i % 5) {
      case 0: pairs.push_back({lat1, lon1, 90 * unit(rng), 180 * unit(rng)}); break;
      case 1: pairs.push_back({lat1, lon1, clamp_lat(lat1 + unit(rng)), lon1 + unit(rng)}); break;
      case 2: pairs.push_back({clamp_lat(88 + 2 * std::fabs(unit(rng))), lon1, clamp_lat(85 + 5 * unit(rng)),
                               180 * unit(rng)}); break;
      // The antipode of (lat, lon) is (-lat, lon + 180); this lands within one degree of it on
      // each axis. The longitude may exceed 180, which both sides have to accept.
      case 3: pairs.push_back({lat1, lon1, clamp_lat(-lat1 + unit(rng)), lon1 + 180 + unit(rng)}); break;
      default: {
        // Close to the equator and within 0.01 degree of the antipode on each axis, much tighter
        // than the case above.
        const double lat = 0.5 * unit(rng);
        pairs.push_back({lat, lon1, clamp_lat(-lat + 0.01 * unit(rng)), lon1 + 180 + 0.01 * unit(rng)});
      }
    }
  }
  // A writable array, because mkstemp replaces the X characters in place with the name it created.
  char in_path[] = "/tmp/geodsolve-in-XXXXXX";
  const int fd = ::mkstemp(in_path);
  ASSERT_GE(fd, 0);
  {
    std::FILE* in = ::fdopen(fd, "w");
    // Twelve decimals round a coordinate by at most 5e-13 degree, less than 1e-7 m on the ground,
    // so the text form does not use up the tolerance below.
    for (const Pair& p : pairs) std::fprintf(in, "%.12f %.12f %.12f %.12f\n", p.lat1, p.lon1, p.lat2, p.lon2);
    // Flushes the buffered rows and closes fd with the stream; this must come before the command
    // reads the file.
    std::fclose(in);
  }
  const std::string command = geodsolve + " -i -p 9 < " + in_path;
  std::FILE* out = ::popen(command.c_str(), "r");
  ASSERT_TRUE(out);
  std::string text;
  char buf[4096];
  // Reads to the end of the output before pclose, so the child is never stopped by a full pipe
  // while being waited for.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  ASSERT_EQ(::pclose(out), 0);
  ::unlink(in_path);

  std::istringstream lines(text);
  std::size_t row = 0;
  // GeodSolve answers one line per input line in the same order, so the row number alone ties an
  // answer to its pair.
  for (std::string line; std::getline(lines, line); ++row) {
    ASSERT_LT(row, pairs.size());
    double azi1 = 0, azi2 = 0, s12 = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &azi1, &azi2, &s12), 3) << line;
    const Pair& p = pairs[row];
    const auto g = geo::geodesic_inverse(p.lat1, p.lon1, p.lat2, p.lon2);
    ASSERT_TRUE(g);
    // The relative bound applies above 100 m, where 1e-8 of the length exceeds the floor of 1e-6
    // m. Below 1 mm the bearing is not compared, as 1e-5 degree there means a sideways shift under
    // 2e-10 m.
    const bool ok = std::fabs(g->distance_m - s12) <= std::max(s12 * kRelativeRange, 1e-6) &&
                    (s12 < 1e-3 || bearing_difference(g->initial_bearing_deg, azi1) < kBearingDeg);
    // The first mismatch, named; the rest would only repeat it.
    ASSERT_TRUE(ok) << "pair " << row << ": " << all_digits(p.lat1) << " " << all_digits(p.lon1) << " "
                    << all_digits(p.lat2) << " " << all_digits(p.lon2) << ": ours " << all_digits(g->distance_m)
                    << " m at " << all_digits(g->initial_bearing_deg) << " deg, GeodSolve " << line;
  }
  // Catches output that ends early, which the loop alone would accept.
  EXPECT_EQ(row, pairs.size());
}

TEST(CompassPoint, SixteenFrenchPointsEachCentredOnItsDirection) {
  struct Case {
    double bearing;
    const char* point;
  };
  // Sectors are 22.5 degrees wide and reach 11.25 to either side of their centre, with the lower
  // edge included: 11.25 is already NNE and 348.75 already N. Other turns are folded in first, so
  // 725 counts as 5, 406 as 46 and -11.26 as 348.74. West is O, for ouest.
  for (const Case& c : {Case{0, "N"}, Case{11.2499, "N"}, Case{11.25, "NNE"}, Case{22.5, "NNE"}, Case{45, "NE"},
                        Case{67.5, "ENE"}, Case{90, "E"}, Case{112.5, "ESE"}, Case{135, "SE"}, Case{157.5, "SSE"},
                        Case{180, "S"}, Case{202.5, "SSO"}, Case{225, "SO"}, Case{247.5, "OSO"}, Case{270, "O"},
                        Case{292.5, "ONO"}, Case{315, "NO"}, Case{337.5, "NNO"}, Case{348.7499, "NNO"},
                        Case{348.75, "N"}, Case{359.999, "N"}, Case{360, "N"}, Case{-90, "O"}, Case{-11.25, "N"},
                        Case{-11.26, "NNO"}, Case{725, "N"}, Case{406, "NE"}}) {
    EXPECT_EQ(geo::compass_point(c.bearing), c.point) << all_digits(c.bearing);
  }
  // A bearing that is not finite has no sector and gives an empty name.
  EXPECT_EQ(geo::compass_point(std::numeric_limits<double>::quiet_NaN()), "");
  EXPECT_EQ(geo::compass_point(std::numeric_limits<double>::infinity()), "");
}

}  // namespace
