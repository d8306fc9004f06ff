// A station's own position as the stations tell it: the message and back,
// what is refused, when it is told again, and what the others keep of it.
#include <gtest/gtest.h>

#include "network/chase_cars.h"
#include "network/position_pace.h"
#include "network/station_position.h"

namespace vorn::network {
namespace {

constexpr std::int64_t k2027 = 1798761600000;  // 2027-01-01T00:00:00Z

// Altitude and source are the same for all positions made here. The default coordinates have six
// decimals, as many as the expected message shows, so they come back unchanged.
StationPosition car(std::string name, std::int64_t utc_ms, double lat = 45.123456, double lon = 4.876543) {
  return StationPosition{std::move(name), lat, lon, 212.5, utc_ms, "gpsd"};
}

TEST(StationPosition, TheMessageCarriesTheAgreedFieldsAndComesBack) {
  // Three days past 1 January is the 4th, and 34,212,000 ms is 9 h 30 min 12 s. A whole second
  // matters: the message writes no fraction, so odd milliseconds would not survive the way back.
  const std::string json = encode_station_position(car("voiture1", k2027 + 3 * 86400000 + 34212000));
  EXPECT_EQ(json,
            "{\"station\":\"voiture1\",\"latitude\":45.123456,\"longitude\":4.876543,\"altitude_m\":212.5,"
            "\"utc\":\"2027-01-04T09:30:12Z\",\"source\":\"gpsd\"}");
  std::string why;
  const auto back = decode_station_position(json, why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->station, "voiture1");
  EXPECT_DOUBLE_EQ(back->latitude_deg, 45.123456);
  EXPECT_DOUBLE_EQ(back->longitude_deg, 4.876543);
  EXPECT_DOUBLE_EQ(*back->altitude_m, 212.5);
  EXPECT_EQ(back->utc_ms, k2027 + 3 * 86400000 + 34212000);
  EXPECT_EQ(back->source, "gpsd");

  StationPosition fixed{"colline", -33.5, -70.25, std::nullopt, k2027, "fixe"};
  const auto none = decode_station_position(encode_station_position(fixed), why);
  ASSERT_TRUE(none) << why;
  EXPECT_FALSE(none->altitude_m) << "an altitude not known travels as null";
  EXPECT_EQ(none->source, "fixe");
}

TEST(StationPosition, TimesInIso8601) {
  EXPECT_EQ(iso8601_utc(0), "1970-01-01T00:00:00Z");
  // The milliseconds are cut, not rounded: 1 ms before the new year still reads 23:59:59 of 2026.
  EXPECT_EQ(iso8601_utc(k2027 - 1), "2026-12-31T23:59:59Z");
  // The digits after the point are a decimal fraction, so .25 is 250 ms, not 25.
  EXPECT_EQ(parse_iso8601_utc("2027-01-01T00:00:00.25Z"), k2027 + 250);
  EXPECT_EQ(parse_iso8601_utc("2024-02-29T12:00:00Z"), std::int64_t{1709208000000});
  // Among the refused are a day or month the calendar lacks, hour 24, a point with no digits after
  // it, and an offset in place of the Z.
  for (const char* bad : {"2027-01-01 00:00:00Z", "2027-01-01T00:00:00", "2027-02-30T00:00:00Z", "2027-13-01T00:00:00Z",
                          "2027-01-01T24:00:00Z", "2027-01-01T00:00:00.Z", "2027-01-01T00:00:00+01:00", ""})
    EXPECT_FALSE(parse_iso8601_utc(bad)) << bad;
}

TEST(StationPosition, WhatIsNotSuchAPositionIsRefused) {
  // Every member but the station, all valid, so the entries built on it can fail through their
  // station alone. The entries written out in full each spoil one other member.
  const std::string good =
      "\"latitude\":45.1,\"longitude\":4.8,\"altitude_m\":null,\"utc\":\"2027-01-04T09:30:12Z\",\"source\":\"fixe\"";
  // An altitude_m left out is refused although null is accepted: the sender has to say that it is
  // not known. Numbers as text and a utc as a number are refused too, not converted.
  const std::string refused[] = {
      "",
      "[1]",
      "{" + good + "}",                                    // no station
      "{\"station\":\"a b\"," + good + "}",                // not a station name
      "{\"station\":7," + good + "}",
      "{\"station\":\"v\",\"latitude\":91,\"longitude\":4.8,\"altitude_m\":1,\"utc\":\"2027-01-04T09:30:12Z\",\"source\":\"fixe\"}",
      "{\"station\":\"v\",\"latitude\":45,\"longitude\":-180.5,\"altitude_m\":1,\"utc\":\"2027-01-04T09:30:12Z\",\"source\":\"fixe\"}",
      "{\"station\":\"v\",\"latitude\":\"45\",\"longitude\":4,\"altitude_m\":1,\"utc\":\"2027-01-04T09:30:12Z\",\"source\":\"fixe\"}",
      "{\"station\":\"v\",\"latitude\":45,\"longitude\":4,\"utc\":\"2027-01-04T09:30:12Z\",\"source\":\"fixe\"}",
      "{\"station\":\"v\",\"latitude\":45,\"longitude\":4,\"altitude_m\":1e9,\"utc\":\"2027-01-04T09:30:12Z\",\"source\":\"fixe\"}",
      "{\"station\":\"v\",\"latitude\":45,\"longitude\":4,\"altitude_m\":1,\"utc\":1798416000,\"source\":\"fixe\"}",
      "{\"station\":\"v\",\"latitude\":45,\"longitude\":4,\"altitude_m\":1,\"utc\":\"2027-01-04T09:30:12Z\",\"source\":\"radio\"}",
      "{\"station\":\"v\",\"station\":\"w\"," + good + "}",  // a key twice
  };
  for (const std::string& payload : refused) {
    // Fresh for each payload, so that a reason left by the one before cannot pass for this one's.
    std::string why;
    EXPECT_FALSE(decode_station_position(payload, why)) << payload;
    EXPECT_FALSE(why.empty()) << payload;
  }
}

// Told at once, then not before 5 s and only past 20 m; again after a minute
// without moving.
TEST(PositionPace, AtMostEveryFiveSecondsAndOnlyPastTwentyMetres) {
  PositionPace pace;
  const double lat = 45.0, lon = 5.0;
  // Degrees of latitude for one metre, about 111,195 m to the degree. The steps move north at a
  // fixed longitude, so no correction for latitude is needed.
  const double metre = 1.0 / 111195.0;  // of latitude
  struct Step {
    // Metres from the starting point, not from the step before.
    double north_m;
    std::int64_t at_ms;
    bool told;
  };
  // One pace runs through all steps, so their order matters. A refusal must leave the reference
  // where it was: 115 m is refused 15 m from the 100 m last told, then 121 m passes at 21 m;
  // measured from 115 it would be 6 m and refused. The minute also counts from the last telling:
  // 12000 + 60000 = 72000.
  const Step steps[] = {
      {0, 0, true},        {100, 4999, false},  // moved far, too soon
      {100, 5000, true},   {115, 11000, false},  // 15 m since the last told
      {121, 12000, true},  // 21 m
      {121, 30000, false}, {121, 71999, false}, {121, 72000, true},  // a minute after: told again unmoved
      {121, 60000, true},  // the clock set back
  };
  // due() both answers and, when it says yes, takes this position and time as the new reference,
  // so it is called once per step.
  for (const Step& s : steps)
    EXPECT_EQ(pace.due(lat + s.north_m * metre, lon, s.at_ms), s.told) << s.north_m << " m at " << s.at_ms << " ms";
}

TEST(ChaseCars, TheLatestOfEachStationByItsTimeSortedByName) {
  // The second argument of take() is when the position was heard, here small numbers that tell the
  // calls apart. Which position is the latest goes by its own utc, not by that.
  ChaseCars cars;
  EXPECT_TRUE(cars.take(car("voiture2", k2027 + 5000), 1));
  EXPECT_TRUE(cars.take(car("colline", k2027), 2));
  EXPECT_TRUE(cars.take(car("voiture2", k2027 + 10000, 45.2), 3));
  EXPECT_FALSE(cars.take(car("voiture2", k2027 + 7000, 45.3), 4)) << "an older position sent again";
  ASSERT_EQ(cars.list().size(), 2u);
  EXPECT_EQ(cars.list()[0].position.station, "colline");
  EXPECT_EQ(cars.list()[1].position.station, "voiture2");
  EXPECT_DOUBLE_EQ(cars.list()[1].position.latitude_deg, 45.2);
  // Still 3: the older position refused at 4 changed neither the place nor the time heard.
  EXPECT_EQ(cars.list()[1].heard_ms, 3);
  // Age counts from the position's utc, not from when it was heard: 22.5 s less 10 s is 12.5 s.
  EXPECT_DOUBLE_EQ(cars.find("voiture2")->age_s(k2027 + 22500), 12.5);
  EXPECT_DOUBLE_EQ(cars.find("voiture2")->age_s(k2027), 0) << "a peer's clock ahead shows no negative age";
  EXPECT_EQ(cars.find("voiture9"), nullptr);

  // Fills the list up to the bound with new names, the two stations above included in the count.
  // It ends because each new name adds an entry.
  for (std::size_t i = 0; cars.list().size() < ChaseCars::kMostStations; ++i)
    cars.take(car("s" + std::to_string(i), k2027), 5);
  EXPECT_FALSE(cars.take(car("late", k2027), 6)) << "past the bound";
  // The bound is on stations, not on updates: with the list full, a known name with a utc 1 ms
  // newer is still taken.
  EXPECT_TRUE(cars.take(car("colline", k2027 + 1), 7)) << "those kept still move";
}

}  // namespace
}  // namespace vorn::network
