#include "station/payload_identity.h"

#include <cmath>

#include "station/flight_summary.h"
#include "station/setting_text.h"
#include "text/ansi.h"

namespace vorn::station {
namespace {

constexpr double kDay = 86400.0;
// An APRS position agrees with the GGA track when a fix taken less than this
// long from it lies within this distance (a report is up to a minute apart
// from the fix it was made from, and a balloon goes a few hundred metres in
// that time).
constexpr double kAgreeSeconds = 60.0, kAgreeMetres = 1000.0;
// A source moves like a balloon when its altitude changed by at least this
// rate over at least this span of at least three reports: a balloon climbs at
// 4-6 m/s and falls faster; a car on a mountain road rarely changes its
// height by more than 1.5 m/s for a minute.
constexpr double kBalloonRate = 2.0, kBalloonSpan = 60.0;
constexpr int kBalloonReports = 3;
// The GGA fixes kept for the agreement.
constexpr std::size_t kGgaKept = 256;
// A source not heard for this long no longer counts among those that could be the payload.
constexpr double kForgetSeconds = 600.0;

double since(double now_s, double then_s) { return std::remainder(now_s - then_s, kDay); }

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

bool is_callsign(std::string_view s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

}  // namespace

PayloadSettings payload_settings(const std::optional<std::string>& callsign) {
  PayloadSettings s;
  if (!callsign) return s;
  std::string_view rest = *callsign;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view one = trimmed_setting(rest.substr(0, comma));
    if (is_callsign(one)) s.callsigns.push_back(upper(one));
    else if (!one.empty() || comma != std::string_view::npos)
      s.errors.push_back(setting_error("payload", "callsign", *callsign,
                                       vcl::ansi(u8"des indicatifs séparés par des virgules (F4ABC-11,F4ABC-12) sont attendus")));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  if (!s.errors.empty()) s.errors.resize(1);
  return s;
}

PayloadSettings payload_settings_from_ini(std::string_view text) {
  std::optional<std::string> value;
  bool inside = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed_setting(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      inside = line == "[payload]";
      continue;
    }
    const std::size_t eq = line.find('=');
    if (inside && eq != std::string_view::npos && trimmed_setting(line.substr(0, eq)) == "callsign")
      value = std::string(trimmed_setting(line.substr(eq + 1)));
  }
  return payload_settings(value);
}

std::string_view aprs_source(const LineRecord& r) {
  std::string_view line = r.line;
  if (r.source == LineSource::Replay && !r.journal_time.empty() && line.substr(0, r.journal_time.size()) == r.journal_time)
    line.remove_prefix(std::min(line.size(), r.journal_time.size() + 1));
  const std::size_t gt = line.find('>');
  if (gt == std::string_view::npos || !is_callsign(line.substr(0, gt))) return {};
  return line.substr(0, gt);
}

PayloadIdentity::PayloadIdentity(const PayloadSettings& settings) { set_settings(settings); }

void PayloadIdentity::set_settings(const PayloadSettings& settings) {
  settings_ = settings.callsigns;
  restart();
}

void PayloadIdentity::restart() {
  known_ = settings_.empty() ? PayloadKnown::Unknown : PayloadKnown::Setting;
  callsign_.clear();
  gga_.clear();
  gga_seen_ = false;
  heard_.clear();
}

bool PayloadIdentity::named(std::string_view source) const {
  const std::string u = upper(source);
  for (const std::string& c : settings_)
    if (c == u) return true;
  return false;
}

void PayloadIdentity::gga_fix(std::optional<double> journal_s, double latitude, double longitude) {
  gga_seen_ = true;
  if (!journal_s) return;
  gga_.push_back({*journal_s, latitude, longitude});
  // Two minutes of fixes, at most kGgaKept of them (a replay at full speed
  // brings thousands within a journal second).
  while (gga_.size() > 1 && (gga_.size() > kGgaKept || since(*journal_s, gga_.front().journal_s) > 2 * kAgreeSeconds))
    gga_.pop_front();
}

bool PayloadIdentity::agrees_with_gga(double journal_s, double latitude, double longitude) const {
  for (const GgaPoint& g : gga_)
    if (std::fabs(since(journal_s, g.journal_s)) <= kAgreeSeconds &&
        ground_distance_m(g.latitude, g.longitude, latitude, longitude) <= kAgreeMetres)
      return true;
  return false;
}

bool PayloadIdentity::moves_like_a_balloon(const Heard& h) const {
  const double span = since(h.last_s, h.first_s);
  return h.reports >= kBalloonReports && span >= kBalloonSpan &&
         std::fabs(h.last_altitude - h.first_altitude) >= kBalloonRate * span;
}

bool PayloadIdentity::is_payload(std::string_view source, double journal_s, double latitude, double longitude,
                                 double altitude) {
  if (source.empty()) return false;
  if (known_ == PayloadKnown::Setting) {
    if (!named(source)) return false;
    callsign_ = upper(source);
    return true;
  }
  if (known_ == PayloadKnown::Recognised || known_ == PayloadKnown::Moving) return source == callsign_;
  if (gga_seen_) {
    if (!agrees_with_gga(journal_s, latitude, longitude)) return false;
    known_ = PayloadKnown::Recognised;
    callsign_ = std::string(source);
    heard_.clear();
    return true;
  }
  // No GGA track: the reports of each source, the one that moves like a balloon.
  auto it = heard_.find(source);
  if (it == heard_.end()) it = heard_.emplace(std::string(source), Heard{journal_s, altitude, journal_s, altitude, 0}).first;
  Heard& h = it->second;
  h.last_s = journal_s;
  h.last_altitude = altitude;
  ++h.reports;
  // Decided once every source heard lately was heard long enough to judge:
  // a second balloon may be one report behind the first.
  int balloons = 0;
  bool undecided = false;
  std::string_view balloon;
  for (auto i = heard_.begin(); i != heard_.end();) {
    if (since(journal_s, i->second.last_s) > kForgetSeconds) {
      i = heard_.erase(i);
      continue;
    }
    if (moves_like_a_balloon(i->second)) {
      ++balloons;
      balloon = i->first;
    } else if (i->second.reports < kBalloonReports || since(i->second.last_s, i->second.first_s) < kBalloonSpan) {
      undecided = true;
    }
    ++i;
  }
  if (balloons > 1) known_ = PayloadKnown::Ambiguous;
  if (balloons != 1 || undecided) return false;
  known_ = PayloadKnown::Moving;
  callsign_ = std::string(balloon);
  heard_.clear();
  return source == callsign_;
}

std::string PayloadIdentity::callsign() const {
  if (!callsign_.empty()) return callsign_;
  return settings_.empty() ? std::string() : settings_.front();
}

std::string PayloadIdentity::text() const {
  switch (known_) {
    case PayloadKnown::Setting:
      return callsign_.empty() ? "charge utile: " + callsign() + vcl::ansi(u8" (réglage), pas encore entendue")
                               : "charge utile: " + callsign_ + vcl::ansi(u8" (réglage)");
    case PayloadKnown::Recognised: return "charge utile: " + callsign_ + " (reconnue)";
    case PayloadKnown::Moving: return "charge utile: " + callsign_ + vcl::ansi(u8" (seul émetteur qui vole)");
    case PayloadKnown::Ambiguous:
      return vcl::ansi(u8"charge utile inconnue: plusieurs émetteurs volent, réglez [payload] callsign");
    case PayloadKnown::Unknown: break;
  }
  return vcl::ansi(u8"charge utile inconnue: les rapports APRS ne sont pas pris");
}

}  // namespace vorn::station
