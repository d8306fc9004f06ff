// The headless decoder, around the station core: which records reach the
// outputs, the counts of the summary, the replay resets between journals,
// the line numbers and time stamps of each journal's records, and the
// helpers of the output formats.
#include "tools/vorn-decode/decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "rows/output.h"
#include "tests/support/exact_eq.h"
#include "tests/support/test_files.h"
#include "text/text_file.h"

namespace {

using vorn::decode::Decoder;
using vorn::decode::JournalInfo;
namespace station = vorn::station;

using vorn::testing::source_path;

// Keeps copies of what the decoder hands over (the records' views point into
// the line and last only while it is delivered).
struct Recorder : vorn::decode::FrameSink {
  struct Line {
    std::string text, journal_time;
    long session_line;
  };
  static Line line_of(const station::LineRecord& l) {
    return {std::string(l.line), std::string(l.journal_time), l.session_line};
  }
  struct Fix {
    Line line;
    station::GgaEnd end;
    double signed_latitude, signed_longitude;
    bool start_point;
    int valides;
    double temps_ecoule, vitesse_verticale, distance_du_point_de_depart, distance_totale_parcourue;
  };
  struct Frame {
    Line line;
    int nb_trames_TLM;
  };
  struct Report {
    Line line;
    int nb_trames_APRS;
    std::optional<double> latitude, longitude;
  };
  std::vector<Fix> fixes;
  std::vector<Frame> frames;
  std::vector<Report> reports;
  std::vector<std::string> journals;
  int ends = 0;
  void begin_journal(const JournalInfo& j) override { journals.push_back(j.name); }
  void telemetry(const station::TelemetryRecord& t) override { frames.push_back({line_of(t.line), t.nb_trames_TLM}); }
  void gga(const station::GgaRecord& f) override {
    fixes.push_back({line_of(f.line), f.end, f.signed_latitude, f.signed_longitude, f.start_point,
                     f.fix.nb_trames_GPGGA_valides, f.fix.temps_ecoule, f.vitesse_verticale,
                     f.distance_du_point_de_depart, f.fix.distance_totale_parcourue});
  }
  void aprs(const station::AprsRecord& a) override {
    reports.push_back({line_of(a.line), a.nb_trames_APRS, a.latitude, a.longitude});
  }
  void end_journal() override { ++ends; }
};

// A journal record of a sentence with the given time, position, quality and altitude.
std::string gga(const std::string& time, const std::string& lat, const std::string& ns, const std::string& lon,
                const std::string& ew, char q, const std::string& altitude) {
  return "12:00:00 $GPGGA," + time + "," + lat + "," + ns + "," + lon + "," + ew + "," + q + ",08,0.9," + altitude +
         ",M,47.3,M,,*00";
}

// A recorded flight with awkward lines put in: every line is read, the
// outputs get exactly the fixes with a position (quality other than "0",
// altitude or not), the frames and the reports, each with the number of its
// line in the journal and its time stamp, and the summary counts each kind.
TEST(Decoder, HandsOverTheRecordsWithTheirLinesAndCountsTheRest) {
  std::vector<std::string> lines;
  {
    vcl::TextReader r(source_path("tests/data/flight_short.1"));
    while (!r.seek_eof()) lines.push_back(r.read_line());
  }
  ASSERT_GT(lines.size(), 100u);
  // Quality 2 while the valid count is 1, quality 0, a failed layout, an
  // altitude that does not convert, a southern and western fix, a second one
  // at the same time.
  lines.insert(lines.begin() + 3, gga("101530.50", "4851.2400", "N", "00221.5700", "E", '2', "141.0"));
  lines.push_back(gga("101700.00", "4852.0000", "N", "00222.0000", "E", '0', "150.0"));
  lines.push_back("12:00:00 $GPGGA,,,,,,0,00,,,M,,M,,*66");
  lines.push_back(gga("101701.00", "4852.0100", "N", "00222.0100", "E", '1', "1x5.0"));
  lines.push_back(gga("101702.00", "3354.0000", "S", "01824.0000", "W", '1', "-12.5"));
  lines.push_back(gga("101702.00", "3354.0060", "S", "01824.0060", "W", '1', "-20.5"));

  Recorder rec;
  Decoder decoder(rec);
  decoder.begin_journal({0, "flight", 0});
  for (const std::string& l : lines) decoder.decode_line(l);
  decoder.end_journal();

  // Which lines the outputs must get, from the lines themselves.
  std::vector<long> fix_lines, frame_lines, report_lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const long n = static_cast<long>(i + 1);
    if (l.find("$GPGGA") != std::string::npos && l.find(",,,,,,") == std::string::npos &&
        l.find(",0,08,") == std::string::npos)
      fix_lines.push_back(n);
    if (l.find("{{") != std::string::npos) frame_lines.push_back(n);
    if (l.find('!') != std::string::npos) report_lines.push_back(n);
  }
  ASSERT_EQ(rec.fixes.size(), fix_lines.size());
  for (std::size_t k = 0; k < rec.fixes.size(); ++k) {
    const Recorder::Fix& f = rec.fixes[k];
    ASSERT_EQ(f.line.session_line, fix_lines[k]) << "fix " << k;
    EXPECT_EQ(f.line.text, lines[static_cast<std::size_t>(f.line.session_line - 1)]);
    EXPECT_EQ(f.line.journal_time, f.line.text.substr(0, 8));
  }
  ASSERT_EQ(rec.frames.size(), frame_lines.size());
  for (std::size_t k = 0; k < rec.frames.size(); ++k) {
    ASSERT_EQ(rec.frames[k].line.session_line, frame_lines[k]) << "frame " << k;
    EXPECT_EQ(rec.frames[k].nb_trames_TLM, static_cast<int>(k + 1));
  }
  ASSERT_EQ(rec.reports.size(), report_lines.size());
  for (std::size_t k = 0; k < rec.reports.size(); ++k)
    ASSERT_EQ(rec.reports[k].line.session_line, report_lines[k]) << "report " << k;

  // The inserted fixes, by their place.
  const Recorder::Fix& quality_2 = rec.fixes[1];
  EXPECT_EQ(quality_2.line.session_line, 4);
  EXPECT_TRUE(quality_2.start_point) << "quality 2 while the valid count is 1 is a first fix again";
  EXPECT_EQ(quality_2.valides, 1);
  const Recorder::Fix& no_altitude = rec.fixes[rec.fixes.size() - 3];
  EXPECT_EQ(no_altitude.end, station::GgaEnd::AltitudeNotANumber);
  const Recorder::Fix& south = rec.fixes.back();
  EXPECT_EQ(south.end, station::GgaEnd::Complete);
  EXPECT_NEAR(south.signed_latitude, -(33 + 54.006 / 60), 1e-12);
  EXPECT_NEAR(south.signed_longitude, -(18 + 24.006 / 60), 1e-12);
  EXPECT_EXACT_EQ(south.vitesse_verticale, 0) << "the same time as the fix before";

  EXPECT_EQ(rec.fixes.size(), 120u + 1 + 1 + 2);  // the flight, the quality 2 fix, the bad altitude, two south
  const auto& s = decoder.summary();
  EXPECT_EQ(s.lines, static_cast<long>(lines.size()));
  EXPECT_EQ(s.gga_decoded, 120 + 1 + 2);
  EXPECT_EQ(s.gga_no_fix, 1);
  EXPECT_EQ(s.gga_no_altitude, 1);
  EXPECT_EQ(s.gga_rejected, 1);
  EXPECT_EQ(s.tlm_decoded, 120);
  EXPECT_EQ(s.tlm_rejected, 0);
  EXPECT_EQ(s.aprs_decoded, 4);
  EXPECT_EQ(s.aprs_no_fix, 0);
  EXPECT_EQ(s.aprs_rejected, 0);
  EXPECT_EQ(decoder.state().nb_trames_GPGGA_recues, 120 + 5 + 1);
}

// Each journal starts like a replay: its first valid fix is the start point
// again, the total distance and the frame counts start from 0 and its lines
// are numbered from 1, while the start time of the run is kept.
TEST(Decoder, EachJournalStartsLikeAReplay) {
  Recorder rec;
  Decoder decoder(rec);
  decoder.begin_journal({0, "a", 0});
  decoder.decode_line("Fichier de telemesure  station sol VORN");
  decoder.decode_line(gga("100000.00", "4500.0000", "N", "00400.0000", "E", '1', "100.0"));
  decoder.decode_line(gga("100010.00", "4500.0300", "N", "00400.0400", "E", '1', "110.0"));
  decoder.decode_line("12:00:01 !4512.34N/00123.45EO045/012/A=001234");
  decoder.decode_line("12:00:02 {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK");
  decoder.begin_journal({1, "b", 0});
  decoder.decode_line(gga("110000.00", "4600.0000", "N", "00500.0000", "E", '1', "300.0"));
  decoder.decode_line("12:00:03 !4512.34N/00123.45EO045/012/A=001234");
  decoder.decode_line("{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK");
  decoder.end_journal();

  EXPECT_EQ(rec.journals, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(rec.ends, 2) << "beginning a journal ends the one before";
  ASSERT_EQ(rec.fixes.size(), 3u);
  EXPECT_TRUE(rec.fixes[0].start_point);
  EXPECT_EQ(rec.fixes[0].line.session_line, 2);
  EXPECT_FALSE(rec.fixes[1].start_point);
  EXPECT_GT(rec.fixes[1].distance_totale_parcourue, 0);
  const Recorder::Fix& b = rec.fixes[2];
  EXPECT_EQ(b.line.session_line, 1);
  EXPECT_TRUE(b.start_point);
  EXPECT_EQ(b.valides, 1);
  EXPECT_EXACT_EQ(b.distance_du_point_de_depart, 0);
  EXPECT_EXACT_EQ(b.distance_totale_parcourue, 0);
  EXPECT_EXACT_EQ(b.vitesse_verticale, 0);
  EXPECT_DOUBLE_EQ(b.temps_ecoule, 3600.0);  // from the first journal's start
  ASSERT_EQ(rec.reports.size(), 2u);
  EXPECT_EQ(rec.reports[0].nb_trames_APRS, 1);
  EXPECT_EQ(rec.reports[0].line.session_line, 4);
  EXPECT_EQ(rec.reports[0].line.journal_time, "12:00:01");
  ASSERT_TRUE(rec.reports[0].latitude && rec.reports[0].longitude);
  EXPECT_NEAR(*rec.reports[0].latitude, 45 + 12.34 / 60, 1e-12);
  EXPECT_NEAR(*rec.reports[0].longitude, 1 + 23.45 / 60, 1e-12);
  EXPECT_EQ(rec.reports[1].nb_trames_APRS, 1);
  EXPECT_EQ(rec.reports[1].line.session_line, 2);
  EXPECT_EQ(rec.reports[1].line.journal_time, "12:00:03");
  ASSERT_EQ(rec.frames.size(), 2u);
  EXPECT_EQ(rec.frames[0].nb_trames_TLM, 1);
  EXPECT_EQ(rec.frames[1].nb_trames_TLM, 1);
  EXPECT_EQ(rec.frames[1].line.session_line, 3);
  EXPECT_EQ(rec.frames[1].line.journal_time, "") << "a line without a time stamp";
  EXPECT_EQ(decoder.summary().lines, 8);
}

// A line decoded before any journal was begun starts the standard input's.
TEST(Decoder, ALineWithoutAJournalStartsOne) {
  Recorder rec;
  Decoder decoder(rec);
  decoder.decode_line("12:00:03 !4512.34N/00123.45EO045/012/A=001234");
  decoder.decode_line("12:00:04 !4512.34N/00123.45EO045/012/A=001234");
  decoder.end_journal();
  EXPECT_EQ(rec.journals, (std::vector<std::string>{"-"}));
  EXPECT_EQ(rec.ends, 1);
  ASSERT_EQ(rec.reports.size(), 2u);
  EXPECT_EQ(rec.reports[1].nb_trames_APRS, 2);
  EXPECT_EQ(rec.reports[1].line.session_line, 2);
}

// Another consumer wired to the decoder reads the same stream as its output:
// every line first, then the same records, journal after journal.
TEST(Decoder, AnotherConsumerReadsTheSameStream) {
  struct Counter : vorn::station::Consumer {
    std::vector<std::string> seen;
    void on_session(vorn::station::SessionStart) override { seen.push_back("session"); }
    void on_line(const vorn::station::LineRecord& r) override { seen.push_back("line " + std::string(r.line)); }
    void on_aprs(const vorn::station::AprsRecord& r) override {
      seen.push_back("aprs " + std::to_string(r.nb_trames_APRS));
    }
  };
  Recorder rec;
  Counter counter;
  Decoder decoder(rec);
  decoder.subscribe(counter);
  const std::string report = "12:00:03 !4512.34N/00123.45EO045/012/A=001234";
  decoder.begin_journal({0, "a.1", 0});
  decoder.decode_line("header");
  decoder.decode_line(report);
  decoder.begin_journal({1, "b.1", 0});
  decoder.decode_line(report);
  decoder.end_journal();
  EXPECT_EQ(counter.seen, (std::vector<std::string>{"session", "line header", "line " + report, "aprs 1", "session",
                                                    "line " + report, "aprs 1"}));
  EXPECT_EQ(rec.reports.size(), 2u);
}

// Lines that hold markers but no good frame are counted as rejected (or
// without fix) per kind, and decode nothing.
TEST(Decoder, CountsWhatItRejects) {
  struct Case {
    const char* name;
    std::string line;
    long tlm_ok, tlm_bad, gga_ok, gga_nofix, gga_bad, aprs_ok, aprs_nofix, aprs_bad;
  };
  const std::string tlm = "{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK";
  const std::vector<Case> cases = {
      {"empty line", "", 0, 0, 0, 0, 0, 0, 0, 0},
      {"header", "Fichier de telemesure  station sol VORN", 0, 0, 0, 0, 0, 0, 0, 0},
      {"telemetry", "11:15:30 " + tlm, 1, 0, 0, 0, 0, 0, 0, 0},
      {"lower-case hex digit", "11:15:30 {{A1 800  cEE  D53  8D3  390  261  65C  BD9 OK", 0, 1, 0, 0, 0, 0, 0, 0},
      {"cut in the eighth field", "11:15:30 {{A1 800  CEE  D53  8D3  390  261  65C  BD", 0, 1, 0, 0, 0, 0, 0, 0},
      {"frame then a second pair", "11:15:30 " + tlm + " {{", 0, 1, 0, 0, 0, 0, 0, 0},
      {"quality 0", gga("101530.00", "4851.2345", "N", "00221.5678", "E", '0', "140.7"), 0, 0, 0, 1, 0, 0, 0, 0},
      {"receiver without fix", "$GPGGA,,,,,,0,00,,,M,,M,,*66", 0, 0, 0, 0, 1, 0, 0, 0},
      {"quality not a digit", gga("101530.00", "4851.2345", "N", "00221.5678", "E", 'x', "140.7"), 0, 0, 0, 0, 1, 0,
       0, 0},
      {"APRS", "F6XYZ>APRS:!4512.34N/00123.45EO045/012/A=001234", 0, 0, 0, 0, 0, 1, 0, 0},
      {"APRS without fix", "F6XYZ>APRS:!0000.000/00000.00EO000/000/A=000000", 0, 0, 0, 0, 0, 0, 1, 0},
      {"APRS cut after the speed", "F6XYZ>APRS:!4512.34N/00123.45EO045/012", 0, 0, 0, 0, 0, 0, 0, 1},
      {"exclamation in text", "attention!", 0, 0, 0, 0, 0, 0, 0, 1},
      {"telemetry and APRS on one line", "11:15:30 " + tlm + " !4512.34N/00123.45EO045/012/A=001234", 1, 0, 0, 0, 0,
       1, 0, 0},
      {"bytes of a binary file", std::string("\x01\xff{{\x00\x1b$GPGG!\x80", 14), 0, 1, 0, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    Decoder decoder(rec);
    decoder.decode_line(c.line);
    const auto& s = decoder.summary();
    EXPECT_EQ(s.lines, 1);
    EXPECT_EQ(s.tlm_decoded, c.tlm_ok);
    EXPECT_EQ(s.tlm_rejected, c.tlm_bad);
    EXPECT_EQ(s.gga_decoded, c.gga_ok);
    EXPECT_EQ(s.gga_no_fix, c.gga_nofix);
    EXPECT_EQ(s.gga_rejected, c.gga_bad);
    EXPECT_EQ(s.aprs_decoded, c.aprs_ok);
    EXPECT_EQ(s.aprs_no_fix, c.aprs_nofix);
    EXPECT_EQ(s.aprs_rejected, c.aprs_bad);
    EXPECT_EQ(rec.frames.size(), static_cast<std::size_t>(c.tlm_ok));
    EXPECT_EQ(rec.fixes.size(), static_cast<std::size_t>(c.gga_ok));
    EXPECT_EQ(rec.reports.size(), static_cast<std::size_t>(c.aprs_ok));
  }
}

// The station's reading rules apply: blank lines and leading blanks are
// skipped, and the byte 26 ends the journal.
TEST(Decoder, ReadsWithTheStationsRules) {
  std::string bytes = "Fichier de telemesure  x\r\n\r\n\r\n   11:15:30 {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\r\n";
  bytes += "11:15:31 {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\x1a";
  bytes += "11:15:32 {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\r\n";
  vcl::TextReader r = vcl::TextReader::from_bytes(bytes);
  Recorder rec;
  Decoder decoder(rec);
  decoder.decode(r, {0, "mem", 0});
  EXPECT_EQ(decoder.summary().lines, 3);
  EXPECT_EQ(decoder.summary().tlm_decoded, 2);
  EXPECT_EQ(rec.ends, 1);
  ASSERT_EQ(rec.frames.size(), 2u);
  EXPECT_EQ(rec.frames[0].line.session_line, 2) << "the blank lines are not lines";
  EXPECT_EQ(rec.frames[0].line.journal_time, "11:15:30") << "the leading blanks are skipped";
  EXPECT_EQ(rec.frames[1].line.session_line, 3);
}

TEST(JournalTime, TakesOnlyAWellFormedStamp) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"11:15:30 {{A1", "11:15:30"},
      {"23:59:59 ", "23:59:59"},
      {"11:15:30{{A1", ""},   // no blank after the stamp
      {"1:15:30 {{A1", ""},   // one hour digit
      {"11-15-30 {{A1", ""},  // other separators
      {"$GPGGA,101530", ""},
      {"", ""},
  };
  for (const auto& [line, stamp] : cases) EXPECT_EQ(vorn::station::journal_time_of(line), stamp) << line;
  // Every byte in each of the nine places of a stamp, against the rule read
  // place by place.
  const std::string good = "12:34:56 x";
  for (std::size_t at = 0; at < 9; ++at)
    for (int b = 0; b < 256; ++b) {
      std::string line = good;
      line[at] = static_cast<char>(b);
      const bool colon = at == 2 || at == 5;
      const bool ok = at == 8 ? b == ' ' : colon ? b == ':' : b >= '0' && b <= '9';
      ASSERT_EQ(vorn::station::journal_time_of(line), ok ? line.substr(0, 8) : "") << "place " << at << " byte " << b;
    }
}

TEST(AprsPosition, DegreesFromTheReportTexts) {
  struct Case {
    std::string report;
    std::optional<double> lat, lon;
  };
  const std::vector<Case> cases = {
      {"!4512.34N/00123.45EO045/012/A=001234", 45 + 12.34 / 60, 1 + 23.45 / 60},
      {"!3354.00S/01824.00WO045/012/A=001234", -(33 + 54.0 / 60), -(18 + 24.0 / 60)},
      {"!4512.34X/00123.45?O045/012/A=001234", std::nullopt, std::nullopt},  // letters not validated by the decoder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    const vorn::AprsReport r = vorn::decode_aprs(c.report, 1);
    ASSERT_EQ(r.outcome, vorn::AprsOutcome::Position);
    const auto lat = vorn::station::aprs_latitude(r);
    const auto lon = vorn::station::aprs_longitude(r);
    ASSERT_EQ(lat.has_value(), c.lat.has_value());
    ASSERT_EQ(lon.has_value(), c.lon.has_value());
    if (lat) {
      EXPECT_NEAR(*lat, *c.lat, 1e-12);
    }
    if (lon) {
      EXPECT_NEAR(*lon, *c.lon, 1e-12);
    }
  }
}

TEST(NumberText, RoundsAndDropsTrailingZeros) {
  struct Case {
    double v;
    int decimals;
    const char* text;
  };
  const std::vector<Case> cases = {
      {91.56256000000001, 6, "91.56256"},  // a product of the formulas, shown as its decimal value
      {-231.0, 6, "-231"},
      {0.0, 6, "0"},
      {-0.0000004, 6, "0"},  // no "-0"
      {0.0000005, 6, "0.000001"},
      {48.85390833333333, 9, "48.853908333"},
      {-2.359463333, 9, "-2.359463333"},
      {453012.8, 1, "453012.8"},
      {5411413.5, 1, "5411413.5"},
      {2.5, 0, "3"},
      {-0.25, 1, "-0.3"},  // half away from zero
      {1234567.0500001, 2, "1234567.05"},
      {1e20, 6, "1e+20"},  // beyond fixed point
  };
  for (const Case& c : cases) {
    std::string out = "x";
    vorn::decode::append_number(out, c.v, c.decimals);
    EXPECT_EQ(out, std::string("x") + c.text) << c.v << " with " << c.decimals;
  }
}

}  // namespace

namespace {

// A journal of the flight in tests/data through one output format; with
// `listener`, another consumer reads the stream too.
std::string written(vorn::decode::Format format, vorn::station::Consumer* listener) {
  std::ostringstream out;
  auto sink = vorn::decode::make_sink(format, out);
  Decoder decoder(*sink);
  if (listener != nullptr) decoder.subscribe(*listener);
  for (int i = 0; i < 2; ++i) {  // two journals: the second starts over from its own start point
    auto reader = vcl::TextReader(source_path("tests/data/flight_short.1"), vcl::kJournalRules);
    decoder.decode(reader, {i, "flight_short.1", 20444});
  }
  decoder.finish();
  return out.str();
}

}  // namespace

// A track format writes neither the UTM values nor the distances, and the core
// spares their work for it: the fixes' records then carry zeros there. Another
// consumer may read them, so with one the core works them out again, and the
// track written is the same either way.
TEST(Decoder, TrackFormatsSpareTheProjectionWithTheSameOutput) {
  struct Utm : vorn::station::Consumer {
    int complete = 0, projected = 0;
    void on_gga(const vorn::station::GgaRecord& r) override {
      if (r.end != vorn::station::GgaEnd::Complete) return;
      ++complete;
      if (r.utm.zone != 0 && r.utm.easting != 0 && r.fix.lat_UTM != 0) ++projected;
    }
  };
  for (const auto format : {vorn::decode::Format::Gpx, vorn::decode::Format::Kml}) {
    std::ostringstream sink_out;
    EXPECT_FALSE(vorn::decode::make_sink(format, sink_out)->needs_projection());
    Utm utm;
    const std::string with_listener = written(format, &utm);
    EXPECT_GT(utm.complete, 10);
    EXPECT_EQ(utm.projected, utm.complete) << "a listener gets the projection";
    EXPECT_EQ(written(format, nullptr), with_listener);
  }
  for (const auto format : {vorn::decode::Format::Csv, vorn::decode::Format::Jsonl}) {
    std::ostringstream sink_out;
    EXPECT_TRUE(vorn::decode::make_sink(format, sink_out)->needs_projection());
  }
}
