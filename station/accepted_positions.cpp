#include "station/accepted_positions.h"

#include <cmath>

#include "station/journal_clock.h"
#include "station/nmea_checksum.h"
#include "station/time_of_day.h"
#include "text/ansi.h"

namespace vorn::station {
namespace {

constexpr double kDay = 86400.0;
// What a balloon can do between two positions dt seconds apart: a fall just
// after the burst reaches some 100 m/s in the thin air, and a jet stream
// carries it at up to 100 m/s; the limits leave room for both, and the
// slack for the receiver's own scatter.
constexpr double kMaxVertical = 150.0, kVerticalSlack = 50.0;        // m/s, m
constexpr double kMaxHorizontal = 250.0, kHorizontalSlack = 1000.0;  // m/s, m
// Altitudes no balloon reaches: below the shores of the Dead Sea (-430 m),
// above the highest balloon ever flown (53 km).
constexpr double kLowestAltitude = -500.0, kHighestAltitude = 60000.0;  // m
// Latitude and longitude both within this of 0: the empty position some
// receivers give before their first fix (degrees; 1 cm).
constexpr double kZeroPosition = 1e-7;
// How far the GPS time may move against the station's clock between two
// positions, and how far ahead it may go when the lines carry no time.
constexpr double kClockSlack = 10.0, kMaxAhead = 600.0;  // s
// A run of refused positions this long that agree with each other becomes the track.
constexpr int kNewTrackFixes = 10;
// APRS positions count only this long after the last GGA fix (journal time).
constexpr double kAprsAfterGga = 60.0;  // s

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

}  // namespace

std::string_view refusal_name(Refusal r) {
  switch (r) {
    case Refusal::Checksum: return "checksum";
    case Refusal::NoAltitude: return "no_altitude";
    case Refusal::Time: return "time";
    case Refusal::Jump: return "jump";
    case Refusal::Altitude: return "altitude";
    case Refusal::ZeroPosition: return "zero_position";
  }
  return "";
}

AcceptedPositions::AcceptedPositions(PositionListener* listener, const PayloadSettings& payload)
    : listener_(listener), payload_(payload) {}

void AcceptedPositions::set_payload(const PayloadSettings& payload) {
  payload_.set_settings(payload);
  others_.clear();
}

void AcceptedPositions::restart() {
  payload_.restart();
  others_.clear();
  other_reports_ = 0;
  problem_ = Problem::None;
  accepted_ = 0;
  refusals_ = {};
  day_offset_ = 0;
  last_.reset(), jumped_.reset();
  jumped_count_ = 0;
  clock_offset_.reset(), jumped_clock_.reset();
  last_gga_journal_.reset(), gga_clock_offset_.reset();
}

void AcceptedPositions::on_session(SessionStart) {
  if (restart_at_session_) restart();
}

void AcceptedPositions::on_gga(const GgaRecord& r) {
  // A sentence that failed the layout check, or whose quality is not a
  // digit, is no fix at all; one of quality "0" says the receiver has none.
  if (r.end == GgaEnd::Rejected || r.end == GgaEnd::QualityNotANumber) return;
  // A late fix of the merged stream (older than one already taken) is left
  // to the track: the phases and the winds go on from the later one.
  if (r.late) return;
  if (r.end == GgaEnd::NoFix) {
    problem_ = Problem::NoFix;
    return;
  }
  switch (gga_checksum(r)) {
    case ChecksumCheck::Right: break;
    case ChecksumCheck::Missing: return refuse(Problem::ChecksumMissing);
    case ChecksumCheck::Wrong: return refuse(Problem::ChecksumWrong);
  }
  if (r.end != GgaEnd::Complete) return refuse(Problem::NoAltitude);
  const Fix f{r.time, r.signed_latitude, r.signed_longitude, r.altitude, r.line.journal_time};
  if (!fix(f, PositionSource::Gga)) return;
  const std::optional<double> js = journal_clock_seconds(r.line.journal_time);
  payload_.gga_fix(js, f.latitude, f.longitude);
  if (js) {
    last_gga_journal_ = js;
    gga_clock_offset_ = std::remainder(f.utc - *js, kDay);
  }
}

void AcceptedPositions::on_aprs(const AprsRecord& r) {
  if (r.report.outcome != AprsOutcome::Position || !r.latitude || !r.longitude) return;
  const std::optional<double> js = journal_clock_seconds(r.line.journal_time);
  const std::string_view source = aprs_source(r.line);
  const double altitude = r.report.altitude_m;
  if (!js || !payload_.is_payload(source, *js, *r.latitude, *r.longitude, altitude)) {
    if (!source.empty()) {
      others_.heard(source, js, *r.latitude, *r.longitude, altitude);
      ++other_reports_;
    }
    return;
  }
  others_.forget(source);
  // The GGA track is finer: the payload's APRS positions fill its silences.
  if (last_gga_journal_ && std::fmod(*js - *last_gga_journal_ + 2 * kDay, kDay) < kAprsAfterGga) return;
  const double utc = std::fmod(*js + gga_clock_offset_.value_or(0.0) + 2 * kDay, kDay);
  fix({utc, *r.latitude, *r.longitude, altitude, r.line.journal_time}, PositionSource::Aprs);
}

void AcceptedPositions::refuse(Problem p) {
  problem_ = p;
  auto count = [this](Refusal r) { ++refusals_.by_reason[static_cast<std::size_t>(r)]; };
  switch (p) {
    case Problem::ChecksumMissing:
    case Problem::ChecksumWrong: count(Refusal::Checksum); break;
    case Problem::NoAltitude: count(Refusal::NoAltitude); break;
    case Problem::TimeBackwards:
    case Problem::TimeJump: count(Refusal::Time); break;
    case Problem::Jump: count(Refusal::Jump); break;
    case Problem::Altitude: count(Refusal::Altitude); break;
    case Problem::ZeroPosition: count(Refusal::ZeroPosition); break;
    case Problem::None:
    case Problem::NoFix: break;
  }
}

bool AcceptedPositions::plausible(const FlightPoint& from, const FlightPoint& to) const {
  const double dt = to.t - from.t;
  if (std::fabs(to.altitude - from.altitude) > kVerticalSlack + kMaxVertical * dt) return false;
  return rough_distance_m(from, to) <= kHorizontalSlack + kMaxHorizontal * dt;
}

bool AcceptedPositions::fix(const Fix& f, PositionSource source) {
  if (!(std::isfinite(f.latitude) && std::isfinite(f.longitude) && std::fabs(f.latitude) <= 90.0 &&
        std::fabs(f.longitude) <= 180.0 && std::isfinite(f.utc) && f.utc >= 0 && f.utc < kDay)) {
    refuse(Problem::Jump);
    return false;
  }
  if (!(f.altitude >= kLowestAltitude && f.altitude <= kHighestAltitude)) {
    refuse(Problem::Altitude);
    return false;
  }
  if (std::fabs(f.latitude) < kZeroPosition && std::fabs(f.longitude) < kZeroPosition) {
    refuse(Problem::ZeroPosition);
    return false;
  }
  // Times of day carried on past midnight (a time from the day before is
  // not after the last one).
  const double offset = last_ ? midnight_offset(f.utc, last_->t) : day_offset_;
  const FlightPoint p{f.utc + offset, f.latitude, f.longitude, f.altitude};
  // The GPS time against the station's clock: a position whose time moved by
  // more than 10 s against the time its line came (or, without a journal
  // time, more than 10 minutes ahead) has a damaged time.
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
    // Either this position is wrong, or the last accepted ones were: a run
    // of refused positions that agree with each other becomes the track.
    if (jumped_ && p.t > jumped_->t && same_clock(jumped_clock_, *jumped_) && plausible(*jumped_, p))
      ++jumped_count_;
    else
      jumped_count_ = 1;
    jumped_ = p;
    jumped_clock_ = clock;
    if (jumped_count_ < kNewTrackFixes) {
      refuse(refusal);
      return false;
    }
    new_track = true;
  }
  clock_offset_ = clock;
  day_offset_ = offset;
  last_ = p;
  jumped_.reset();
  jumped_count_ = 0;
  problem_ = Problem::None;
  ++accepted_;
  if (listener_) {
    AcceptedPosition a;
    a.utc = f.utc;
    a.t = p.t;
    a.latitude = p.latitude;
    a.longitude = p.longitude;
    a.altitude = p.altitude;
    a.journal_time = f.journal_time;
    a.source = source;
    a.new_track = new_track;
    listener_->position(a);
  }
  return true;
}

std::string AcceptedPositions::problem() const {
  switch (problem_) {
    case Problem::None: return {};
    case Problem::NoFix: return vcl::ansi(u8"GPS sans position (qualité 0)");
    case Problem::ChecksumMissing: return vcl::ansi(u8"position refusée : somme de contrôle absente");
    case Problem::ChecksumWrong: return vcl::ansi(u8"position refusée : somme de contrôle fausse");
    case Problem::NoAltitude: return vcl::ansi(u8"position refusée : pas d'altitude");
    case Problem::TimeBackwards: return vcl::ansi(u8"position refusée : heure GPS en arrière");
    case Problem::TimeJump: return vcl::ansi(u8"position refusée : heure GPS qui saute");
    case Problem::Jump: return vcl::ansi(u8"position refusée : saut impossible");
    case Problem::Altitude: return vcl::ansi(u8"position refusée : altitude impossible");
    case Problem::ZeroPosition: return vcl::ansi(u8"position refusée : position 0,0");
  }
  return {};
}

}  // namespace vorn::station
