// The value-only GGA sequence against the labelled one: the same fix group
// after every sentence, the same end, and values equal to the points and
// label texts the labelled sequence shows.
#include <gtest/gtest.h>

#include "tests/unit/gps/fix_group_expect.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "gps/gga_decoder.h"
#include "platform/vcl/text/number_text.h"
#include "platform/vcl/text/text_file.h"

namespace {

std::string source_path(const std::string& rel) {
  const char* root = std::getenv("VORN_SOURCE_DIR");
  if (root == nullptr) root = VORN_TEST_SOURCE_DIR;
  return std::string(root) + "/" + rel;
}

const gps::GgaEffect* find(const gps::GgaDecoding& d, std::string_view target) {
  for (const gps::GgaEffect& e : d.effects)
    if (e.target == target) return &e;
  return nullptr;
}

const gps::GgaEffect* find_kind(const gps::GgaDecoding& d, gps::GgaEffect::Kind kind) {
  for (const gps::GgaEffect& e : d.effects)
    if (e.kind == kind) return &e;
  return nullptr;
}


// One sentence through both sequences, each from its own copy of the fix
// group; both copies move on.
void expect_same_decoding(gps::FixGroup& labelled, gps::FixGroup& values, const std::string& line) {
  SCOPED_TRACE(line);
  const std::size_t dollar = line.rfind("$GPGGA");
  const int debut = dollar == std::string::npos ? 0 : static_cast<int>(dollar);
  const gps::GgaDecoding d = gps::decode_gga(labelled, line, debut);
  labelled = d.state;
  const gps::GgaValues v = gps::decode_gga_values(values, line, debut);
  EXPECT_EQ(v.end, d.end);
  gps::testing::expect_same_fix_group(values, labelled);
  if (d.end == gps::GgaEnd::Rejected || d.end == gps::GgaEnd::QualityNotANumber) return;

  EXPECT_EQ(v.quality, find(d, "Series3")->value);
  if (d.end == gps::GgaEnd::NoFix) return;
  EXPECT_EQ(v.start_time_taken, find(d, "Label_heure_debut") != nullptr);
  EXPECT_EQ(v.latitude, find(d, "Series22")->value);
  EXPECT_EQ(v.longitude, find(d, "Series23")->value);
  const gps::GgaEffect* feed = find_kind(d, gps::GgaEffect::Kind::PlotFeed);
  ASSERT_NE(feed, nullptr);
  EXPECT_EQ(v.longitude, feed->value);
  EXPECT_EQ(v.latitude, feed->value2);
  if (d.end == gps::GgaEnd::AltitudeNotANumber) return;

  EXPECT_EQ(v.altitude, find(d, "Series20")->value);
  EXPECT_EQ(v.vitesse_verticale, find(d, "Series19")->value);
  EXPECT_EQ(v.utm.northing, find(d, "Series17")->value);
  EXPECT_EQ(v.utm.easting, labelled.long_UTM);
  EXPECT_EQ(v.utm.band, labelled.lettre_UTM);
  EXPECT_EQ(find(d, "Label_Long_UTM")->text, gps::texts::Label_Long_UTM(v.utm));
  EXPECT_EQ(find(d, "Label_Lat_UTM")->text, gps::texts::Label_Lat_UTM(v.utm));
  EXPECT_EQ(v.start_point, find(d, "Label_lat_UTM_debut") != nullptr);
  EXPECT_EQ(find(d, "Label_distance_du_point_de_depart")->text,
            "Distance du point de depart:  " + vcl::fixed_text(v.distance_du_point_de_depart, 1, 6) + "metres");
  EXPECT_EQ(find(d, "Label_distance_point_precedent")->text,
            " Distance point precedent:  " + vcl::fixed_text(v.distance_point_precedent, 1, 6) + "metres");
}

// A sentence with the given time, position, quality and altitude.
std::string sentence(const std::string& time, const std::string& lat, const std::string& ns, const std::string& lon,
                     const std::string& ew, char q, const std::string& altitude) {
  return "$GPGGA," + time + "," + lat + "," + ns + "," + lon + "," + ew + "," + q + ",08,0.9," + altitude +
         ",M,47.3,M,,*00";
}

TEST(GgaValues, SameFixGroupAsTheLabelledSequenceOverARecordedFlight) {
  gps::FixGroup labelled, values;
  int sentences = 0;
  vcl::TextReader r(source_path("tests/data/flight_short.1"));
  while (!r.seek_eof()) {
    const std::string line = r.read_line();
    if (line.find("$GPGGA") == std::string::npos) continue;
    expect_same_decoding(labelled, values, line);
    ++sentences;
  }
  EXPECT_GT(sentences, 100);
  EXPECT_GT(values.distance_totale_parcourue, 0);
}

// Awkward sentences, one after the other on the same fix groups: each end of
// the sequence, first fixes that are not quality 1, equal times, the far
// south-west, the poles and the date line, and a start taken by a sentence
// that is rejected.
TEST(GgaValues, SameFixGroupOverAwkwardSentences) {
  const std::vector<std::string> lines = {
      "$GPGGA,,,,,,0,00,,,M,,M,,*66",  // the run's first sentence, rejected: the start time is never taken
      sentence("101530.25", "4851.2345", "N", "00221.5678", "E", '2', "135.6"),  // quality 2 before any valid fix
      sentence("101531.00", "4851.2400", "N", "00221.5700", "E", '0', "136.0"),
      sentence("101532.00", "4851.2500", "N", "00221.5800", "E", 'x', "136.0"),
      sentence("101533.00", "4851.2600", "N", "00221.5900", "E", '1', "137.0"),  // the start point
      sentence("101533.00", "4851.2700", "N", "00221.6000", "E", '1', "138.0"),  // same time: speed 0
      sentence("101534.00", "4851.2800", "N", "00221.6100", "E", '1', "1x5.0"),  // altitude does not convert
      sentence("101535.00", "4851.2900", "N", "00221.6200", "E", '1', "-0.5"),
      sentence("101536.00", "4851.3000", "N", "00221.6300", "E", '1', "+2147483647.9"),
      sentence("101537.00", "4851.3100", "N", "00221.6400", "E", '6', "12"),  // too short to convert
      sentence("235959.99", "3354.0000", "S", "01824.0000", "W", '1', "-12.5"),
      sentence("000000.00", "0000.0000", "N", "17959.9999", "E", '1', "0.0"),
      sentence("000001.00", "8959.9999", "N", "17959.9999", "W", '1', "10.0"),
      sentence("000002.00", "9959.9999", "S", "99959.9999", "W", '1', "10.0"),  // beyond the globe
      "12:00:00 $GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D",
      "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2",  // cut after the HDOP
      "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,",     // cut after the satellites' comma
      "$GPGGA,101530.25,4851.2345,X,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D",
  };
  gps::FixGroup labelled, values;
  for (const std::string& line : lines) expect_same_decoding(labelled, values, line);
  EXPECT_EQ(values.heure_debut, 0);  // never taken: the first sentence was rejected
}

// The values do not depend on the fix group having gone through the labelled
// steps before: a fresh group, with a start time taken, gives the labelled
// sequence's first fix.
TEST(GgaValues, TheFirstSentenceOfTheRunTakesTheStart) {
  gps::FixGroup labelled, values;
  expect_same_decoding(labelled, values,
                       "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D");
  EXPECT_DOUBLE_EQ(values.heure_debut, 10 * 3600 + 15 * 60 + 30.25);
  EXPECT_EQ(values.temps_ecoule, 0);
  EXPECT_EQ(values.distance_totale_parcourue, 0);
}

}  // namespace
