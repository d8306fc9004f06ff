#include "gps/utm.h"
#include "tests/support/exact_eq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

namespace {

using gps::utm_project;

TEST(Utm, WorkedValuesAndLabels) {
  gps::UtmPoint p = utm_project(45, 4);
  EXPECT_EQ(p.zone, 31);
  EXPECT_EQ(p.band, 'T');
  EXPECT_EXACT_EQ(p.easting, 578815.3);
  EXPECT_EXACT_EQ(p.northing, 4983436.8);
  EXPECT_EQ(gps::texts::Label_Long_UTM(p), "long_UTM: 31 578815.30");
  EXPECT_EQ(gps::texts::Label_Lat_UTM(p), "Lat_UTM:     T 4983436.80");

  p = utm_project(-33.9, 18.4);
  EXPECT_EQ(p.zone, 34);
  EXPECT_EQ(p.band, 'H');
  EXPECT_EXACT_EQ(p.easting, 259583.2);
  EXPECT_EXACT_EQ(p.northing, 6245888.0);
  EXPECT_EQ(gps::texts::Label_Lat_UTM(p), "Lat_UTM:     H 6245888.00");
}

TEST(Utm, DecimetreRoundingGoesToEvenOnTheTenfoldValue) {
  struct Case {
    double metres, rounded;
  };
  for (auto c : {Case{0.25, 0.2}, Case{0.75, 0.8}, Case{-0.25, -0.2}, Case{578815.25, 578815.2},
                 Case{578815.3029, 578815.3}, Case{4983436.7683, 4983436.8}, Case{6245888.0454, 6245888.0},
                 // Stored a hair below the tie, exactly on it once multiplied by 10.
                 Case{0.35, 0.4}, Case{578815.35, 578815.4}, Case{0.45, 0.4},
                 Case{0.04999, 0.0}, Case{-0.04, 0.0}}) {
    EXPECT_EXACT_EQ(gps::round_to_decimetre(c.metres), c.rounded) << c.metres;
  }
  EXPECT_FALSE(std::signbit(gps::round_to_decimetre(-0.04)));
}

TEST(Utm, CalculUtmStoresTheProjectionOfTheCurrentPoint) {
  gps::FixGroup s;
  s.lat_point_courant = 45;
  s.long_point_courant = 4;
  s.distance_totale_parcourue = 12.5;  // untouched
  const gps::UtmPoint p = gps::calcul_UTM_values(s);
  EXPECT_EXACT_EQ(s.long_UTM, 578815.3);
  EXPECT_EXACT_EQ(s.lat_UTM, 4983436.8);
  EXPECT_EQ(s.lettre_UTM, 'T');
  EXPECT_EXACT_EQ(p.easting, s.long_UTM);
  EXPECT_EXACT_EQ(p.northing, s.lat_UTM);
  EXPECT_EQ(p.band, 'T');
  EXPECT_EQ(p.zone, 31);
  EXPECT_EXACT_EQ(s.distance_totale_parcourue, 12.5);
  EXPECT_EQ(gps::texts::Label_Long_UTM(p), "long_UTM: 31 578815.30");
  EXPECT_EQ(gps::texts::Label_Lat_UTM(p), "Lat_UTM:     T 4983436.80");
}

TEST(Utm, LabelsFillToNineCharacters) {
  gps::UtmPoint p{5, 'M', 500000.0, 0.0};
  EXPECT_EQ(gps::texts::Label_Long_UTM(p), "long_UTM: 5 500000.00");
  EXPECT_EQ(gps::texts::Label_Lat_UTM(p), "Lat_UTM:     M      0.00");
  p.northing = 2035.1;
  EXPECT_EQ(gps::texts::Label_Lat_UTM(p), "Lat_UTM:     M   2035.10");
}

TEST(Utm, EquatorAndCentralMeridian) {
  gps::UtmPoint p = utm_project(0, 3);
  EXPECT_EQ(p.band, 'M');  // the southern table holds the equator
  EXPECT_EQ(p.zone, 31);
  EXPECT_EXACT_EQ(p.easting, 500000.0);
  EXPECT_EXACT_EQ(p.northing, 0.0);
  EXPECT_FALSE(std::signbit(p.northing));
  // A latitude of minus zero (00°S) is the equator too.
  p = utm_project(-0.0, 3);
  EXPECT_EXACT_EQ(p.northing, 0.0);
  EXPECT_FALSE(std::signbit(p.northing));
  // The central meridian at any latitude.
  EXPECT_EXACT_EQ(utm_project(45, 3).easting, 500000.0);
  EXPECT_EXACT_EQ(utm_project(-45, -177).easting, 500000.0);
}

TEST(Utm, Zones) {
  struct Case {
    double lon;
    int zone;
  };
  for (auto c : {Case{3, 31}, Case{6, 32}, Case{5.9999, 31}, Case{-0.5, 30}, Case{0, 31}, Case{-180, 1},
                 Case{-174, 2}, Case{179.9999, 60}, Case{174, 60}, Case{-6, 30}, Case{-6.0001, 29}}) {
    EXPECT_EQ(utm_project(10, c.lon).zone, c.zone) << "lon " << c.lon;
  }
}

TEST(Utm, BandLetters) {
  struct Case {
    double lat;
    char band;
  };
  for (auto c : {Case{7.99, 'N'}, Case{8, 'P'}, Case{-7.99, 'M'}, Case{-8, 'L'}, Case{0.0001, 'N'},
                 Case{-0.0001, 'M'}, Case{45, 'T'}, Case{-33.9, 'H'}, Case{71.99, 'W'}, Case{72, 'X'},
                 Case{79.99, 'X'}, Case{-79.99, 'C'}}) {
    EXPECT_EQ(utm_project(c.lat, 3).band, c.band) << "lat " << c.lat;
  }
  // Every letter of both tables, one per 8 degrees.
  constexpr std::string_view north = "NPQRSTUVWX";
  constexpr std::string_view south = "MLKJHGFEDC";
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(utm_project(8 * i + 4, 3).band, north[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(utm_project(-(8 * i + 4), 3).band, south[static_cast<std::size_t>(i)]) << i;
  }
}

// The exact transverse Mercator (WGS 84, k0 = 0.9996) of the points below,
// computed with GeographicLib 2.1.2:
//   echo "LAT LON" | GeoConvert -u -z ZONEh -p 4
// with ZONE the zone this projection chooses (whole part of LON/6 + 31, no
// Norway or Svalbard exception) and h = s for a negative latitude, else n.
// The points cover both hemispheres up to 80 degrees, zone centres and
// points within a hair of the zone edges (3 degrees from the central meridian).
struct OracleCase {
  double lat, lon;  // decimal degrees
  int zone;
  double easting, northing;  // metres
};

constexpr OracleCase kOracle[] = {
    {0, 0.0001, 31, 166032.5860, 0.0000},
    {0.5, 5.9999, 31, 833954.7593, 55341.3831},
    {5, -177, 1, 500000.0000, 552664.2969},
    {-5, 179.9999, 60, 832702.6982, 9446576.0638},
    {10, 8.9, 32, 489040.4439, 1105414.1521},
    {-12.5, -71.9999, 19, 173911.8808, 8616307.4228},
    {20, 45, 38, 500000.0000, 2211481.3077},
    {-22.3, 14, 33, 396993.9193, 7533625.5229},
    {30, 102.0001, 48, 210599.9982, 3322575.6515},
    {-30, -65.5, 20, 258842.2446, 6678582.9694},
    {40, -3, 30, 500000.0000, 4427757.2187},
    {-40, 147, 55, 500000.0000, 5572242.7813},
    {45, 4, 31, 578815.3029, 4983436.7683},
    {-33.9, 18.4, 34, 259583.2217, 6245888.0454},
    {48.8539083, 2.3594633, 31, 453012.7887, 5411413.4524},
    {50, 11.9999, 32, 714977.0717, 5542943.7310},
    {-50, -68.9, 19, 507166.7069, 4461364.5062},
    {55, 0, 31, 308124.3679, 6098907.8251},
    {-55, -66, 20, 308124.3679, 3901092.1749},
    {60, 8, 32, 444223.7332, 6651832.7354},
    {-60, 27, 35, 500000.0000, 3348588.8096},
    {65, -18.0001, 27, 641423.7182, 7211811.0838},
    {-65, -62.5, 20, 523578.1381, 2791452.1775},
    {70, 23.9999, 34, 614469.9016, 7768689.9210},
    {-70, 150, 56, 385526.2853, 2231309.8912},
    {72.5, 12, 33, 399347.5872, 8047218.5339},
    {-75, -5.9999, 30, 413365.8473, 1674201.8990},
    {78, 15.5, 33, 511604.7727, 8658419.1150},
    {79.99, 5.9999, 31, 558187.8085, 8881970.1410},
    {-79.99, -173.9999, 2, 441812.1915, 1118029.8590},
    {80, 0, 31, 441867.7849, 8883084.9559},
    {-80, 179.9999, 60, 558130.2791, 1116915.1440},
};

TEST(Utm, WithinOneMetreOfTheExactTransverseMercator) {
  // One metre is what the station needs. The series stay within a centimetre
  // of the exact projection over these points, so with the decimetre rounding
  // every value lands within 5 cm; the bound is kept at 6 cm, where a wrong
  // high-order term would show.
  constexpr double kTolerance = 0.06;  // metres
  for (const OracleCase& c : kOracle) {
    gps::UtmPoint p = utm_project(c.lat, c.lon);
    SCOPED_TRACE(vorn::testing::all_digits(c.lat) + ", " + vorn::testing::all_digits(c.lon));
    EXPECT_EQ(p.zone, c.zone);
    EXPECT_NEAR(p.easting, c.easting, kTolerance);
    EXPECT_NEAR(p.northing, c.northing, kTolerance);
  }
}

TEST(Utm, FromEightyDegreesToThePolesStaysFiniteWithTheLastBand) {
  for (double lat = 79.5; lat <= 90.0; lat += 0.0625) {
    for (double lon : {-180.0, -3.0, 0.0, 1.5, 3.0, 5.9999, 179.9999}) {
      for (double sign : {1.0, -1.0}) {
        // The sweep stops at the first point that fails, named with all its digits.
        SCOPED_TRACE(vorn::testing::all_digits(sign * lat) + ", " + vorn::testing::all_digits(lon));
        gps::UtmPoint p = utm_project(sign * lat, lon);
        ASSERT_TRUE(std::isfinite(p.easting) && std::isfinite(p.northing)) << sign * lat << ", " << lon;
        // Within a zone's width of the central meridian, north of the
        // 79th parallel on the northern grid or south of it on the southern.
        ASSERT_GT(p.easting, 300000) << sign * lat << ", " << lon;
        ASSERT_LT(p.easting, 700000) << sign * lat << ", " << lon;
        if (sign > 0) {
          ASSERT_GT(p.northing, 8700000);
          ASSERT_LT(p.northing, 10000000);
        } else {
          ASSERT_GT(p.northing, 0);
          ASSERT_LT(p.northing, 1300000);
        }
        if (lat >= 80) {
          ASSERT_EQ(p.band, sign > 0 ? 'X' : 'C') << sign * lat;
        }
      }
    }
  }
}

TEST(Utm, ThePoleIsTheEndOfTheCentralMeridian) {
  // k0 times the WGS 84 quarter meridian (10001965.7293 m) is 9997964.9431 m.
  for (double lon : {-180.0, -3.0, 0.0, 5.0, 179.0}) {
    gps::UtmPoint north = utm_project(90, lon);
    EXPECT_EXACT_EQ(north.easting, 500000.0) << lon;
    EXPECT_NEAR(north.northing, 9997964.94, 0.06) << lon;
    EXPECT_EQ(north.band, 'X');
    gps::UtmPoint south = utm_project(-90, lon);
    EXPECT_EXACT_EQ(south.easting, 500000.0) << lon;
    EXPECT_NEAR(south.northing, 10000000 - 9997964.94, 0.06) << lon;
    EXPECT_EQ(south.band, 'C');
  }
  // Close to the pole the grid converges on that point.
  gps::UtmPoint near = utm_project(89.9999, 5.9);
  EXPECT_NEAR(near.easting, 500000, 12);
  EXPECT_NEAR(near.northing, 9997964.94, 12);
}

TEST(Utm, PositionsOutsideTheGlobeAreBroughtBack) {
  // A sentence can hold up to 99 degrees of latitude and 999 of longitude.
  gps::UtmPoint beyond = utm_project(99.99, 2);
  gps::UtmPoint pole = utm_project(90, 2);
  EXPECT_EXACT_EQ(beyond.easting, pole.easting);
  EXPECT_EXACT_EQ(beyond.northing, pole.northing);
  EXPECT_EQ(beyond.band, 'X');
  EXPECT_EXACT_EQ(utm_project(-99.99, 2).northing, utm_project(-90, 2).northing);

  struct Case {
    double lon, same_as;
  };
  for (auto c : {Case{180, -180}, Case{181.5, -178.5}, Case{540, -180}, Case{364, 4}, Case{-184, 176},
                 Case{999.9999, 999.9999 - 1080}, Case{-999.9999, -999.9999 + 1080}}) {
    gps::UtmPoint a = utm_project(45, c.lon);
    gps::UtmPoint b = utm_project(45, c.same_as);
    EXPECT_EQ(a.zone, b.zone) << c.lon;
    EXPECT_GE(a.zone, 1);
    EXPECT_LE(a.zone, 60);
    EXPECT_NEAR(a.easting, b.easting, 0.11) << c.lon;
    EXPECT_NEAR(a.northing, b.northing, 0.11) << c.lon;
  }

  // Found by fuzzing: a longitude of many turns (never sent by a GPS, but any
  // finite value must project) came back far outside its zone, with an
  // easting of 9e17 m. Each row is a huge double and the longitude its exact
  // remainder of turns stands for.
  for (auto c : {Case{3.6e18, 0}, Case{1.1805916207174113e21 /* 2^70 */, -56}, Case{-9.255963143477243e61, -88},
                 Case{1e300, 0}, Case{-1.7976931348623157e308, -128}}) {
    gps::UtmPoint a = utm_project(45, c.lon);
    gps::UtmPoint b = utm_project(45, c.same_as);
    EXPECT_EQ(a.zone, b.zone) << c.lon;
    EXPECT_EXACT_EQ(a.easting, b.easting) << c.lon;
    EXPECT_EXACT_EQ(a.northing, b.northing) << c.lon;
  }
}

}  // namespace
