// The number texts of the CSV and JSON outputs (and of the event lines,
// text/number_text.h) against a plain reading of their rule, and the telemetry rows, whose measure texts are written once
// per value and then reused.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "decoders/telemetry.h"
#include "rows/output.h"
#include "tests/support/case_print.h"
#include "text/number_text.h"
#include "tools/vorn-decode/decoder.h"

namespace {

// The rule, written the slow way: the product v * 10^decimals (a double)
// rounded to an integer with llround (halves away from zero), its digits with
// the point put back, trailing zeros and a bare point dropped; beyond fixed
// point the shortest text of the double; nothing for a non-number.
std::string reference(double v, int decimals) {
  static const double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const double scaled = v * kPow10[decimals];
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e15) {
    if (!std::isfinite(v)) return "";
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  }
  const long long n = std::llround(scaled);
  if (n == 0) return "0";
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (static_cast<int>(digits.size()) <= decimals)
    digits.insert(0, static_cast<std::size_t>(decimals + 1) - digits.size(), '0');
  std::string text = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
  std::string fraction = digits.substr(digits.size() - static_cast<std::size_t>(decimals));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return (n < 0 ? "-" : "") + text;
}

std::string number(double v, int decimals) {
  std::string out;
  vorn::decode::append_number(out, v, decimals);
  return out;
}

// A small deterministic generator.
struct Lcg {
  std::uint64_t s = 0x243F6A8885A308D3ULL;
  std::uint64_t next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return s;
  }
};

// Values of every magnitude the outputs meet and around every boundary of
// the writer: digit counts (9, 10, 99, ... on both sides), the 8-digit and
// 32-bit groups, halves, the end of fixed point, and any bit pattern.
TEST(NumberText, FollowsTheRoundingRuleOverEveryMagnitude) {
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, 0.05, 0.005, 0.0000005, 1e-300, -1e-300,
                                4.35, 0.35, 1.005, 2.675, 1234567.0500001, 9.0e15, 8.999999999999998e15,
                                9.0e6, 9.0e9, 4294967295.0, 4294967296.0, 4294967296.5, 99999999.5, 1e8, 1e16,
                                std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  for (double p = 1; p < 1e17; p *= 10)
    for (double d : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
      values.push_back(p + d);
      values.push_back(-(p + d));
      values.push_back((p + d) / 1e9);
    }
  Lcg rng;
  for (int i = 0; i < 20000; ++i) {
    // A mantissa of 1 to 17 digits, scaled by 10^-12 .. 10^6.
    const double mantissa = static_cast<double>(rng.next() % 100000000000000000ULL >> (rng.next() % 57));
    const double v = mantissa * std::pow(10.0, static_cast<int>(rng.next() % 19) - 12);
    values.push_back(rng.next() % 2 ? v : -v);
    // Halves of the last decimal kept, as decimals then as binary fractions.
    const int d = static_cast<int>(rng.next() % 10);
    values.push_back((static_cast<double>(rng.next() % 10000000) + 0.5) / std::pow(10.0, d));
    values.push_back(static_cast<double>(rng.next() % 100000000) / 1024.0);
  }
  for (int i = 0; i < 2000; ++i) {
    std::uint64_t bits = rng.next();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  // The sweep stops at the first value that parts from the reference.
  for (double v : values)
    for (int d = 0; d <= 9; ++d) {
      const std::string want = reference(v, d);
      const std::string got = number(v, d);
      ASSERT_EQ(got, want) << vorn::testing::all_digits(v) << " with " << d << " decimals";
      // The event lines' writer of the same rule, outside the rows.
      std::string event_text;
      vcl::append_trimmed_fixed(event_text, v, d);
      ASSERT_EQ(event_text, want) << "append_trimmed_fixed: " << vorn::testing::all_digits(v) << " with " << d
                                  << " decimals";
    }
}

// Two numbers of a row converted together (both below 10^8 once scaled) or,
// when either is not, one by one: the texts of each are those of the rule,
// whatever the other is. Around the edge of 10^8 scaled for every count of
// decimals, halves there, signs, zeros, non-numbers and random magnitudes.
TEST(NumberText, PairsFollowTheRuleOnBothSidesOfTheirLimit) {
  std::vector<double> edges = {0.0, -0.0, 0.5, -0.5, 1e-300, 4.35, 0.35, 2.675, 1e16,
                               std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (double base : {99999999.0, 99999999.5, 99999999.49999999, 100000000.0, 100000000.5, 9999999.5, 10000000.0})
    for (double d : {-1.0, 0.0, 1.0}) edges.push_back(base + d);
  Lcg rng;
  for (int i = 0; i < 3000; ++i) {
    const double mantissa = static_cast<double>(rng.next() % 10000000000ULL >> (rng.next() % 34));
    edges.push_back(mantissa * std::pow(10.0, static_cast<int>(rng.next() % 12) - 9));
    edges.push_back((static_cast<double>(rng.next() % 100000000) + 0.5) / std::pow(10.0, static_cast<int>(rng.next() % 8)));
  }
  for (int d = 0; d <= 7; ++d) {
    // The edges are of the scaled value: brought back to numbers with d decimals.
    std::vector<double> values;
    for (double e : edges) {
      values.push_back(e / std::pow(10.0, d));
      values.push_back(-e / std::pow(10.0, d));
      values.push_back(e);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double a = values[i], b = values[(i * 7919 + 13) % values.size()];
      std::string got;
      vorn::decode::append_number_pair(got, a, b, d);
      const std::string want = reference(a, d) + "," + reference(b, d);
      ASSERT_EQ(got, want) << vorn::testing::all_digits(a) << " and " << vorn::testing::all_digits(b) << " with "
                           << d << " decimals";
    }
  }
}

// The CSV measure columns of a frame built by hand.
std::vector<std::string> csv_fields(const std::string& row) {
  std::vector<std::string> out(1);
  for (char c : row) {
    if (c == ',') out.emplace_back();
    else if (c != '\r' && c != '\n') out.back() += c;
  }
  return out;
}

vorn::TelemetryFrame frame(int raw, double value) {
  vorn::TelemetryFrame f;
  for (int i = 0; i < vorn::kTelemetryMeasures; ++i) {
    f.raw[static_cast<std::size_t>(i)] = raw;
    f.value[static_cast<std::size_t>(i)] = value;
  }
  f.status_chars = {'O', 'K'};
  f.status_length = 2;
  return f;
}

// The line of the n-th frame row of a replay.
vorn::station::LineRecord frame_line(long n) {
  vorn::station::LineRecord info;
  info.line = "11:15:30 {{";
  info.journal_time = "11:15:30";
  info.source = vorn::station::LineSource::Replay;
  info.number = info.session_line = n;
  return info;
}

// Rows of frames handed to the CSV and JSON sinks one after the other: the
// measure texts are those of the values as given, whatever raw value they
// come with and whatever was written before for that raw value.
TEST(TelemetryRows, MeasureTextsFollowTheValueWhateverCameBefore) {
  struct Case {
    const char* name;
    int raw;
    double value;
  };
  const double decoded = vorn::measure_value(1, 5);
  const std::vector<Case> cases = {
      {"a decoded value", 5, decoded},
      {"the same raw value with another value", 5, 1.25},
      {"the decoded value again", 5, decoded},
      {"a value one bit away", 5, std::nextafter(decoded, 1e9)},
      {"zero", 0, 0.0},
      {"minus zero after zero", 0, -0.0},
      {"a text longer than a kept one", 7, 123456789.123456},
      {"the long text again", 7, 123456789.123456},
      {"no number", 8, std::numeric_limits<double>::quiet_NaN()},
      {"the raw value of a full digit field", 4095, vorn::measure_value(1, 4095)},
      {"a raw value beyond three digits", 4096, 1.5},
      {"a negative raw value", -5, -2.5},
      {"a raw value of many digits", 123456789, 3.0},
  };
  std::ostringstream csv, jsonl;
  {
    auto c = vorn::decode::make_sink(vorn::decode::Format::Csv, csv);
    auto j = vorn::decode::make_sink(vorn::decode::Format::Jsonl, jsonl);
    c->begin_journal({0, "j", 0});
    j->begin_journal({0, "j", 0});
    long line = 0;
    for (const Case& k : cases) {
      const vorn::station::LineRecord info = frame_line(++line);
      const vorn::station::TelemetryRecord r{info, frame(k.raw, k.value), static_cast<int>(line)};
      c->telemetry(r);
      j->telemetry(r);
    }
    c->finish();
    j->finish();
  }
  std::istringstream csv_in(csv.str()), json_in(jsonl.str());
  std::string row;
  std::getline(csv_in, row);  // the header
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string value = number(k.value, 6);
    const std::string raw = std::to_string(k.raw);
    ASSERT_TRUE(std::getline(csv_in, row));
    const std::vector<std::string> f = csv_fields(row);
    ASSERT_GE(f.size(), 21u);
    for (int i = 0; i < vorn::kTelemetryMeasures; ++i) {
      EXPECT_EQ(f[static_cast<std::size_t>(4 + i)], raw) << "raw" << i + 1;
      EXPECT_EQ(f[static_cast<std::size_t>(12 + i)], value) << "measure" << i + 1;
    }
    EXPECT_EQ(f[20], "OK");
    ASSERT_TRUE(std::getline(json_in, row));
    std::string raws, values;
    for (int i = 0; i < vorn::kTelemetryMeasures; ++i) {
      raws += (i ? "," : "") + raw;
      values += (i ? "," : "") + value;
    }
    EXPECT_NE(row.find("\"raw\":[" + raws + "]"), std::string::npos) << row;
    EXPECT_NE(row.find("\"measures\":[" + values + "]"), std::string::npos) << row;
  }
}

// The status column of the CSV: the common two plain characters copied, any
// other status through the escaper (quotes, Latin-1 as UTF-8), whatever its
// size.
TEST(TelemetryRows, StatusColumnAsTheEscaperWritesIt) {
  struct Case {
    std::string status, csv;
  };
  const std::vector<Case> cases = {
      {"OK", "OK"},         {"", ""},           {"O", "O"},          {"K,", "\"K,\""},
      {"\"x", "\"\"\"x\""}, {"\xE9K", "\xC3\xA9K"}, {"K\xE9", "K\xC3\xA9"}, {"\x01K", "\x01K"},
      {"\\K", "\\K"},     {"\r\n", "\"\r\n\""},
  };
  std::ostringstream csv;
  {
    auto c = vorn::decode::make_sink(vorn::decode::Format::Csv, csv);
    c->begin_journal({0, "j", 0});
    long line = 0;
    for (const Case& k : cases) {
      const vorn::station::LineRecord info = frame_line(++line);
      vorn::TelemetryFrame f = frame(5, vorn::measure_value(1, 5));
      f.status_length = static_cast<int>(k.status.size());
      for (std::size_t i = 0; i < k.status.size(); ++i) f.status_chars[i] = k.status[i];
      c->telemetry(vorn::station::TelemetryRecord{info, f, static_cast<int>(line)});
    }
    c->finish();
  }
  const std::string out = csv.str();
  std::size_t at = out.find("\r\n") + 2;  // past the header
  for (const Case& k : cases) {
    SCOPED_TRACE("status \"" + k.status + "\"");
    const std::string end = "," + k.csv + std::string(24, ',') + "\r\n";
    const std::size_t row_end = out.find(std::string(24, ',') + "\r\n", at);
    ASSERT_NE(row_end, std::string::npos);
    const std::size_t next = row_end + 26;
    ASSERT_GE(next - at, end.size());
    EXPECT_EQ(out.substr(next - end.size(), end.size()), end);
    at = next;
  }
}

// The line numbers of the rows, counted up from the last one where they go
// up by one: every carry (9 to 10, 999999 to 1000000), the same line twice (a
// line with two frames), jumps either way, 0 and numbers beyond 32 bits.
TEST(RowLineNumbers, SameTextAsTheNumberWhateverCameBefore) {
  std::vector<long> numbers;
  for (long n = 1; n <= 1200; ++n) numbers.push_back(n);
  for (long n = 999990; n <= 1000010; ++n) numbers.push_back(n);
  for (long n : {1000010L, 1000010L, 5L, 6L, 0L, 1L, 99999999999L, 100000000000L, 7L, 9L, 10L, 10L, 11L})
    numbers.push_back(n);
  std::ostringstream csv, jsonl;
  {
    auto c = vorn::decode::make_sink(vorn::decode::Format::Csv, csv);
    auto j = vorn::decode::make_sink(vorn::decode::Format::Jsonl, jsonl);
    c->begin_journal({0, "j", 0});
    j->begin_journal({0, "j", 0});
    for (long n : numbers) {
      vorn::station::LineRecord info;
      info.line = "11:15:30 x";
      info.journal_time = "11:15:30";
      info.number = info.session_line = n;
      vorn::AprsReport report;
      const vorn::station::AprsRecord r{info, report, 1, 1.5, 2.5};
      c->aprs(r);
      j->aprs(r);
    }
    c->finish();
    j->finish();
  }
  std::istringstream csv_in(csv.str()), json_in(jsonl.str());
  std::string row;
  std::getline(csv_in, row);  // the header
  for (long n : numbers) {
    ASSERT_TRUE(std::getline(csv_in, row));
    ASSERT_EQ(csv_fields(row)[1], std::to_string(n)) << row;
    ASSERT_TRUE(std::getline(json_in, row));
    ASSERT_NE(row.find(",\"line\":" + std::to_string(n) + ","), std::string::npos) << row;
  }
}

}  // namespace
