/*
 * Builds a PAYLOAD_SUMMARY JSON object for each accepted GGA fix heard on the link and passes it
 * to a send function. Telemetry and APRS records send nothing themselves: they leave the latest
 * temperature, battery voltage and comment to go with the next fix. accepted_ decides which fixes
 * count and which callsign is the payload's, while previous_ holds the last fix used, from which
 * speed and heading are worked out. A separate parser reads the address to send to.
 */
#include "network/payload_summary.h"

#include <charconv>
#include <cmath>

#include "geo/geodesy.h"
#include "text/ansi.h"
#include "text/json_string.h"
#include "station/time_of_day.h"

namespace vorn::network {
namespace {

// Fixes further apart than this give no speed: a gap in the stream, not a leg.
constexpr double kSpeedGapMaxS = 60;
// Under this, the way between two fixes is GPS noise: no heading.
constexpr double kHeadingMinM = 1;

// A number in `decimals` fixed digits, whatever the locale; -1 stays "-1".
void number(std::string& out, double v, int decimals) {
  // -1 stands for an unknown value in the output. NaN and infinity become -1 too, as JSON has no
  // way to write them.
  if (v == -1 || !std::isfinite(v)) {
    out += "-1";
    return;
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string_view text(buf, std::size_t(r.ptr - buf));
  if (text.find_first_not_of("-0.") == std::string_view::npos) text = "0";  // no "-0.000"
  out += text;
}

void member(std::string& out, const char* key) {
  // Only the opening brace is there before the first member, so a size of 1 means no comma yet.
  if (out.size() > 1) out += ", ";
  vcl::append_json_string(out, key);
  out += ": ";
}

// The text after the report's altitude: the report starts at the line's last
// '!' (the classifier's rule) and its altitude ends at offset 35.
std::string aprs_comment(std::string_view line) {
  const std::size_t bang = line.rfind('!');
  // The comment starts at offset 36 from the '!'. A line that ends exactly there has none, hence
  // <= and not <.
  if (bang == std::string_view::npos || line.size() <= bang + 36) return {};
  std::string_view c = line.substr(bang + 36);
  while (!c.empty() && (c.front() == ' ' || c.front() == '\t')) c.remove_prefix(1);
  while (!c.empty() && (c.back() == ' ' || c.back() == '\t' || c.back() == '\n')) c.remove_suffix(1);
  return std::string(c);
}

std::optional<int> two_digits(std::string_view s) {
  // Exactly two digits are needed: "08" gives 8, while "8" or an empty field gives nothing and the
  // summary keeps its default.
  if (s.size() != 2 || s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return std::nullopt;
  return (s[0] - '0') * 10 + (s[1] - '0');
}

}  // namespace

std::string payload_summary_json(const PayloadSummary& s) {
  std::string out = "{";
  member(out, "type");
  vcl::append_json_string(out, "PAYLOAD_SUMMARY");
  member(out, "callsign");
  vcl::append_json_string(out, s.callsign);
  member(out, "latitude");
  number(out, s.latitude, 6);
  member(out, "longitude");
  number(out, s.longitude, 6);
  member(out, "altitude");
  number(out, s.altitude, 1);
  member(out, "speed");
  number(out, s.speed, 1);
  member(out, "heading");
  number(out, s.heading, 1);
  member(out, "time");
  vcl::append_json_string(out, s.time);
  member(out, "comment");
  vcl::append_json_string(out, s.comment);
  member(out, "temp");
  number(out, s.temp, 1);
  member(out, "sats");
  number(out, s.sats, 0);
  member(out, "batt_voltage");
  number(out, s.batt_voltage, 3);
  return out + "}";
}

// Accepts a host alone, host:port, or an IPv6 address in brackets with or without a port. `why` is
// written only on failure.
std::optional<SummaryTarget> parse_summary_target(std::string_view text, std::string& why) {
  SummaryTarget t;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) {
      why = "adresse IPv6 sans ']'";
      return std::nullopt;
    }
    t.host = std::string(text.substr(1, close - 1));
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        why = "':' attendu apres ']'";
        return std::nullopt;
      }
      port = rest.substr(1);
      // "?" is a port that cannot parse. It makes "[::1]:" fail below, where an empty port would
      // pass for no port given.
      if (port.empty()) port = "?";
    }
  } else {
    // Splits at the first colon, and a second one spoils the port: "fe80::1" without brackets
    // gives the port ":1" and is refused. With no colon, substr(0, npos) takes the whole text as
    // the host.
    const std::size_t colon = text.find(':');
    t.host = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) {
      port = text.substr(colon + 1);
      if (port.empty() || port.find(':') != std::string_view::npos) port = "?";
    }
  }
  if (t.host.empty()) {
    why = "adresse vide";
    return std::nullopt;
  }
  // Without a port, t.port keeps the default of SummaryTarget.
  if (!port.empty()) {
    int p = 0;
    const auto r = std::from_chars(port.data(), port.data() + port.size(), p);
    if (r.ec != std::errc() || r.ptr != port.data() + port.size() || p < 1 || p > 65535) {
      why = "port de 1 a 65535 attendu";
      return std::nullopt;
    }
    t.port = p;
  }
  return t;
}

PayloadSummaries::PayloadSummaries(std::string callsign, std::function<void(const std::string&)> send)
    : callsign_setting_(vcl::ansi(std::u8string_view(reinterpret_cast<const char8_t*>(callsign.data()), callsign.size()))),
      send_(std::move(send)) {}

void PayloadSummaries::on_session(station::SessionStart s) {
  accepted_.on_session(s);
  // The first fix of a session has nothing to be compared with, so no speed is worked out across
  // two sessions.
  previous_.reset();
}

void PayloadSummaries::on_telemetry(const station::TelemetryRecord& r) {
  temp_ = r.frame.value[1];
  // Divided by 1000 for batt_voltage, so 3712 becomes 3.712.
  batt_ = r.frame.value[3] / 1000.0;
}

void PayloadSummaries::on_aprs(const station::AprsRecord& r) {
  if (r.report.outcome != AprsOutcome::Position) return;
  accepted_.on_aprs(r);
  // Asked after accepted_ has seen the report. The comment is kept only when the report's source
  // is the payload's own callsign, so other stations' reports leave it alone.
  const std::string payload = accepted_.payload().callsign();
  if (!payload.empty() && station::aprs_source(r.line) == payload)
    comment_ = aprs_comment(r.line.line);
}

void PayloadSummaries::on_gga(const station::GgaRecord& r) {
  // Comparing the count before and after tells whether accepted_ took this fix. A refused fix, or
  // one from a source other than the link, sends nothing and leaves previous_ as it was.
  const long before = accepted_.accepted();
  accepted_.on_gga(r);
  if (accepted_.accepted() == before || r.line.source != station::LineSource::Link) return;
  PayloadSummary s;
  const std::string payload = accepted_.payload().callsign();
  // The callsign from the settings wins, then the one accepted_ has found, then "VORN".
  s.callsign = !callsign_setting_.empty() ? callsign_setting_ : !payload.empty() ? payload : "VORN";
  s.latitude = r.signed_latitude;
  s.longitude = r.signed_longitude;
  s.altitude = r.altitude;
  s.time = std::string(r.fields.hh) + ":" + std::string(r.fields.mm) + ":" + std::string(r.fields.ss);
  s.comment = comment_;
  if (temp_) s.temp = *temp_;
  if (batt_) s.batt_voltage = *batt_;
  if (const std::optional<int> n = two_digits(r.fields.sats)) s.sats = *n;
  if (previous_) {
    const double dt = station::time_of_day_step(previous_->time, r.time);
    const std::optional<geo::Geodesic> g =
        geo::geodesic_inverse(previous_->latitude, previous_->longitude, r.signed_latitude, r.signed_longitude);
    // dt > 0 rules out a division by zero when a time is repeated. 50 m in 5 s gives 10 m/s, or 36
    // km/h; 0.5 m in 1 s gives 1.8 km/h but no heading.
    if (g && dt > 0 && dt <= kSpeedGapMaxS) {
      s.speed = g->distance_m / dt * 3.6;
      if (g->distance_m >= kHeadingMinM) s.heading = g->initial_bearing_deg;
    }
  }
  // Replaced even when no speed came out: after a gap of 90 s the next fix is measured from this
  // one, not from the one before the gap.
  previous_ = Fix{r.time, r.signed_latitude, r.signed_longitude};
  ++made_;
  send_(payload_summary_json(s));
}

}  // namespace vorn::network
