/*
 * Gathers what the stream says around a position and turns each accepted one into a JSON object
 * for the sink. The line's time and the satellite count are set first, then accepted_ judges the
 * record and reports back through position(), which reads them. on_line must therefore come before
 * the records of its line. The last frame and last position outlive a line and are dropped when a
 * session starts.
 */
#include "network/sondehub_feed.h"

#include <charconv>

#include "geo/geodesy.h"

namespace vorn::network {
namespace {

// Positions further apart than this in time give no speed.
constexpr double kSpeedSpanS = 120;

}  // namespace

SondehubFeed::SondehubFeed(const SondehubSettings& settings, const std::vector<std::string>& measure_names,
                           const station::PayloadSettings& payload, LineTime line_time, Sink sink)
    : identity_{settings.uploader_callsign, settings.payload_callsign, settings.dev},
      temp_measure_(settings.temp_measure),
      batt_measure_(settings.batt_measure),
      names_(custom_field_names(measure_names)),
      line_time_(std::move(line_time)),
      sink_(std::move(sink)),
      accepted_(this, payload) {}

void SondehubFeed::on_session(station::SessionStart s) {
  accepted_.on_session(s);
  frame_.reset();
  last_.reset();
}

void SondehubFeed::on_line(const station::LineRecord& r) {
  line_s_ = line_time_(r);
  // A count from an earlier line must not be attached to this line's position.
  sats_.reset();
}

void SondehubFeed::on_telemetry(const station::TelemetryRecord& r) { frame_ = r.frame; }

void SondehubFeed::on_gga(const station::GgaRecord& r) {
  // sats_ is set before accepted_ gets the record, so that position() finds it. Text that isn't a
  // whole number leaves it unset.
  if (r.end != station::GgaEnd::Rejected) {
    int n = 0;
    const std::string_view s = r.fields.sats;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (!s.empty() && ec == std::errc() && end == s.data() + s.size()) sats_ = n;
  }
  accepted_.on_gga(r);
}

void SondehubFeed::on_aprs(const station::AprsRecord& r) {
  sats_.reset();
  accepted_.on_aprs(r);
}

void SondehubFeed::position(const station::AcceptedPosition& p) {
  if (!line_s_) {
    ++skipped_;
    return;
  }
  SondehubPosition o;
  o.received_s = *line_s_;
  // The fix gives a time of day; the line's time supplies the date.
  o.datetime_s = date_time_of_day(p.utc, *line_s_);
  o.latitude = p.latitude;
  o.longitude = p.longitude;
  o.altitude = p.altitude;
  if (p.source == station::PositionSource::Gga) o.sats = sats_;
  // A new track has no valid predecessor, so its first position carries no speed.
  if (last_ && !p.new_track) {
    const double dt = o.datetime_s - last_->t;
    // A climb of 300 m in 60 s gives 5 m/s; equal or backward times, or a gap over 120 s, give
    // none.
    if (dt > 0 && dt <= kSpeedSpanS) {
      o.vel_v = (p.altitude - last_->altitude) / dt;
      if (const auto g = geo::geodesic_inverse(last_->latitude, last_->longitude, p.latitude, p.longitude)) {
        o.vel_h = g->distance_m / dt;
        // Under a metre apart, the bearing would be mostly position noise.
        if (g->distance_m >= 1.0) o.heading = g->initial_bearing_deg;
      }
    }
  }
  // Kept even when the object below turns out not sendable, so the next speed is measured from
  // here.
  last_ = Last{o.datetime_s, p.latitude, p.longitude, p.altitude};
  if (frame_) {
    for (std::size_t i = 0; i < names_.size() && i < frame_->value.size(); ++i)
      o.custom.emplace_back(names_[i], frame_->value[i]);
    // Measures are numbered from 1; 0 or less means none is chosen.
    if (temp_measure_ > 0) o.temp = frame_->value[static_cast<std::size_t>(temp_measure_ - 1)];
    if (batt_measure_ > 0) o.batt = frame_->value[static_cast<std::size_t>(batt_measure_ - 1)];
  }
  if (!sondehub_position_sendable(o)) {
    ++skipped_;
    return;
  }
  ++made_;
  sink_(sondehub_telemetry_json(identity_, o));
}

}  // namespace vorn::network
