// vorn-decode's command line and output formats, run in-process on files.
#include "tools/vorn-decode/cli.h"

#include <gtest/gtest.h>

#include "decode_run_fixture.h"
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rows/output.h"

namespace {

namespace fs = std::filesystem;

// Runs the decoder's command line on small journals and checks the exit status, the rows and the
// messages it gives. A test writes its input with file(), calls run() and reads out_ for the rows
// and err_ for the summary and errors; run() empties both first, so results must be checked before
// the next run. CSV output goes through csv_rows, which cuts it with split and csv_fields and
// hands back rows looked up by column name. Fields are compared as text, so the number of decimals
// and leading zeros count too.
class Cli : public vorn::testing::DecodeRun {};

// A text with n separators gives n + 1 parts, so "a\r\nb\r\n" gives "a", "b" and an empty last
// part, and an empty text gives one empty part. The callers use that last part to see that the
// output ends with a line end. The separator must not be empty, or start would never move on.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t p; (p = s.find(sep, start)) != std::string::npos; start = p + sep.size())
    parts.push_back(s.substr(start, p - start));
  parts.push_back(s.substr(start));
  return parts;
}

// Splits a CSV row, with quoted fields.
std::vector<std::string> csv_fields(const std::string& row) {
  // Starts with one empty field, so f.back() is valid from the first character and an empty row
  // counts as one field.
  std::vector<std::string> f(1);
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      // The doubled quote has to be tried before the closing one: it stands for a single quote,
      // and ++i steps over its second half. The text """O" opens the field, adds a quote from the
      // pair, adds O and closes, which leaves "O with its one quote.
      if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') f.back() += '"', ++i;
      else if (c == '"') quoted = false;
      else f.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      f.emplace_back();
    } else {
      f.back() += c;
    }
  }
  return f;
}

// The rows of a CSV output as maps from column name to field; every row must
// have as many fields as the header.
std::vector<std::map<std::string, std::string>> csv_rows(const std::string& text) {
  // Rows are cut before quotes are looked at, so no field may hold a CR LF of its own.
  std::vector<std::string> lines = split(text, "\r\n");
  // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function must
  // return the rows.
  EXPECT_TRUE(!lines.empty() && lines.back().empty()) << "rows end with CR LF";
  // Drops the empty part after the last CR LF. Wholly empty output leaves no lines here and gives
  // no rows, as does a header alone.
  if (!lines.empty()) lines.pop_back();
  std::vector<std::map<std::string, std::string>> rows;
  if (lines.empty()) return rows;
  const std::vector<std::string> header = csv_fields(lines[0]);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> f = csv_fields(lines[i]);
    EXPECT_EQ(f.size(), header.size()) << "row " << i << ": " << lines[i];
    std::map<std::string, std::string> row;
    // Bounded by both sizes, so a row of the wrong width is reported above without reading past
    // either vector. A column left out this way makes a later at() throw, which fails the test.
    for (std::size_t k = 0; k < f.size() && k < header.size(); ++k) row[header[k]] = f[k];
    rows.push_back(row);
  }
  return rows;
}

TEST_F(Cli, CsvRowsCarryTheDecodedValuesInTheirColumns) {
  const std::string j = file("j.1",
                             "Fichier de telemesure  x\r\n"
                             "11:15:30 $GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D\r\n"
                             "11:15:30 {{A1 000  000  000  000  000  000  000  FFF \"O\r\n"
                             "11:15:31 F6XYZ>APRS:!4512.34N/00123.45EO045/012/A=001234\r\n");
  ASSERT_EQ(run({j}), 0) << err_.str();
  const auto rows = csv_rows(out_.str());
  ASSERT_EQ(rows.size(), 3u);

  const auto& g = rows[0];
  EXPECT_EQ(g.at("kind"), "GGA");
  EXPECT_EQ(g.at("line"), "2");
  EXPECT_EQ(g.at("journal"), j);
  EXPECT_EQ(g.at("journal_time"), "11:15:30");
  EXPECT_EQ(g.at("utc_time"), "10:15:30.25");
  EXPECT_EQ(g.at("utc_seconds"), "36930.25");
  EXPECT_EQ(g.at("latitude"), "48.853908333");
  EXPECT_EQ(g.at("longitude"), "2.359463333");
  EXPECT_EQ(g.at("satellites"), "07");
  EXPECT_EQ(g.at("hdop"), "1.2");
  EXPECT_EQ(g.at("altitude_m"), "135.6");
  EXPECT_EQ(g.at("utm_zone"), "31");
  EXPECT_EQ(g.at("utm_band"), "U");
  EXPECT_EQ(g.at("start_point"), "1");
  EXPECT_EQ(g.at("distance_total_m"), "0");
  EXPECT_EQ(g.at("measure1"), "");
  EXPECT_EQ(g.at("aprs_course_deg"), "");

  const auto& t = rows[1];
  EXPECT_EQ(t.at("kind"), "TLM");
  EXPECT_EQ(t.at("raw1"), "0");
  // A raw value of 0 need not give a measure of 0: the first three channels have offsets, while
  // FFF in the eighth is 4095 before scaling.
  EXPECT_EQ(t.at("measure1"), "90");
  EXPECT_EQ(t.at("measure2"), "-231");
  EXPECT_EQ(t.at("measure3"), "-228.8");
  EXPECT_EQ(t.at("raw8"), "4095");
  EXPECT_EQ(t.at("measure8"), "112776.7914");  // 4095 x 4.883 x 5.64
  EXPECT_EQ(t.at("status"), "\"O");                // quoted in the file, read back whole
  EXPECT_EQ(t.at("latitude"), "");

  const auto& a = rows[2];
  EXPECT_EQ(a.at("kind"), "APRS");
  EXPECT_EQ(a.at("aprs_latitude"), "45.205666667");
  EXPECT_EQ(a.at("aprs_longitude"), "1.390833333");
  EXPECT_EQ(a.at("aprs_course_deg"), "45");
  EXPECT_EQ(a.at("aprs_speed_kn"), "12");
  EXPECT_EQ(a.at("aprs_altitude_ft"), "1234");
  EXPECT_EQ(a.at("utm_easting"), "");
}

// The flight-path columns of the GGA rows: the elapsed time from the run's
// start, the vertical speed of a climb and of a descent, the projection and
// the distances, and a second journal that starts again from its own first
// fix (the start time kept).
TEST_F(Cli, CsvRowsCarryTheFlightPathAcrossJournals) {
  // The journal stamp is the same in every record, so the elapsed times expected below can only
  // come from the time inside the sentence. The position argument brings its own hemisphere
  // letters and commas.
  auto fix = [](const char* time, const char* position, const char* altitude) {
    return std::string("11:15:30 $GPGGA,") + time + "," + position + ",1,07,1.2," + altitude + ",M,47.3,M,,*6D\r\n";
  };
  const char* here = "4500.0000,N,00400.0000,E";   // UTM 31 T 578815.3 4983436.8
  const char* there = "4506.0000,N,00406.0000,E";  // UTM 31 T 586545.9 4994647.7
  // The climb is (510 - 500) / 2 s = 5 m/s and the descent (490 - 510) / 4 s = -5 m/s; the last
  // fix moves without a change of altitude.
  const std::string a = file("a.1", fix("000100.00", here, "500.0") + fix("000102.00", here, "510.0") +
                                        fix("000106.00", here, "490.0") + fix("000107.00", there, "490.0"));
  // Begins where the first journal ended and goes back, so its total equals one leg and not two.
  // Its first fix is 60 s after the start of the first journal, and its vertical speed is 0
  // although the altitude fell from 490 to 300.
  const std::string b = file("b.1", fix("000200.00", there, "300.0") + fix("000201.00", here, "301.5"));
  ASSERT_EQ(run({a, b}), 0) << err_.str();
  const auto rows = csv_rows(out_.str());
  // Must stop the test on a mismatch, because the loop below indexes want by the number of rows.
  ASSERT_EQ(rows.size(), 6u);
  struct Row {
    const char* journal_line;
    const char* elapsed, *vertical, *easting, *northing, *start, *previous, *total, *start_point;
  };
  // From here to there: 13617.872637 m.
  const Row want[] = {
      {"1", "0", "0", "578815.3", "4983436.8", "0", "0", "0", "1"},
      {"2", "2", "5", "578815.3", "4983436.8", "0", "0", "0", ""},
      {"3", "6", "-5", "578815.3", "4983436.8", "0", "0", "0", ""},
      {"4", "7", "0", "586545.9", "4994647.7", "13617.872637", "13617.872637", "13617.872637", ""},
      {"1", "60", "0", "586545.9", "4994647.7", "0", "0", "0", "1"},
      {"2", "61", "1.5", "578815.3", "4983436.8", "13617.872637", "13617.872637", "13617.872637", ""},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    const Row& w = want[i];
    SCOPED_TRACE("row " + std::to_string(i + 1) + " of " + r.at("journal") + ", line " + r.at("line"));
    EXPECT_EQ(r.at("line"), w.journal_line);
    EXPECT_EQ(r.at("elapsed_s"), w.elapsed);
    EXPECT_EQ(r.at("vertical_speed_m_s"), w.vertical);
    EXPECT_EQ(r.at("utm_zone"), "31");
    EXPECT_EQ(r.at("utm_band"), "T");
    EXPECT_EQ(r.at("utm_easting"), w.easting);
    EXPECT_EQ(r.at("utm_northing"), w.northing);
    EXPECT_EQ(r.at("distance_start_m"), w.start);
    EXPECT_EQ(r.at("distance_previous_m"), w.previous);
    EXPECT_EQ(r.at("distance_total_m"), w.total);
    EXPECT_EQ(r.at("start_point"), w.start_point);
  }
}

TEST_F(Cli, SeveralJournalsInOrderAndASummary) {
  const std::string a = file("a.1", "11:15:30 {{A1 000  000  000  000  000  000  000  000 OK\r\n");
  const std::string b = file("b.1", "x\r\n11:15:31 {{A1 000  000  000  000  000  000  000  000 OK\r\nattention!\r\n");
  ASSERT_EQ(run({"--format=jsonl", a, b}), 0);
  const std::vector<std::string> lines = split(out_.str(), "\n");
  ASSERT_EQ(lines.size(), 3u);  // two objects and the empty rest
  EXPECT_NE(lines[0].find("\"journal\":\"" + a + "\",\"line\":1,\"kind\":\"TLM\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"journal\":\"" + b + "\",\"line\":2,\"kind\":\"TLM\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(",\"measures\":[90,-231,-228.8,0,-230,0,0,0],\"status\":\"OK\"}"), std::string::npos)
      << lines[1];
  EXPECT_NE(err_.str().find("4 lines read"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("telemetry: 2 decoded, 0 rejected"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("APRS:      0 decoded, 0 without fix, 1 rejected"), std::string::npos) << err_.str();
}

TEST_F(Cli, BadInputDecodesWhatDecodesAndExitsZero) {
  std::string noise;
  unsigned s = 12345;
  for (int i = 0; i < 200000; ++i) {
    // Unsigned arithmetic wraps, so the noise is the same on every run. The byte is taken from
    // bits 16 to 23, since the low bits of such a generator repeat after a short cycle.
    s = s * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(s >> 16));  // bytes 26 among them
  }
  noise += "\r11:15:30 {{A1 000  000  000  000  000  000  000  000 OK\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    int tlm;
  };
  const std::vector<Case> cases = {
      {"empty", "", 0},
      {"only blanks and line ends", "  \r\n\r\n\t\n", 0},
      {"binary noise then a frame", noise, 1},
      {"one line without any line end", "11:15:30 {{A1 000  000  000  000  000  000  000  000 OK", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run({file("in.1", c.bytes)}), 0) << err_.str();
    const auto rows = csv_rows(out_.str());
    // Rows of every kind are counted, so the noise must not yield a position or a report either.
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(c.tlm));
    EXPECT_NE(err_.str().find("telemetry: " + std::to_string(c.tlm) + " decoded"), std::string::npos) << err_.str();
  }
}

TEST_F(Cli, AnUnreadableInputIsNamedAndGivesNonZero) {
  const std::string good = file("good.1", "11:15:30 {{A1 000  000  000  000  000  000  000  000 OK\r\n");
  const std::string missing = (dir_ / "missing.1").string();
  const std::string directory = dir_.string();
  ASSERT_EQ(run({missing, good, directory}), 1);
  EXPECT_NE(err_.str().find("cannot read '" + missing + "'"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("cannot read '" + directory + "'"), std::string::npos) << err_.str();
  EXPECT_EQ(csv_rows(out_.str()).size(), 1u) << "the readable journal is still decoded";
}

// Radio noise holds bytes 26, and a journal keeps every byte as received: a
// byte 26 is a byte of its line, and every record after it is decoded.
TEST_F(Cli, ABytesTwentySixInARecordEndsNothing) {
  const std::string tlm = "{{A1 000  000  000  000  000  000  000  000 OK";
  // The literal is split after \x1A where digits follow, because a hex escape takes in every hex
  // digit after it and would swallow the 11 of the time.
  const std::string j = file("noisy.1", "Fichier de telemesure  x\r\n"
                                        "11:15:30 \x1A" + tlm + "\x1A\r\n" +
                                        "11:15:31 \x1A\x1A\x1A\r\n"
                                        "\x1A" "11:15:32 " + tlm + "\r\n" +
                                        "11:15:33 F6XYZ>APRS:!4512.34N/00123.45EO045/012/A=001234\r\n");
  ASSERT_EQ(run({j}), 0) << err_.str();
  const auto rows = csv_rows(out_.str());
  ASSERT_EQ(rows.size(), 3u) << out_.str();
  EXPECT_EQ(rows[0].at("line"), "2");
  EXPECT_EQ(rows[1].at("line"), "4");
  EXPECT_EQ(rows[1].at("journal_time"), "11:15:32") << "a byte 26 before a line is skipped like a blank";
  EXPECT_EQ(rows[2].at("kind"), "APRS");
  EXPECT_NE(err_.str().find("5 lines read"), std::string::npos) << err_.str();
}

// Named inputs may be pipes (a FIFO here, with its writer coming later), but
// a device is refused at once rather than read for ever.
TEST_F(Cli, APipeIsReadAndADeviceIsRefused) {
  const std::string fifo = (dir_ / "fifo.1").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing waits until a reader opens it, so the writer needs its own thread
  // while run() reads in this one.
  std::thread writer([&] {
    std::ofstream(fifo, std::ios::binary) << "11:15:30 {{A1 000  000  000  000  000  000  000  000 OK\x1A\r\n"
                                          << "11:15:31 {{A1 000  000  000  000  000  000  000  000 OK\r\n";
  });
  const int status = run({fifo});
  // Joined before the status is asserted: a failed ASSERT returns at once, and destroying a thread
  // that is still joinable ends the program.
  writer.join();
  ASSERT_EQ(status, 0) << err_.str();
  EXPECT_EQ(csv_rows(out_.str()).size(), 2u);

  const std::string zero = (dir_ / "zero.1").string();
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  const std::string good = file("good.1", "11:15:30 {{A1 000  000  000  000  000  000  000  000 OK\r\n");
  ::alarm(30);  // ends the test program if the device is read all the same
  // The result is kept and the alarm cancelled before anything is checked, so that it cannot go
  // off during a later test. The device is reached through a link in the test's folder, and the
  // message names the link.
  const int refused = run({zero, good});
  ::alarm(0);
  EXPECT_EQ(refused, 1);
  EXPECT_NE(err_.str().find("cannot read '" + zero + "': not a regular file or a pipe"), std::string::npos)
      << err_.str();
  EXPECT_EQ(csv_rows(out_.str()).size(), 1u) << "the other journal is still decoded";
}

TEST_F(Cli, CommandLineErrors) {
  // The date 2026-02-30 has the right shape but is no day of the calendar, so matching the pattern
  // alone is not enough.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--format", "xml"}, "unknown format 'xml'"},
      {{"--format"}, "--format: 1 required TEXT missing"},
      {{"--date", "2026-02-30"}, "--date wants YYYY-MM-DD"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-o", "/nonexistent-dir/out.csv", "-"}, "cannot write '/nonexistent-dir/out.csv'"},
  };
  for (const auto& [args, message] : cases) {
    EXPECT_EQ(run(args), 2) << message;
    EXPECT_NE(err_.str().find(message), std::string::npos) << err_.str();
  }
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_NE(out_.str().find("--format"), std::string::npos);
}

// The sentences hold only a time of day, so the given date belongs to the first fix. When the time
// falls from 23:59:59.50 to 00:00:01 the day moves on, here into the next year. Whole seconds are
// written without decimals, and altitudes with two.
TEST_F(Cli, OutputFileAndGpxTimesOnTheGivenDate) {
  const std::string j = file("j.1",
                             "23:59:59 $GPGGA,235959.50,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*00\r\n"
                             "00:00:01 $GPGGA,000001.00,4851.2445,N,00221.5778,E,1,07,1.2,-5.2,M,47.3,M,,*00\r\n");
  const std::string out = (dir_ / "t.gpx").string();
  ASSERT_EQ(run({"--format", "gpx", "--date", "2026-12-31", "-o", out, j}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "");
  std::ifstream in(out);
  const std::string gpx((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(gpx.find("<ele>135.60</ele><time>2026-12-31T23:59:59.50Z</time>"), std::string::npos) << gpx;
  EXPECT_NE(gpx.find("<ele>-5.20</ele><time>2027-01-01T00:00:01Z</time>"), std::string::npos) << gpx;
}

}  // namespace
