/*
 * Builds one flat JSON object from the recorded moments of a flight and saves it. truth_json
 * passes each value through number, which puts null in place of what is not known, and write_truth
 * puts the finished text in place by renaming a temporary file.
 */
#include "tools/vorn-sim/truth.h"

#include <cmath>
#include <cstdio>

namespace vornsim {
namespace {

std::string number(bool known, double v, int decimals) {
  if (!known) return "null";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

double time_of_day(double utc) {
  double d = std::fmod(utc, 86400.0);
  // fmod keeps the sign of its argument: -10 gives -10, which becomes 86390.
  if (d < 0) d += 86400.0;
  return d;
}

}  // namespace

std::string truth_json(const FlightTruth& truth, double utc0, double ground_alt) {
  const FlightTruth::Moment& l = truth.launch;
  const FlightTruth::Moment& b = truth.burst;
  const FlightTruth::Moment& d = truth.landing;
  const FlightTruth::Moment& k = truth.descent_1000;
  // The strict comparison keeps the divisor of the rate above zero.
  const bool climbed = l.happened && b.happened && b.t > l.t;
  const bool fell = d.happened && k.happened && d.t > k.t;
  std::string s = "{";
  auto field = [&](const char* name, const std::string& value) {
    if (s.size() > 1) s += ",";
    s += "\"";
    s += name;
    s += "\":" + value;
  };
  field("launch_utc", number(l.happened, time_of_day(utc0 + l.t), 1));
  field("launch_altitude_m", number(l.happened, l.alt, 1));
  field("launch_latitude", number(l.happened, l.lat, 7));
  field("launch_longitude", number(l.happened, l.lon, 7));
  field("burst_utc", number(b.happened, time_of_day(utc0 + b.t), 1));
  field("burst_altitude_m", number(b.happened, b.alt, 1));
  field("burst_latitude", number(b.happened, b.lat, 7));
  field("burst_longitude", number(b.happened, b.lon, 7));
  field("max_altitude_m", number(b.happened, b.alt, 1));
  field("landing_utc", number(d.happened, time_of_day(utc0 + d.t), 1));
  field("landing_altitude_m", number(d.happened, ground_alt, 1));
  field("landing_latitude", number(d.happened, d.lat, 7));
  field("landing_longitude", number(d.happened, d.lon, 7));
  // Arguments are evaluated even when the result is null, so the division needs its own test.
  field("ascent_rate_m_s", number(climbed, climbed ? (b.alt - l.alt) / (b.t - l.t) : 0, 3));
  field("descent_rate_m_s", number(fell, fell ? (k.alt - ground_alt) / (d.t - k.t) : 0, 3));
  field("duration_s", number(l.happened && d.happened, d.t - l.t, 1));
  s += "}\n";
  return s;
}

bool write_truth(const std::string& file, const FlightTruth& truth, double utc0, double ground_alt) {
  const std::string tmp = file + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return false;
  const std::string json = truth_json(truth, utc0, ground_alt);
  const bool written = std::fwrite(json.data(), 1, json.size(), f) == json.size();
  // fclose writes out what is still buffered, so its failure counts as a failed write. It comes
  // first in the test so that the file is closed in both cases, and returning here leaves an
  // earlier file of that name untouched.
  if (std::fclose(f) != 0 || !written) return false;
  return std::rename(tmp.c_str(), file.c_str()) == 0;
}

}  // namespace vornsim
