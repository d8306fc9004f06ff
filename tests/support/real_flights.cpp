/*
 * Finds the folder of recorded flights, reads one flight's reference points, and takes journals
 * apart and puts them together again. A journal goes through journal_records into stamps and
 * fields, which a test can change; record_line then rebuilds each line with a fresh checksum and
 * journal_text adds the header and line ends. The angle and time helpers convert single fields to
 * numbers and back.
 */
#include "tests/support/real_flights.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tests/support/test_files.h"

namespace vorn::testing {
namespace {

bool is_dir(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string real_flights_dir() {
  // When the variable is set it decides alone: a value that is no folder gives an empty result,
  // without trying the folders below.
  if (const char* env = std::getenv("VORN_REAL_FLIGHTS")) return is_dir(env) ? env : std::string();
  for (const char* up : {"../shared/flights", "../../shared/flights"})
    if (const std::string p = source_path(up); is_dir(p)) return p;
  return {};
}

std::optional<FlightTruth> flight_truth(const std::string& dir, const std::string& name) {
  const std::string json = read_file(dir + "/truth.json");
  const std::size_t at = json.find("\"" + name + "\"");
  // The search starts one past the flight's own opening quote so that it does not find itself. For
  // the last flight nothing is found and substr stops at the end of the text.
  if (at == std::string::npos) return std::nullopt;
  // The flight's object: up to the next flight's name (or the end).
  const std::string body = json.substr(at, json.find("\"eoss", at + 1) - at);
  // Takes the first `key` after the name `from`, or from the start of the flight when `from` is
  // empty; NAN when either is absent. strtod stops at the comma or brace after the number.
  auto number = [&](const std::string& from, const std::string& key) {
    const std::size_t k = body.find("\"" + key + "\"", from.empty() ? 0 : body.find("\"" + from + "\""));
    return k == std::string::npos ? NAN : std::strtod(body.c_str() + body.find(':', k) + 1, nullptr);
  };
  auto point = [&](const std::string& which) {
    TruthPoint p;
    p.index = static_cast<long>(number(which, "i"));
    p.utc = number(which, "t");
    p.latitude = number(which, "lat");
    p.longitude = number(which, "lon");
    p.altitude = number(which, "alt");
    return p;
  };
  FlightTruth t{point("launch"), point("burst"), point("land"), 0};
  const std::size_t pad = body.find("\"pad\"");
  if (pad == std::string::npos) return std::nullopt;
  t.pad = std::strtod(body.c_str() + body.find(':', pad) + 1, nullptr);
  return t;
}

std::vector<GgaRecordLine> journal_records(const std::string& journal) {
  std::vector<GgaRecordLine> out;
  // Starting at the first line end drops the header.
  std::size_t start = journal.find('\n');
  while (start != std::string::npos && start + 1 < journal.size()) {
    const std::size_t end = journal.find('\n', start + 1);
    std::string line = journal.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    // A last line without a line end sets this to npos, which ends the loop after that line is
    // handled.
    start = end;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    GgaRecordLine r;
    // Fixed columns: eight characters of stamp, one separator, then the sentence.
    r.stamp = line.substr(0, 8);
    const std::string text = line.size() > 9 ? line.substr(9) : std::string();
    const std::size_t star = text.rfind('*');
    if (text.rfind("$GPGGA,", 0) != 0 || star == std::string::npos) {
      r.fields.push_back(text);
      out.push_back(std::move(r));
      continue;
    }
    const std::string body = text.substr(0, star);
    std::size_t from = 0;
    while (true) {
      const std::size_t comma = body.find(',', from);
      // Empty fields are kept, so "a,,b" gives three and the fields keep their positions.
      r.fields.push_back(body.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::string nmea_sum(const std::string& body) {
  unsigned x = 0;
  // The cast keeps the result within one byte, hence two hex digits: "AB" is 41 xor 42, "03".
  for (char c : body) x ^= static_cast<unsigned char>(c);
  char b[4];
  std::snprintf(b, sizeof b, "%02X", x);
  return b;
}

std::string record_line(const GgaRecordLine& r) {
  // A single field is a line that was not split, so it goes back without a new checksum; a split
  // GGA sentence has at least two.
  if (r.fields.size() == 1) return r.stamp + " " + r.fields[0];
  std::string body;
  for (std::size_t i = 0; i < r.fields.size(); ++i) {
    if (i > 0) body += ',';
    body += r.fields[i];
  }
  return r.stamp + " " + body + "*" + nmea_sum(body.substr(1));
}

std::string journal_text(const std::vector<std::string>& lines) {
  std::string out = "Fichier de telemesure  station sol VORN\r\n";
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::string nmea_angle(double degrees, int degree_digits) {
  const double a = std::fabs(degrees);
  // Rounding comes before the split so that minutes never show as 60.0000: 4.9999999 becomes
  // 3000000 and prints as "0500.0000" with two degree digits.
  long ten_thousandths = std::lround(a * 600000.0);  // minutes x 10,000
  const long deg = ten_thousandths / 600000;
  ten_thousandths -= deg * 600000;
  char b[24];
  std::snprintf(b, sizeof b, "%0*ld%02ld.%04ld", degree_digits, deg, ten_thousandths / 10000, ten_thousandths % 10000);
  return b;
}

double angle_of(const std::string& field, const std::string& hemisphere) {
  // Minutes begin two digits before the point, whatever the width of the degrees: "4530.0000"
  // splits into 45 and 30.0000, or 45.5. The field needs a point with degree digits ahead of those
  // two.
  const std::size_t dot = field.find('.');
  const double deg = std::stod(field.substr(0, dot - 2));
  const double min = std::stod(field.substr(dot - 2));
  const double v = deg + min / 60.0;
  return hemisphere == "S" || hemisphere == "W" ? -v : v;
}

std::string hms(double utc) {
  // Adding a day between the two remainders brings negative times into range: -1 gives "23:59:59".
  // Fractions are cut, not rounded.
  const long s = static_cast<long>(std::floor(std::fmod(std::fmod(utc, 86400.0) + 86400.0, 86400.0)));
  char b[32];
  std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return b;
}

double seconds_of(const std::string& t) {
  return std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(3, 2)) * 60 + std::stoi(t.substr(6, 2));
}

}  // namespace vorn::testing
