/*
 * Keeps the last balloon fix and, at each snapshot, measures it against the station's position
 * read at that moment. A fix comes in through on_gga or position, each replacing the one before.
 * on_line must run before position for the same line, since it notes the source and reception time
 * that position stores. A figure whose inputs are lacking stays empty while the others are still
 * given.
 */
#include "station/range_bearing.h"

#include <chrono>
#include <cmath>

#include "geo/compass.h"
#include "geo/geodesy.h"
#include "geo/look_angle.h"

namespace vorn::station {

std::optional<int> journal_seconds(std::string_view t) {
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return std::nullopt;
  // A pair that is not two digits gives -1, which the range test below refuses. "12:34:56" gives
  // 43200 + 2040 + 56 = 45296.
  auto two = [&](std::size_t i) -> int {
    const char a = t[i], b = t[i + 1];
    return a >= '0' && a <= '9' && b >= '0' && b <= '9' ? (a - '0') * 10 + (b - '0') : -1;
  };
  const int h = two(0), m = two(3), s = two(6);
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
  return h * 3600 + m * 60 + s;
}

// ignored_fixes_ is not reset, so it counts across sessions.
void RangeBearing::on_session(SessionStart) {
  fix_.reset();
  last_journal_seconds_.reset();
}

void RangeBearing::on_line(const LineRecord& line) {
  // A replayed line without a readable stamp clears the value, so a replayed fix has no age until
  // a stamped line follows.
  if (line.source == LineSource::Replay) last_journal_seconds_ = journal_seconds(line.journal_time);
  line_source_ = line.source;
  line_received_ = line.received;
}

void RangeBearing::position(const AcceptedPosition& p) {
  fix_ = Fix{p.latitude,   p.longitude,  p.altitude, p.utc, line_received_, line_source_,
             line_source_ == LineSource::Replay ? journal_seconds(p.journal_time) : std::nullopt};
}

void RangeBearing::on_gga(const GgaRecord& r) {
  if (!r.has_position()) return;
  const double lat = r.signed_latitude, lon = r.signed_longitude;
  // The layout check reads digits, not ranges: "9912.0000,N" passes it.
  if (!(std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0)) {
    // The test is written negated so that a NaN coordinate, which fails either <= comparison,
    // lands here too.
    ++ignored_fixes_;
    return;
  }
  fix_ = Fix{lat,    lon, r.known_altitude(), r.time, r.line.received, r.line.source,
             r.line.source == LineSource::Replay ? journal_seconds(r.line.journal_time) : std::nullopt};
}

namespace {

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// An empty text adds nothing, not even a separator, so the gpsd state is passed without a test.
void add_missing(std::string& text, std::string_view what) {
  if (what.empty()) return;
  if (!text.empty()) text += ", ";
  text += what;
}

}  // namespace

RangeBearingSnapshot RangeBearing::snapshot(Clock::time_point now) const {
  RangeBearingSnapshot s;
  s.ignored_fixes = ignored_fixes_;
  s.station = own_.position();
  if (own_.taken()) s.own_position_age_s = seconds_between(*own_.taken(), now);
  if (!s.station) add_missing(s.missing, kStationPositionUnknown);
  add_missing(s.missing, own_.gpsd_state());
  if (!fix_) add_missing(s.missing, kBalloonPositionUnknown);
  if (s.station && !s.station->altitude_m) add_missing(s.missing, kStationAltitudeUnknown);
  if (fix_ && !fix_->altitude_m) add_missing(s.missing, kBalloonAltitudeUnknown);

  if (fix_) {
    s.balloon_latitude_deg = fix_->latitude_deg;
    s.balloon_longitude_deg = fix_->longitude_deg;
    s.balloon_altitude_m = fix_->altitude_m;
    s.balloon_utc_s = fix_->utc_s;
    if (fix_->source == LineSource::Link) {
      s.fix_age_s = seconds_between(fix_->received, now);
    } else if (fix_->journal_seconds && last_journal_seconds_) {
      // Stamps carry no date: a fix at 23:59:50 (86390) and a last line at 00:00:05 (5) differ by
      // -86385, which becomes 15 s.
      int age = *last_journal_seconds_ - *fix_->journal_seconds;
      if (age < 0) age += 86400;  // the replay went past midnight
      s.fix_age_s = age;
    }
  }
  if (!s.station || !fix_) return s;

  if (const auto g = geo::geodesic_inverse(s.station->latitude_deg, s.station->longitude_deg, fix_->latitude_deg,
                                           fix_->longitude_deg)) {
    s.range_m = g->distance_m;
    s.bearing_deg = g->initial_bearing_deg;
    s.compass_point = geo::compass_point(g->initial_bearing_deg);
  }
  // Without both altitudes the ground range and bearing still stand; only elevation and slant
  // range stay empty.
  if (s.station->altitude_m && fix_->altitude_m) {
    if (const auto a = geo::look_angle(s.station->latitude_deg, s.station->longitude_deg, *s.station->altitude_m,
                                       fix_->latitude_deg, fix_->longitude_deg, *fix_->altitude_m)) {
      s.elevation_deg = a->elevation_deg;
      s.slant_range_m = a->slant_range_m;
    }
  }
  return s;
}

}  // namespace vorn::station
