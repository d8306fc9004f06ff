#include "station/flight_phase.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "station/journal_clock.h"
#include "station/nmea_checksum.h"
#include "text/ansi.h"
#include "station/time_of_day.h"

namespace vorn::station {
namespace {

constexpr double kDay = 86400.0;
constexpr double kWindowSeconds = 30.0;
// A speed needs this many fixes over this many seconds of the window.
constexpr std::size_t kMinFixes = 5;
constexpr double kMinSpan = 10.0;
// What a balloon can do between two fixes dt seconds apart.
constexpr double kMaxVertical = 150.0, kVerticalSlack = 50.0;      // m/s, m
constexpr double kMaxHorizontal = 250.0, kHorizontalSlack = 1000.0;  // m/s, m
constexpr int kNewTrackFixes = 10;
// A fix standing above both its neighbours by more than this is a spike.
constexpr double kSpikeSlack = 20.0, kSpikeRate = 10.0;  // m, m/s
// How far the GPS time may move against the station's clock between two
// fixes, and how far ahead it may go when the lines carry no time.
constexpr double kClockSlack = 10.0, kMaxAhead = 600.0;
// A fall of 300 m below the highest fix counts once this many fixes in a row show it.
constexpr int kBelowHighFixes = 3;

// A quick distance for the plausibility of a step (a flat Earth around the
// two points, within a few per cent over a few hundred kilometres; the
// geodesic would cost more than the rest of a fix's work).
double rough_distance_m(const FlightPoint& a, const FlightPoint& b) {
  constexpr double kRadius = 6371008.8, kRad = 3.14159265358979323846 / 180.0;
  const double dlat = (b.latitude - a.latitude) * kRad;
  const double dlon = std::remainder(b.longitude - a.longitude, 360.0) * kRad *
                      std::cos((a.latitude + b.latitude) * 0.5 * kRad);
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
  phase_ = FlightPhase::Unknown;
  problem_ = Problem::None;
  day_offset_ = 0;
  last_.reset(), first_.reset(), jumped_.reset();
  clock_offset_.reset(), jumped_clock_.reset();
  recent_count_ = 0;
  steady_.reset();
  jumped_count_ = 0;
  head_ = count_ = 0;
  slope_.reset();
  window_mean_ = 0;
  climb_since_.reset(), fall_since_.reset(), calm_since_.reset();
  below_high_ = 0;
  ground_altitude_ = 0;
  near_ground_.reset(), ascent_start_.reset(), high_.reset(), highest_.reset();
  speed_.reset();
  descent_.reset();
  events_.clear();
  summary_ = FlightSummary{};
  sink_ = sink;
  restart_at_session_ = restart_at_session;
}

void FlightPhaseTracker::on_session(SessionStart) {
  if (restart_at_session_) restart();
}

void FlightPhaseTracker::on_gga(const GgaRecord& r) {
  // A sentence that failed the layout check, or whose quality is not a
  // digit, is no fix at all; one of quality "0" says the receiver has none.
  if (r.end == GgaEnd::Rejected || r.end == GgaEnd::QualityNotANumber) return;
  // A late fix of the merged stream (older than one already taken) is left
  // to the track: the phase and the vertical speed go on from the later one.
  if (r.late) return;
  if (r.end == GgaEnd::NoFix) {
    problem_ = Problem::NoFix;
    return;
  }
  switch (gga_checksum(r)) {
    case ChecksumCheck::Right: break;
    case ChecksumCheck::Missing: return reject(Problem::ChecksumMissing);
    case ChecksumCheck::Wrong: return reject(Problem::ChecksumWrong);
  }
  if (r.end != GgaEnd::Complete) return reject(Problem::NoAltitude);
  fix({r.time, r.signed_latitude, r.signed_longitude, r.altitude, r.line.journal_time});
}

void FlightPhaseTracker::reject(Problem p) {
  problem_ = p;
  switch (p) {
    case Problem::ChecksumMissing:
    case Problem::ChecksumWrong: ++summary_.rejected_checksum; break;
    case Problem::NoAltitude: ++summary_.rejected_no_altitude; break;
    case Problem::TimeBackwards:
    case Problem::TimeJump: ++summary_.rejected_time; break;
    case Problem::Jump: ++summary_.rejected_jump; break;
    case Problem::None:
    case Problem::NoFix: break;
  }
}

bool FlightPhaseTracker::plausible(const FlightPoint& from, const FlightPoint& to) const {
  const double dt = to.t - from.t;
  if (std::fabs(to.altitude - from.altitude) > kVerticalSlack + kMaxVertical * dt) return false;
  return rough_distance_m(from, to) <= kHorizontalSlack + kMaxHorizontal * dt;
}

void FlightPhaseTracker::fix(const Fix& f) {
  if (!(std::fabs(f.latitude) <= 90.0 && std::fabs(f.longitude) <= 180.0 && std::isfinite(f.altitude) &&
        f.utc >= 0 && f.utc < kDay))
    return reject(Problem::Jump);
  // Times of day carried on past midnight (a time from the day before is
  // not after the last one).
  const double offset = last_ ? midnight_offset(f.utc, last_->t) : day_offset_;
  const FlightPoint p{f.utc + offset, f.latitude, f.longitude, f.altitude};
  // The GPS time against the station's clock: a fix whose time moved by more
  // than 10 s against the time its line came (or, without a journal time,
  // more than 10 minutes ahead) has a damaged time.
  std::optional<double> clock = journal_clock_seconds(f.journal_time);
  if (clock) *clock = std::remainder(f.utc - *clock, kDay);
  auto same_clock = [&](const std::optional<double>& a, const FlightPoint& from) {
    if (clock && a) return std::fabs(std::remainder(*clock - *a, kDay)) <= kClockSlack;
    return p.t - from.t <= kMaxAhead;
  };
  Problem refusal = Problem::None;
  if (last_) {
    if (p.t <= last_->t) refusal = Problem::TimeBackwards;
    else if (!same_clock(clock_offset_, *last_)) refusal = Problem::TimeJump;
    else if (!plausible(*last_, p)) refusal = Problem::Jump;
  }
  bool new_track = false;
  if (refusal != Problem::None) {
    // Either this fix is wrong, or the last accepted ones were: a run of
    // refused fixes that agree with each other becomes the track.
    if (jumped_ && p.t > jumped_->t && same_clock(jumped_clock_, *jumped_) && plausible(*jumped_, p))
      ++jumped_count_;
    else
      jumped_count_ = 1;
    jumped_ = p;
    jumped_clock_ = clock;
    if (jumped_count_ < kNewTrackFixes) return reject(refusal);
    new_track = true;
  }
  clock_offset_ = clock;
  day_offset_ = offset;
  accept(p, f.journal_time, new_track);
}

void FlightPhaseTracker::accept(const FlightPoint& p, std::string_view journal_time, bool new_track) {
  ++summary_.fixes_accepted;
  problem_ = Problem::None;
  jumped_.reset();
  jumped_count_ = 0;
  if (new_track) {
    head_ = count_ = 0;
    climb_since_.reset(), fall_since_.reset(), calm_since_.reset();
    below_high_ = 0;
    speed_.reset();
    const bool nothing_yet = phase_ == FlightPhase::Unknown || (phase_ == FlightPhase::Pad && events_.empty());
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
  window_[(head_ + count_) % kWindow] = {p.t, p.altitude};
  ++count_;
  update_slope(p.t);
  step_phase(p, journal_time);
}

void FlightPhaseTracker::update_slope(double now) {
  slope_.reset();
  if (count_ < kMinFixes || now - window_[head_].t < kMinSpan) return;
  // Least squares over times counted from now, so that the sums stay small.
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    const Sample& s = window_[(head_ + i) % kWindow];
    const double x = s.t - now;
    sx += x;
    sy += s.altitude;
    sxx += x * x;
    sxy += x * s.altitude;
  }
  const double n = static_cast<double>(count_);
  const double d = n * sxx - sx * sx;
  if (d <= 0) return;
  slope_ = (n * sxy - sx * sy) / d;
  window_mean_ = sy / n;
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
      below_high_ = p.altitude <= high_->altitude - 300.0 ? below_high_ + 1 : 0;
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
      if (std::fabs(s) < 0.5) ground_altitude_ = window_median();
      if (std::fabs(p.altitude - ground_altitude_) <= 10.0) near_ground_ = p;
      if (held(climb_since_, s > 1.5, p.t, 20.0) && p.altitude > ground_altitude_ + 50.0) {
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
        climb_since_.reset(), fall_since_.reset(), calm_since_.reset();
      }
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
        calm_since_.reset();
      }
      break;
    case FlightPhase::Landed:
      break;
  }
}

void FlightPhaseTracker::decide_start(const FlightPoint& p) {
  const double s = *slope_;
  if (first_->altitude > 1000.0) phase_ = s < -1.5 ? FlightPhase::Descent : FlightPhase::Ascent;
  else if (s > 1.5) phase_ = FlightPhase::Ascent;
  else if (s < -1.5) phase_ = FlightPhase::Descent;
  else phase_ = FlightPhase::Pad;
  switch (phase_) {
    case FlightPhase::Pad:
      ground_altitude_ = window_median();
      if (std::fabs(p.altitude - ground_altitude_) <= 10.0) near_ground_ = p;
      break;
    case FlightPhase::Ascent:
      // In flight already: the ascent is measured from what was seen of it.
      ascent_start_ = first_;
      high_ = highest_;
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
  s.fixes_rejected = s.rejected_checksum + s.rejected_no_altitude + s.rejected_time + s.rejected_jump;
  return s;
}

std::string FlightPhaseTracker::missing() const {
  std::string why;
  switch (problem_) {
    case Problem::None: break;
    case Problem::NoFix: why = vcl::ansi(u8"GPS sans position (qualité 0)"); break;
    case Problem::ChecksumMissing: why = vcl::ansi(u8"position refusée : somme de contrôle absente"); break;
    case Problem::ChecksumWrong: why = vcl::ansi(u8"position refusée : somme de contrôle fausse"); break;
    case Problem::NoAltitude: why = vcl::ansi(u8"position refusée : pas d'altitude"); break;
    case Problem::TimeBackwards: why = vcl::ansi(u8"position refusée : heure GPS en arrière"); break;
    case Problem::TimeJump: why = vcl::ansi(u8"position refusée : heure GPS qui saute"); break;
    case Problem::Jump: why = vcl::ansi(u8"position refusée : saut impossible"); break;
  }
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
