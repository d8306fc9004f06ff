#include "station/own_position.h"

#include <charconv>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "station/setting_text.h"

namespace vorn::station {
namespace {

std::string error_text(std::string_view key, std::string_view value, std::string_view expected) {
  return setting_error("station", key, value, expected);
}

bool is_position(double lat, double lon) {
  return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0;
}

// A station on the ground: below the shores of the Dead Sea (-430 m) or
// above the highest road (5,800 m) with room to spare, it is a damaged fix.
constexpr double kLowestStation = -500.0, kHighestStation = 9000.0;  // m
// Latitude and longitude both within this of 0: a receiver's empty position (degrees).
constexpr double kZeroPosition = 1e-7;
// How far a chase car goes between two fixes: 100 m/s plus 1 km of scatter.
constexpr double kMaxSpeed = 100.0, kSlack = 1000.0;  // m/s, m
// This many refused jumps in a row that agree with each other become the position.
constexpr int kNewPositionFixes = 3;

// A quick distance (a flat Earth around the two points), metres.
double rough_distance_m(const StationFix& a, const StationFix& b) {
  constexpr double kRadius = 6371008.8, kRad = 3.14159265358979323846 / 180.0;
  const double dlat = (b.latitude_deg - a.latitude_deg) * kRad;
  const double dlon = std::remainder(b.longitude_deg - a.longitude_deg, 360.0) * kRad *
                      std::cos((a.latitude_deg + b.latitude_deg) * 0.5 * kRad);
  return kRadius * std::sqrt(dlat * dlat + dlon * dlon);
}

bool reachable(const StationFix& from, Clock::time_point from_at, const StationFix& to, Clock::time_point at) {
  const double dt = std::chrono::duration<double>(at - from_at).count();
  return rough_distance_m(from, to) <= kSlack + kMaxSpeed * std::max(0.0, dt);
}

// "host:port", "[v6]:port" or "host" alone (the default port).
bool parse_endpoint(std::string_view text, std::string& host, int& port) {
  text = trimmed_setting(text);
  std::string_view h = text, p;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return false;
    h = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      p = rest.substr(1);
    }
  } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
    // In "::1" the last colon leaves ":" as the host, which still holds a colon, so the text is
    // refused rather than cut at the wrong place.
    if (h.find(':') != std::string_view::npos) return false;  // an IPv6 address needs its brackets
  }
  if (h.empty()) return false;
  // Starts from the caller's port, so "localhost" alone keeps 2947. Both outputs are written only
  // after the last check, so a refused text changes neither.
  int n = port;
  // The trailing colon test refuses "host:", whose port is empty, while "[::1]" ends in a bracket
  // and keeps the default port.
  if (!p.empty() || (text.size() > 0 && text.back() == ':')) {
    // from_chars stops at the first character that is not a digit, so "2947x" is refused by the
    // comparison of end.
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), n);
    if (p.empty() || ec != std::errc() || end != p.data() + p.size() || n < 1 || n > 65535) return false;
  }
  host = std::string(h);
  port = n;
  return true;
}

}  // namespace

OwnPositionSettings own_position_settings(const SettingLookup& setting) {
  OwnPositionSettings s;
  if (const auto v = setting("source")) {
    const std::string_view t = trimmed_setting(*v);
    if (t == "fixe") {
      s.source = OwnPositionSource::Fixed;
    } else if (t == "gpsd") {
      s.source = OwnPositionSource::Gpsd;
    } else {
      s.errors.push_back(error_text("source", *v, "\"fixe\" ou \"gpsd\" est attendu"));
    }
  }
  // An absent key gives nothing and no error; the limit is symmetric and inclusive.
  auto read_number = [&](std::string_view key, double limit, std::string_view expected) -> std::optional<double> {
    const auto v = setting(key);
    if (!v) return std::nullopt;
    const std::optional<double> n = setting_number(*v);
    if (!n || std::fabs(*n) > limit) {
      s.errors.push_back(error_text(key, *v, expected));
      return std::nullopt;
    }
    return n;
  };
  s.latitude_deg = read_number("latitude", 90.0, "un nombre de degrés entre -90 et 90 est attendu");
  s.longitude_deg = read_number("longitude", 180.0, "un nombre de degrés entre -180 et 180 est attendu");
  // Deeper than any sea, higher than any station.
  s.altitude_m = read_number("altitude", 20000.0, "un nombre de mètres entre -20000 et 20000 est attendu");
  if (const auto v = setting("gpsd")) {
    if (!parse_endpoint(*v, s.gpsd_host, s.gpsd_port))
      s.errors.push_back(error_text("gpsd", *v, "une adresse et un port (127.0.0.1:2947) sont attendus"));
  }
  return s;
}

OwnPosition::OwnPosition(const OwnPositionSettings& settings) : source_(settings.source) {
  // With either coordinate missing, a fixed source never gets a position.
  if (source_ == OwnPositionSource::Fixed && settings.latitude_deg && settings.longitude_deg)
    position_ = StationFix{*settings.latitude_deg, *settings.longitude_deg, settings.altitude_m};
}

void OwnPosition::gpsd_fix(const StationFix& fix, Clock::time_point at) {
  if (source_ != OwnPositionSource::Gpsd) return;
  StationFix f = fix;
  if (f.altitude_m && !std::isfinite(*f.altitude_m)) f.altitude_m.reset();
  const bool empty = std::fabs(f.latitude_deg) < kZeroPosition && std::fabs(f.longitude_deg) < kZeroPosition;
  const bool altitude_ok = !f.altitude_m || (*f.altitude_m >= kLowestStation && *f.altitude_m <= kHighestStation);
  if (!is_position(f.latitude_deg, f.longitude_deg) || empty || !altitude_ok) {
    ++refused_;
    return;
  }
  if (position_ && taken_ && !reachable(*position_, *taken_, f, at)) {
    jumped_count_ = jumped_ && jumped_at_ && reachable(*jumped_, *jumped_at_, f, at) ? jumped_count_ + 1 : 1;
    jumped_ = f;
    jumped_at_ = at;
    if (jumped_count_ < kNewPositionFixes) {
      ++refused_;
      return;
    }
  }
  jumped_.reset();
  jumped_count_ = 0;
  position_ = f;
  taken_ = at;
  gpsd_state_.clear();
}

void OwnPosition::gpsd_state(std::string_view state) {
  if (source_ == OwnPositionSource::Gpsd) gpsd_state_ = std::string(state);
}

std::string_view OwnPosition::gpsd_state() const {
  // The member starts as kGpsdAbsent even for a fixed source, hence the test. The view points into
  // the member, so the next fix or state report can invalidate it.
  return source_ == OwnPositionSource::Gpsd ? std::string_view(gpsd_state_) : std::string_view();
}

}  // namespace vorn::station
