#include "station/flight_phase.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "text/ansi.h"

namespace vorn::station {
namespace {

constexpr double kDay = 86400.0;
constexpr double kWindowSeconds = 30.0;
// A speed needs this many fixes over this many seconds of the window.
constexpr std::size_t kMinFixes = 5;
constexpr double kMinSpan = 10.0;
// A fix standing above both its neighbours by more than this is a spike.
constexpr double kSpikeSlack = 20.0, kSpikeRate = 10.0;  // m, m/s
// A fall this far below the highest fix is a burst once this many fixes in a
// row show it: after a burst low down (20 km) the payload falls at 17 m/s,
// and the 30 s speed would tell it 20 s late; an ascent never loses 150 m.
constexpr double kBelowHigh = 150.0;  // m
constexpr int kBelowHighFixes = 3;
// Still on the ground: the vertical speed under this, the horizontal speed
// over the window under that (a receiver wanders by a few metres; a balloon
// in the air goes with the wind), held this long.
constexpr double kCalmRate = 0.5, kStillSpeed = 1.5, kPadHold = 20.0;  // m/s, m/s, s
// Climbing or falling: faster than this.
constexpr double kClimbRate = 1.5;  // m/s
// Already in flight at the start of a stream: a climb or fall whose fit
// stays within this of the positions (a receiver's cold start jumps by
// hundreds of metres in seconds), or a horizontal speed of a flight, held
// this long. A receiver's first minutes may move its altitude at any speed
// for half a minute, never as a steady climb for a minute.
constexpr double kConsistentRms = 20.0, kFlightDrift = 5.0, kInFlightHold = 60.0;  // m, m/s, s
// A launch: the climb held this long, this far above the pad.
constexpr double kLaunchHold = 20.0, kLaunchHeight = 50.0;  // s, m
// Near the ground: within this of its altitude.
constexpr double kNearGround = 10.0;  // m

// A quick distance over the window (a flat Earth around the two points).
double rough_distance_m(double lat0, double lon0, double lat1, double lon1) {
  constexpr double kRadius = 6371008.8, kRad = 3.14159265358979323846 / 180.0;
  const double dlat = (lat1 - lat0) * kRad;
  const double dlon = std::remainder(lon1 - lon0, 360.0) * kRad * std::cos((lat0 + lat1) * 0.5 * kRad);
  return kRadius * std::sqrt(dlat * dlat + dlon * dlon);
}

std::string metres_text(double v) { return std::to_string(static_cast<long>(std::lround(v))) + " m"; }

}  // namespace

std::string_view phase_name(FlightPhase p) {
  switch (p) {
    case FlightPhase::Unknown: return "unknown";
    case FlightPhase::Pad: return "pad";
    case FlightPhase::Ascent: return "ascent";
    case FlightPhase::Float: return "float";
    case FlightPhase::Descent: return "descent";
    case FlightPhase::Landed: return "landed";
  }
  return "";
}

std::string_view phase_text(FlightPhase p) {
  static const std::string ascent = vcl::ansi(u8"montée"), landed = vcl::ansi(u8"posé");
  switch (p) {
    case FlightPhase::Unknown: return "inconnue";
    case FlightPhase::Pad: return "au sol";
    case FlightPhase::Ascent: return ascent;
    case FlightPhase::Float: return "plafond";
    case FlightPhase::Descent: return "descente";
    case FlightPhase::Landed: return landed;
  }
  return "";
}

void FlightPhaseTracker::restart() {
  EventSink* sink = sink_;
  const bool restart_at_session = restart_at_session_;
  // Everything else back to its initial value; the ring buffers need no clearing.
  accepted_.restart();
  phase_ = FlightPhase::Unknown;
  last_.reset(), first_.reset();
  recent_count_ = 0;
  steady_.reset();
  head_ = count_ = 0;
  slope_.reset();
  window_mean_ = window_rms_ = window_drift_ = 0;
  climb_since_.reset(), fall_since_.reset(), calm_since_.reset(), drift_since_.reset();
  pad_altitude_.reset();
  below_high_ = 0;
  ground_altitude_ = 0;
  near_ground_.reset(), ascent_start_.reset(), high_.reset(), highest_.reset();
  speed_.reset();
  descent_.reset();
  events_.clear();
  summary_ = FlightSummary{};
  coarse_.restart();
  sink_ = sink;
  restart_at_session_ = restart_at_session;
}

void FlightPhaseTracker::on_session(SessionStart) {
  if (restart_at_session_) restart();
}

void FlightPhaseTracker::fix(const Fix& f) {
  accepted_.fix({f.utc, f.latitude, f.longitude, f.altitude, f.journal_time});
}

void FlightPhaseTracker::position(const AcceptedPosition& a) {
  accept({a.t, a.latitude, a.longitude, a.altitude}, a.journal_time, a.new_track);
}

void FlightPhaseTracker::accept(const FlightPoint& p, std::string_view journal_time, bool new_track) {
  ++summary_.fixes_accepted;
  if (new_track) {
    head_ = count_ = 0;
    climb_since_.reset(), fall_since_.reset(), calm_since_.reset(), drift_since_.reset();
    below_high_ = 0;
    speed_.reset();
    // Before any event, or after a landing (the payload carried elsewhere, a
    // new journal's flight), the new track starts the start rules again.
    const bool nothing_yet = phase_ == FlightPhase::Unknown || phase_ == FlightPhase::Landed ||
                             (phase_ == FlightPhase::Pad && events_.empty());
    if (nothing_yet) {
      phase_ = FlightPhase::Unknown;
      first_ = p;
      near_ground_.reset();
      highest_ = p;
    }
    if (phase_ == FlightPhase::Ascent || phase_ == FlightPhase::Float) high_ = p;
    if (phase_ == FlightPhase::Descent) descent_.reset();
  }
  last_ = p;
  if (!first_) first_ = p;
  // A fix counts for the highest once the next one shows it was no spike
  // (a damaged line whose checksum still matched).
  if (new_track) recent_count_ = 0;
  recent_[recent_count_ % 3] = p;
  ++recent_count_;
  steady_ = steady_fix();
  if (steady_ && (!highest_ || steady_->altitude > highest_->altitude)) highest_ = steady_;
  speed_.add(p);

  // The window: the fixes of the last 30 s.
  while (count_ > 0 && window_[head_].t <= p.t - kWindowSeconds) {
    head_ = (head_ + 1) % kWindow;
    --count_;
  }
  if (count_ == kWindow) {
    head_ = (head_ + 1) % kWindow;
    --count_;
  }
  window_[(head_ + count_) % kWindow] = {p.t, p.altitude, p.latitude, p.longitude};
  ++count_;
  update_slope(p.t);
  step_phase(p, journal_time);
  coarse_.step(p.t, p.altitude, phase_);
}

void FlightPhaseTracker::update_slope(double now) {
  slope_.reset();
  if (count_ < kMinFixes || now - window_[head_].t < kMinSpan) return;
  // Least squares over times counted from now and altitudes from the
  // window's first, so that the sums stay small.
  const Sample& first = window_[head_];
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    const Sample& s = window_[(head_ + i) % kWindow];
    const double x = s.t - now, y = s.altitude - first.altitude;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
    syy += y * y;
  }
  const double n = static_cast<double>(count_);
  const double d = n * sxx - sx * sx;
  if (d <= 0) return;
  slope_ = (n * sxy - sx * sy) / d;
  window_mean_ = first.altitude + sy / n;
  const double residual = (syy - sy * sy / n) - *slope_ * (sxy - sx * sy / n);
  window_rms_ = std::sqrt(std::max(0.0, residual) / n);
  const Sample& last = window_[(head_ + count_ - 1) % kWindow];
  window_drift_ = rough_distance_m(first.latitude, first.longitude, last.latitude, last.longitude) / (last.t - first.t);
}

std::optional<FlightPoint> FlightPhaseTracker::steady_fix() const {
  // The fix before the last, unless it stands above both its neighbours by
  // more than 20 m plus 10 m/s (a real top falls away on one side only: the
  // climb before a burst is slower than that).
  if (recent_count_ < 2) return std::nullopt;
  const FlightPoint& c = recent_[(recent_count_ - 1) % 3];
  const FlightPoint& b = recent_[(recent_count_ - 2) % 3];
  auto above = [](const FlightPoint& top, const FlightPoint& other) {
    return top.altitude - other.altitude > kSpikeSlack + kSpikeRate * std::fabs(top.t - other.t);
  };
  const bool spike = above(b, c) && (recent_count_ < 3 || above(b, recent_[(recent_count_ - 3) % 3]));
  if (spike) return std::nullopt;
  return b;
}

double FlightPhaseTracker::window_median() {
  // The median, not the mean: the first fixes of a climb, while the speed is
  // still low, would pull a mean up by metres.
  for (std::size_t i = 0; i < count_; ++i) scratch_[i] = window_[(head_ + i) % kWindow].altitude;
  const auto mid = scratch_.begin() + static_cast<std::ptrdiff_t>(count_ / 2);
  std::nth_element(scratch_.begin(), mid, scratch_.begin() + static_cast<std::ptrdiff_t>(count_));
  return *mid;
}

bool FlightPhaseTracker::held(std::optional<double>& since, bool condition, double now, double hold) {
  if (!condition) {
    since.reset();
    return false;
  }
  if (!since) since = now;
  return now - *since >= hold;
}

void FlightPhaseTracker::emit(EventKind kind, std::string_view journal_time, const FlightPoint& at,
                              std::string detail) {
  FlightEvent e;
  e.kind = kind;
  e.journal_time.assign(journal_time);
  e.source = "gga";
  e.utc_seconds = std::fmod(at.t, kDay);
  e.altitude_m = at.altitude;
  e.latitude = at.latitude;
  e.longitude = at.longitude;
  e.detail = std::move(detail);
  events_.push_back(e);
  if (sink_) sink_->event(events_.back());
}

void FlightPhaseTracker::step_phase(const FlightPoint& p, std::string_view journal_time) {
  // What follows the phase whatever the speed.
  switch (phase_) {
    case FlightPhase::Ascent:
    case FlightPhase::Float:
      if (steady_ && (!high_ || steady_->altitude > high_->altitude)) high_ = steady_;
      below_high_ = p.altitude <= high_->altitude - kBelowHigh ? below_high_ + 1 : 0;
      break;
    case FlightPhase::Descent:
      descent_.add(p.t, p.altitude);
      break;
    default: break;
  }
  if (!slope_) {
    // Without a speed nothing is held: a hole in the fixes starts the hold times again.
    climb_since_.reset(), fall_since_.reset(), calm_since_.reset();
    return;
  }
  const double s = *slope_;
  switch (phase_) {
    case FlightPhase::Unknown:
      decide_start(p);
      break;
    case FlightPhase::Pad:
      // The pad's altitude from still stretches only: a receiver's first
      // minutes swing through a calm moment at the bottom of a jump.
      if (held(calm_since_, std::fabs(s) < kCalmRate, p.t, kPadHold)) ground_altitude_ = window_median();
      pad_altitude_ = ground_altitude_;
      if (std::fabs(p.altitude - ground_altitude_) <= kNearGround) near_ground_ = p;
      if (held(climb_since_, s > kClimbRate && window_rms_ <= kConsistentRms, p.t, kLaunchHold) &&
          p.altitude > ground_altitude_ + kLaunchHeight)
        launch(p, journal_time);
      break;
    case FlightPhase::Ascent:
    case FlightPhase::Float:
      if (held(fall_since_, s < -3.0, p.t, 10.0) || below_high_ >= kBelowHighFixes) {
        burst(p, journal_time);
      } else if (phase_ == FlightPhase::Ascent &&
                 held(calm_since_, std::fabs(s) < 0.5 && p.altitude > 5000.0, p.t, 300.0)) {
        const FlightPoint at{*calm_since_, p.latitude, p.longitude, p.altitude};
        emit(EventKind::Float, journal_time, at, vcl::ansi(u8"plafond à ") + metres_text(p.altitude));
        summary_.float_utc = std::fmod(at.t, kDay);
        summary_.float_altitude_m = p.altitude;
        phase_ = FlightPhase::Float;
        calm_since_.reset();
      }
      break;
    case FlightPhase::Descent:
      if (held(calm_since_, std::fabs(s) < 0.5, p.t, 60.0)) {
        const double ground = window_median();
        const FlightPoint at{descent_.touchdown(ground).value_or(p.t), p.latitude, p.longitude, ground};
        emit(EventKind::Landing, journal_time, at, "atterrissage");
        summary_.landing_utc = std::fmod(at.t, kDay);
        summary_.landing_altitude_m = at.altitude;
        summary_.landing_latitude = at.latitude;
        summary_.landing_longitude = at.longitude;
        summary_.descent_rate_m_s = descent_.rate_near_ground(at.t, at.altitude);
        if (ascent_start_ && summary_.launch_utc)
          summary_.ground_distance_m =
              ground_distance_m(ascent_start_->latitude, ascent_start_->longitude, at.latitude, at.longitude);
        if (ascent_start_ && summary_.launch_utc) summary_.duration_s = at.t - ascent_start_->t;
        phase_ = FlightPhase::Landed;
        ground_altitude_ = ground;
        near_ground_ = p;
        climb_since_.reset(), calm_since_.reset();
      }
      break;
    case FlightPhase::Landed:
      // Climbing again as at a launch: the landing was false, or a new
      // flight starts. The summary tells the flight that follows.
      if (std::fabs(p.altitude - ground_altitude_) <= kNearGround) near_ground_ = p;
      if (held(climb_since_, s > kClimbRate && window_rms_ <= kConsistentRms, p.t, kLaunchHold) &&
          p.altitude > ground_altitude_ + kLaunchHeight)
        launch(p, journal_time);
      break;
  }
}

void FlightPhaseTracker::launch(const FlightPoint& p, std::string_view journal_time) {
  if (summary_.landing_utc) {
    // A new flight after a landing: the summary tells this one.
    const long accepted = summary_.fixes_accepted;
    summary_ = FlightSummary{};
    summary_.fixes_accepted = accepted;
    highest_ = p;
    speed_.reset();
  }
  FlightPoint at = near_ground_ ? *near_ground_ : p;
  at.altitude = ground_altitude_;
  emit(EventKind::Launch, journal_time, at, vcl::ansi(u8"lâcher"));
  summary_.launch_utc = std::fmod(at.t, kDay);
  summary_.launch_altitude_m = at.altitude;
  summary_.launch_latitude = at.latitude;
  summary_.launch_longitude = at.longitude;
  ascent_start_ = at;
  high_ = p;
  below_high_ = 0;
  phase_ = FlightPhase::Ascent;
  climb_since_.reset(), fall_since_.reset(), calm_since_.reset(), drift_since_.reset();
}

void FlightPhaseTracker::decide_start(const FlightPoint& p) {
  const double s = *slope_;
  const bool consistent = window_rms_ <= kConsistentRms;
  // Each rule's hold runs on its own; the first that holds decides.
  const bool pad = held(calm_since_, std::fabs(s) < kCalmRate && window_drift_ < kStillSpeed, p.t, kPadHold);
  const bool climbing = held(climb_since_, s > kClimbRate && consistent, p.t, kInFlightHold);
  const bool falling = held(fall_since_, s < -kClimbRate && consistent, p.t, kInFlightHold);
  const bool drifting = held(drift_since_, window_drift_ > kFlightDrift, p.t, kInFlightHold);
  if (pad) phase_ = FlightPhase::Pad;
  else if (climbing) phase_ = FlightPhase::Ascent;
  else if (falling) phase_ = FlightPhase::Descent;
  else if (drifting) phase_ = s > kCalmRate ? FlightPhase::Ascent : s < -kCalmRate ? FlightPhase::Descent : FlightPhase::Float;
  else return;
  climb_since_.reset(), fall_since_.reset(), calm_since_.reset(), drift_since_.reset();
  switch (phase_) {
    case FlightPhase::Pad:
      ground_altitude_ = window_median();
      pad_altitude_ = ground_altitude_;
      if (std::fabs(p.altitude - ground_altitude_) <= kNearGround) near_ground_ = p;
      break;
    case FlightPhase::Ascent:
    case FlightPhase::Float:
      // In flight already: the ascent is measured from what was seen of it.
      ascent_start_ = first_;
      high_ = highest_ ? highest_ : p;
      below_high_ = 0;
      break;
    case FlightPhase::Descent:
      descent_.add(p.t, p.altitude);
      break;
    default: break;
  }
}

void FlightPhaseTracker::burst(const FlightPoint& p, std::string_view journal_time) {
  const FlightPoint at = *high_;
  emit(EventKind::Burst, journal_time, at, vcl::ansi(u8"éclatement à ") + metres_text(at.altitude));
  summary_.burst_utc = std::fmod(at.t, kDay);
  summary_.burst_altitude_m = at.altitude;
  summary_.burst_latitude = at.latitude;
  summary_.burst_longitude = at.longitude;
  if (ascent_start_ && at.t > ascent_start_->t)
    summary_.ascent_rate_m_s = (at.altitude - ascent_start_->altitude) / (at.t - ascent_start_->t);
  phase_ = FlightPhase::Descent;
  descent_.reset();
  descent_.add(p.t, p.altitude);
  climb_since_.reset(), fall_since_.reset(), calm_since_.reset();
}

FlightSummary FlightPhaseTracker::summary() const {
  FlightSummary s = summary_;
  if (highest_) {
    s.max_altitude_m = highest_->altitude;
    s.max_altitude_utc = std::fmod(highest_->t, kDay);
  }
  // A flight still climbing: its rate so far.
  if (!s.ascent_rate_m_s && ascent_start_ && high_ &&
      (phase_ == FlightPhase::Ascent || phase_ == FlightPhase::Float) && high_->t - ascent_start_->t >= 60.0)
    s.ascent_rate_m_s = (high_->altitude - ascent_start_->altitude) / (high_->t - ascent_start_->t);
  s.max_horizontal_speed_m_s = speed_.max();
  const PositionRefusals& r = accepted().refusals();
  s.rejected_checksum = r[Refusal::Checksum];
  s.rejected_no_altitude = r[Refusal::NoAltitude];
  s.rejected_time = r[Refusal::Time];
  s.rejected_jump = r[Refusal::Jump];
  s.rejected_altitude = r[Refusal::Altitude];
  s.rejected_zero_position = r[Refusal::ZeroPosition];
  s.fixes_rejected = r.total();
  s.other_aprs_reports = accepted().other_reports();
  s.payload_callsign = accepted().payload().callsign();
  return s;
}

std::string FlightPhaseTracker::missing() const {
  const std::string why = accepted().problem();
  if (!last_) return why.empty() ? "pas de position valide" : "pas de position valide ; " + why;
  if (!why.empty()) return why;
  if (!slope_) return "pas assez de positions pour la vitesse verticale";
  return {};
}

FlightSnapshot FlightPhaseTracker::snapshot() const {
  FlightSnapshot s;
  s.phase = phase_;
  s.vertical_speed_m_s = slope_;
  if (last_) {
    s.altitude_m = last_->altitude;
    s.utc = std::fmod(last_->t, kDay);
  }
  s.missing = missing();
  s.events = events_;
  s.summary = summary();
  return s;
}

}  // namespace vorn::station
