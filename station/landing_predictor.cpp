/*
 * Turns accepted positions into landing predictions. Each position reaches take(), either through
 * the predictor's own filter and tracker or through follow(); it reads the tracker's new events,
 * sorts the pair with the previous fix into wind samples or descent measurements, and marks the
 * outlook as pending. predict() then rebuilds the outlook from that state, at most once per fix or
 * change of settings. A prediction integrates a path through the measured winds down to the tiles'
 * ground or a flat one. The tracker must have taken a position before take() sees it, because
 * phase and events are read from it.
 */
#include "station/landing_predictor.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "station/atmosphere.h"
#include "station/descent_integrator.h"
#include "station/descent_to_ground.h"
#include "station/journal_clock.h"
#include "station/landing_uncertainty.h"
#include "station/nmea_checksum.h"
#include "terrain/terrain_tiles.h"
#include "text/ansi.h"

namespace vorn::station {
namespace {

constexpr double kDay = 86400.0;
constexpr double kWindowSeconds = 120.0;   // the fits of the ascent and descent rates
constexpr double kMaxPairSeconds = 120.0;  // a longer gap between two fixes is no wind sample
constexpr double kAfterBurst = 60.0;       // the fall before the parachute opens
constexpr double kPolarLatitude = 85.0;    // beyond it east and north lose their meaning
constexpr std::size_t kMinWindSamples = 3;
constexpr std::size_t kMinFitFixes = 3;

// The density, tabulated every 10 m: a prediction takes thousands of
// densities, and the formula costs a power each.
struct Tables {
  static constexpr double kLow = -1000.0, kHigh = 60000.0, kStep = 10.0;
  std::vector<double> density;
  Tables() {
    // One entry more than there are steps, so that the last interval has an upper end: 61000 / 10
    // + 1 = 6101 entries.
    const std::size_t n = static_cast<std::size_t>((kHigh - kLow) / kStep) + 1;
    density.resize(n);
    for (std::size_t i = 0; i < n; ++i) density[i] = isa_density(kLow + kStep * static_cast<double>(i));
  }
  // Linear interpolation between two entries. For h = 1234, x is 223.4, so the result is 60 % of
  // entry 223 (1230 m) and 40 % of entry 224 (1240 m). The height must satisfy inside(), as the
  // index is not checked.
  static double lookup(const std::vector<double>& table, double h) {
    const double x = (h - kLow) / kStep;
    const double i = std::floor(x);
    const std::size_t k = static_cast<std::size_t>(i);
    const double f = x - i;
    return table[k] + f * (table[k + 1] - table[k]);
  }
  // The upper bound is left out because lookup() also reads the entry after the one it finds.
  static bool inside(double h) { return h >= kLow && h < kHigh; }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

double fast_density(double h) { return Tables::inside(h) ? Tables::lookup(tables().density, h) : isa_density(h); }

// The least-squares slope of y(t) over the samples, times counted from the last.
template <class Y>
std::optional<double> slope_of(const std::deque<std::pair<double, double>>& xy, const Y& y_of) {
  // Too few samples give no slope rather than a poor one. As an example of the sums below, heights
  // 100, 150 and 200 at times 0, 10 and 20 give x = -20, -10, 0, then d = 600 and a slope of 3000
  // / 600 = 5 per second.
  if (xy.size() < kMinFitFixes) return std::nullopt;
  const double t0 = xy.back().first;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& [t, h] : xy) {
    const double x = t - t0, y = y_of(h);
    sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  const double n = static_cast<double>(xy.size());
  const double d = n * sxx - sx * sx;
  // Zero when all the samples share one time. Written as a negation so that a NaN is refused as
  // well.
  if (!(d > 0)) return std::nullopt;
  return (n * sxy - sx * sy) / d;
}

std::string number_text(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// "+1.2", "-0.4"; what rounds to nothing is "+0.0", never "-0.0".
std::string signed_text(double v) {
  // For -0.04 the rounding gives a negative zero, which is not below 0 but equals it, and so is
  // replaced by a plain 0.0 before printing.
  const double r = std::round(v * 10.0) / 10.0;
  return r < 0 ? number_text(r, 1) : "+" + number_text(r == 0 ? 0.0 : r, 1);
}

std::string descent_law_text(const DescentLawEstimate& e) {
  std::string s = "descente v0 " + number_text(e.law.v0_m_s, 2) + " m/s x (rho0/rho)^" +
                  number_text(e.law.exponent, 2);
  s += e.measured ? vcl::ansi(u8", mesurée sur ") + number_text(e.seconds, 0) + " s" : vcl::ansi(u8", configurée");
  s += " (+-" + number_text(100.0 * e.relative_sd, 0) + " % au sol)";
  return s;
}

}  // namespace

// phase_ is initialised from own_phase_, so own_phase_ must stay declared before it in the class.
LandingPredictor::LandingPredictor(const PredictionSettings& settings)
    : settings_(settings), own_phase_(std::make_unique<FlightPhaseTracker>()), phase_(own_phase_.get()) {
  // Its tracker's summary counts the refusals of the positions it is handed.
  own_phase_->set_positions(&accepted_);
  outlook_.status = "pas de position valide";
  open_terrain();
}

// own_phase_ stays null here, and that is what the other methods test to know that they follow a
// tracker. Only a pointer to `phases` is kept, so it must outlive the predictor.
LandingPredictor::LandingPredictor(const PredictionSettings& settings, const FlightPhaseTracker& phases)
    : settings_(settings), phase_(&phases) {
  outlook_.status = "pas de position valide";
  open_terrain();
}

void LandingPredictor::set_settings(const PredictionSettings& settings) {
  // Compared before settings_ is overwritten; the tiles are opened again only for another folder.
  const bool other_tiles = settings.terrain_folder != settings_.terrain_folder;
  settings_ = settings;
  if (other_tiles) open_terrain();
  // The last outlook was made with the old settings. Marking it pending makes the next predict()
  // redo it without waiting for a fix.
  pending_ = last_.has_value();
}

void LandingPredictor::open_terrain() {
  if (settings_.terrain_folder.empty()) terrain_.reset();
  else terrain_ = std::make_shared<terrain::TerrainTiles>(settings_.terrain_folder);
}

bool LandingPredictor::terrain_in_use() const {
  // A set landing height wins over the tiles, and a folder without any tile counts as no terrain.
  return !settings_.landing_height_m && terrain_ && terrain_->tile_count() > 0;
}

void LandingPredictor::set_restart_at_session(bool restart) {
  restart_at_session_ = restart;
  accepted_.set_restart_at_session(restart);
  if (own_phase_) own_phase_->set_restart_at_session(restart);
}

void LandingPredictor::restart() {
  // The tracker it follows is its owner's to restart.
  if (own_phase_) {
    accepted_.restart();
    own_phase_->restart();
    own_phase_->set_restart_at_session(restart_at_session_);
  }
  winds_.clear();
  descent_fit_.clear();
  wind_change_.clear();
  last_.reset();
  recent_.clear();
  waiting_pairs_.clear();
  // The events are read again from the first one. When the tracker is followed, its owner has to
  // restart it too, or events already read would be taken a second time.
  events_read_ = 0;
  launch_altitude_.reset();
  burst_t_.reset();
  descent_seen_t_.reset();
  pending_ = false;
  outlook_ = LandingOutlook{};
  outlook_.status = "pas de position valide";
}

void LandingPredictor::on_session(SessionStart) {
  if (restart_at_session_) restart();
}

void LandingPredictor::on_gga(const GgaRecord& r) {
  // When following a tracker the record is ignored, because its position arrives through follow()
  // and would otherwise count twice.
  if (own_phase_) accepted_.on_gga(r);
}

void LandingPredictor::on_aprs(const AprsRecord& r) {
  if (own_phase_) accepted_.on_aprs(r);
}

bool LandingPredictor::fix(const Fix& f, bool from_aprs) {
  // Without a tracker of its own the predictor accepts no position here, whatever its values.
  if (!own_phase_) return false;
  return accepted_.fix({f.utc, f.latitude, f.longitude, f.altitude, f.journal_time},
                       from_aprs ? PositionSource::Aprs : PositionSource::Gga);
}

void LandingPredictor::position(const AcceptedPosition& a) {
  // The tracker goes first, so that the phase and the events take() reads already include this
  // position.
  own_phase_->position(a);
  take(a);
}

void LandingPredictor::take(const AcceptedPosition& a) {
  PredictorFix p;
  p.utc = a.utc;
  p.t = a.t;
  p.latitude = a.latitude;
  p.longitude = a.longitude;
  p.altitude = a.altitude;
  p.journal_time.assign(a.journal_time);
  p.from_aprs = a.source == PositionSource::Aprs;

  // Events come before everything else, since the launch and burst times decide below which pairs
  // and fixes count. last_ is still the previous fix at this point.
  read_events();
  // Without a launch or a burst told (fixes too far apart, or a stream that
  // starts climbing), those of the tracker's coarse reading.
  const CoarsePhase& coarse = phase_->coarse();
  // Only fills gaps: a value already there is kept, while a launch or burst event read later
  // replaces it.
  if (!launch_altitude_ && coarse.climb_start_altitude()) launch_altitude_ = coarse.climb_start_altitude();
  if (!burst_t_ && coarse.burst_t()) burst_t_ = coarse.burst_t();
  // The pair with the last fix is a wind sample while the balloon rises. On
  // the pad (or before the phase is known) it waits: the launch is decided
  // 20 s into the climb and dated back, and the pairs from then on count.
  if (last_) {
    const double dt = p.t - last_->t;
    // Two fixes at the same time, or more than 120 s apart, give no sample; the pairs already
    // waiting are left as they are.
    if (dt > 0 && dt <= kMaxPairSeconds) {
      const Pair pair{last_->t, last_->latitude, last_->longitude, last_->altitude,
                      p.latitude, p.longitude, p.altitude, dt};
      const FlightPhase now = phase();
      // Once the climb is recognised, the waiting pairs are sorted. With a dated launch, those
      // that start at or after it count, with a tiny margin for rounding. Otherwise a pair must
      // climb faster than 1.5 m/s: 30 m in 10 s counts, 10 m in 10 s does not.
      if (now == FlightPhase::Ascent || now == FlightPhase::Float) {
        // Without a dated launch, the waiting pairs that climb.
        for (const Pair& w : waiting_pairs_)
          if (launch_t_ ? w.t0 >= *launch_t_ - 1e-6 : w.alt1 - w.alt0 > 1.5 * w.dt) add_pair(w);
        // Emptied at once so that no pair is added to the winds twice.
        waiting_pairs_.clear();
        add_pair(pair);
      } else if (now == FlightPhase::Pad || now == FlightPhase::Unknown) {
        waiting_pairs_.push_back(pair);
        while (!waiting_pairs_.empty() && waiting_pairs_.front().t0 < p.t - kWindowSeconds) waiting_pairs_.pop_front();
      } else {
        // In the remaining phases pairs no longer feed the ascent's winds; the descent is measured
        // apart, below.
        waiting_pairs_.clear();
      }
    }
  }
  if (phase() == FlightPhase::Descent) {
    if (!descent_seen_t_) descent_seen_t_ = p.t;
    // The burst time is preferred. Without it the first fix seen in descent stands in, which can
    // only be as early as the fixes allow.
    const double since = burst_t_ ? *burst_t_ : *descent_seen_t_;
    if (p.t >= since + kAfterBurst) {
      descent_fit_.add(p.t, p.altitude);
      // Both ends of the pair must lie after the opening delay: with a burst at t = 5000, both
      // from 5060 on. The drift is compared with the ascent's wind at the middle height, so 12000
      // m and 11000 m are compared at 11500 m.
      if (last_ && last_->t >= since + kAfterBurst && p.t - last_->t <= kMaxPairSeconds)
        wind_change_.add(p.t, displacement_m(last_->latitude, last_->longitude, p.latitude, p.longitude),
                         p.t - last_->t, winds_.at(0.5 * (last_->altitude + p.altitude)));
    }
  }

  recent_.emplace_back(p.t, p.altitude);
  while (!recent_.empty() && recent_.front().first < p.t - kWindowSeconds) recent_.pop_front();
  // Replaced only now, as the steps above needed the previous fix. p is moved from and must not be
  // read after this.
  last_ = std::move(p);
  // Must be set before predict(), which otherwise hands back the old outlook.
  pending_ = true;
  // Stays null when this fix was not predicted, so the listener cannot take an older outlook for
  // this fix's.
  const LandingOutlook* made = nullptr;
  if (predict_each_fix_) made = &predict();
  if (listener_) listener_(*last_, phase(), made);
}

void LandingPredictor::add_pair(const Pair& w) {
  winds_.add(w.lat0, w.lon0, w.alt0, w.lat1, w.lon1, w.alt1, w.dt);
}

void LandingPredictor::read_events() {
  const auto& events = phase_->events();
  // The index survives between calls, so each event is handled once. An event without a time is
  // passed over for good.
  for (; events_read_ < events.size(); ++events_read_) {
    const FlightEvent& e = events[events_read_];
    if (!e.utc_seconds) continue;
    // The event's time of day, carried on as the last fix's.
    const double now_utc = last_ ? last_->utc : *e.utc_seconds;
    const double now_t = last_ ? last_->t : *e.utc_seconds;
    // Counts back from the last fix by the time elapsed since the event, modulo a day. With the
    // last fix at UTC 10 and t = 86410, an event at 86395 is 15 s old and gets t = 86395. The two
    // added days keep the argument of fmod positive.
    const double t = now_t - std::fmod(now_utc - *e.utc_seconds + 2 * kDay, kDay);
    if (e.kind == EventKind::Launch) {
      launch_t_ = t;
      launch_altitude_ = e.altitude_m;
    } else if (e.kind == EventKind::Burst) {
      burst_t_ = t;
    }
  }
}

std::optional<double> LandingPredictor::ground_altitude() const {
  // Does not look at the tiles: this is the flat height used wherever they give none.
  if (settings_.landing_height_m) return settings_.landing_height_m;
  if (const std::optional<double> pad = phase_->pad_altitude()) return pad;
  return launch_altitude_;
}

namespace {
// The pointer leads into the outlook passed in, so it is good only until that outlook is replaced.
const LandingPrediction* first_prediction(const LandingOutlook& o) {
  for (const auto* p : {&o.descent, &o.burst_now, &o.burst_at})
    if (*p) return &**p;
  return nullptr;
}
}  // namespace

LandingPredictor::Ground LandingPredictor::ground_source() const {
  if (settings_.landing_height_m) return Ground::Setting;
  // Whether tiles gave the ground is known only from a prediction already made, so before the
  // first one the answer is the pad, the climb's start or unknown.
  if (const LandingPrediction* p = first_prediction(outlook_); p && p->ground_from_terrain) return Ground::Terrain;
  if (phase_->pad_altitude()) return Ground::Pad;
  return launch_altitude_ ? Ground::ClimbStart : Ground::Unknown;
}

std::string LandingPredictor::ground_text() const {
  const std::optional<double> g = ground_altitude();
  const std::string metres = g ? " (" + number_text(*g, 0) + " m)" : std::string();
  // Where the tiles were of no use, why.
  std::string tiles;
  // Only the first reason that fits is told: the latest tile error, then an empty folder, then a
  // landing point that no tile covers. The last needs a prediction, as there is no landing point
  // without one.
  if (terrain_ && !settings_.landing_height_m) {
    if (!terrain_->errors().empty()) tiles = "; " + terrain_->errors().back();
    else if (terrain_->tile_count() == 0) tiles = vcl::ansi(u8"; aucune tuile d'altitude dans ") + terrain_->folder();
    else if (first_prediction(outlook_)) tiles = vcl::ansi(u8", pas de tuile d'altitude au posé prévu");
  }
  switch (ground_source()) {
    case Ground::Setting: return "sol: [prediction] landing_height" + metres;
    case Ground::Terrain:
      // first_prediction() cannot be null here, because ground_source() answers Terrain only after
      // finding one.
      return vcl::ansi(u8"sol: tuiles d'altitude (") + number_text(first_prediction(outlook_)->ground_m, 0) +
             vcl::ansi(u8" m au posé prévu)");
    case Ground::Pad: return "sol: altitude du pad" + metres + tiles;
    case Ground::ClimbStart: return vcl::ansi(u8"sol: altitude du début de la montée") + metres + tiles;
    case Ground::Unknown: break;
  }
  return vcl::ansi(u8"sol: inconnu, 0 m supposé") + tiles;
}

std::optional<double> LandingPredictor::ascent_rate() const {
  // Uses whatever recent_ holds, at most the last 120 s; with fewer than three fixes there is no
  // rate.
  return slope_of(recent_, [](double h) { return h; });
}

DescentLawEstimate LandingPredictor::set_law(double ground) const {
  // A fit that has been given no fix, so the result rests on the set rate and exponent alone but
  // has the same form as a measured one.
  return DescentLawFit{}.fit({settings_.descent_rate_m_s, settings_.descent_exponent}, ground);
}

DescentLawEstimate LandingPredictor::descent_law(double ground) const {
  return descent_fit_.fit({settings_.descent_rate_m_s, settings_.descent_exponent}, ground);
}

// `top` is the highest point of the predicted path. For a burst still to come that is the burst
// altitude, not the last fix's, so unmeasured winds on the way up are told too.
void LandingPredictor::add_limits(LandingPrediction& p, double top, bool ground_known) const {
  if (!p.v0_measured)
    p.limits.push_back(vcl::ansi(u8"vitesse de descente au niveau de la mer configurée (") +
                       number_text(p.v0_m_s, 1) + vcl::ansi(u8" m/s), pas encore mesurée"));
  // One band of margin, so that a path barely above the highest measured band is not reported.
  if (top > p.highest_wind_m + WindProfile::kBand)
    p.limits.push_back(vcl::ansi(u8"vents au-dessus de ") + number_text(p.highest_wind_m, 0) +
                       vcl::ansi(u8" m non mesurés"));
  p.limits.push_back(p.winds_corrected ? vcl::ansi(u8"vents mesurés à la montée, corrigés par la descente")
                                       : vcl::ansi(u8"vents mesurés à la montée, supposés inchangés depuis"));
  // What follows concerns the flat ground only, which this landing did not use.
  if (p.ground_from_terrain) return;
  if (terrain_in_use())
    p.limits.push_back(vcl::ansi(u8"pas de tuile d'altitude au posé prévu: sol plat à ") + number_text(p.ground_m, 0) +
                       " m");
  if (!ground_known) p.limits.push_back(vcl::ansi(u8"altitude du sol inconnue: 0 m supposé"));
}

LandingPrediction LandingPredictor::descend_from(PredictionKind kind, const PredictorFix& from,
                                                 const DescentLawEstimate& law, double ground) const {
  LandingPrediction p;
  p.kind = kind;
  p.from_utc = from.utc;
  p.v0_m_s = law.law.v0_m_s;
  p.v0_measured = law.measured;
  p.descent_exponent = law.law.exponent;
  p.rate_relative_sd = law.relative_sd;
  p.descent_text = descent_law_text(law);
  p.highest_wind_m = winds_.highest_measured().value_or(0.0);
  PathState s{from.latitude, from.longitude, from.altitude, 0.0};
  p.path.push_back({s.latitude, s.longitude, s.altitude, 0.0});
  const double fade = settings_.descent_wind_fade_m;
  // The change of wind is measured in descent, so the burst predictions keep the ascent's winds as
  // they are.
  const bool measured = kind == PredictionKind::Descent && wind_change_.active();
  const WindVector change = wind_change_.difference();
  const std::string change_text = signed_text(change.east) + " m/s E, " + signed_text(change.north) + " m/s N";
  // A fade of zero or less turns the correction off, though the measured change is still put into
  // words below.
  if (measured && fade > 0) {
    p.winds_corrected = true;
    p.winds_text = vcl::ansi(u8"vents: montée corrigés par la descente (") + change_text + ")";
    const double top = from.altitude;
    const auto wind = [this, top, fade, change](double h) {
      // The share of the change applied depends on how far h lies below the starting fix, with the
      // set fade as its scale. At each height that share is added to the ascent's wind.
      const double f = DescentWindCorrection::carried(top - h, fade);
      const WindVector a = winds_.at(h);
      return WindVector{a.east + f * change.east, a.north + f * change.north};
    };
    descend(s, law.law, ground, wind, p);
  } else {
    // The change measured is told even when it corrects nothing: it says how
    // far the ascent's winds still hold.
    p.winds_text = measured ? vcl::ansi(u8"vents: montée (écart mesuré à la descente ") + change_text + ")"
                            : vcl::ansi(u8"vents: montée");
    const auto wind = [this](double h) { return winds_.at(h); };
    descend(s, law.law, ground, wind, p);
  }
  // Has to come after descend(), which fills p.ground_m: the radius depends on the height above
  // the ground found at the landing.
  p.uncertainty_m = landing_uncertainty_m(kind, from.altitude - p.ground_m);
  return p;
}

template <class Wind>
void LandingPredictor::descend(PathState s, const DescentLaw& law, double ground, const Wind& wind,
                               LandingPrediction& p) const {
  if (terrain_in_use()) {
    // Where no tile covers a point the flat ground takes over, so the descent has an end even when
    // its path leaves the tiles.
    const auto ground_at = [&](double lat, double lon) { return terrain_->height(lat, lon).value_or(ground); };
    const auto rate = [&](double h) { return law.rate(fast_density(h)); };
    s = descend_to_ground(s, rate, wind, ground_at, {}, &p.path);
    // Asked again at the landing point itself, because the path may have crossed covered and
    // uncovered ground; only this answer decides what is reported as the source.
    const std::optional<double> tile = terrain_->height(s.latitude, s.longitude);
    p.ground_from_terrain = tile.has_value();
    p.ground_m = tile.value_or(ground);
  } else {
    s = integrate_descent_law_with(s, ground, law, fast_density, wind, {}, &p.path);
    p.ground_m = ground;
  }
  p.landing_latitude = s.latitude;
  p.landing_longitude = s.longitude;
  p.time_to_landing_s = s.seconds;
}

const LandingOutlook& LandingPredictor::predict() {
  // Repeated calls cost nothing until a fix or new settings arrive. The reference returned is to
  // outlook_, whose content the next prediction replaces.
  if (!pending_) return outlook_;
  pending_ = false;
  outlook_ = make_outlook();
  return outlook_;
}

LandingOutlook LandingPredictor::make_outlook() const {
  LandingOutlook o;
  // The checks run from the most basic to the most specific, and the first that fails gives the
  // status; the outlook then holds no prediction.
  if (!last_) {
    o.status = "pas de position valide";
    return o;
  }
  const PredictorFix& at = *last_;
  const FlightPhase phase = this->phase();
  if (std::fabs(at.latitude) > kPolarLatitude) {
    o.status = vcl::ansi(u8"trop près d'un pôle: pas de prévision");
    return o;
  }
  switch (phase) {
    case FlightPhase::Unknown:
    case FlightPhase::Pad: o.status = vcl::ansi(u8"pas de montée mesurée"); return o;
    case FlightPhase::Landed: o.status = vcl::ansi(u8"posé: la dernière position est celle du posé"); return o;
    default: break;
  }
  if (winds_.samples() < kMinWindSamples) {
    o.status = vcl::ansi(u8"pas assez de vents mesurés");
    return o;
  }
  const std::optional<double> set_ground = ground_altitude();
  // An unknown ground is computed as 0 m; set_ground is kept so that the limits can say so.
  const double ground = set_ground.value_or(0.0);
  if (phase == FlightPhase::Descent) {
    const DescentLawEstimate law = descent_law(ground);
    // Tested on the law after the fit, and as a negation so that a NaN stops here too.
    if (!(law.law.v0_m_s > 0)) {
      o.status = vcl::ansi(u8"vitesse de descente configurée nulle ou négative: pas de prévision");
      return o;
    }
    LandingPrediction p = descend_from(PredictionKind::Descent, at, law, ground);
    add_limits(p, at.altitude, set_ground.has_value());
    o.descent = std::move(p);
    return o;
  }
  // Ascent or float: what if it burst now, and at the set altitude.
  const double v0 = settings_.descent_rate_m_s;
  // In ascent only the set rate can be used, so it is checked before any law is made from it.
  if (!(v0 > 0)) {
    o.status = vcl::ansi(u8"vitesse de descente configurée nulle ou négative: pas de prévision");
    return o;
  }
  const DescentLawEstimate law = set_law(ground);
  LandingPrediction now = descend_from(PredictionKind::BurstNow, at, law, ground);
  add_limits(now, at.altitude, set_ground.has_value());
  o.burst_now = std::move(now);

  const double top = settings_.burst_altitude_m;
  const std::optional<double> rate = ascent_rate();
  // The burst must still lie above the payload, and the climb must be real. From 10000 m to 30000
  // m takes 4000 s at 5 m/s but 200000 s at 0.1 m/s, so a floating balloon gets only the "burst
  // now" prediction.
  if (top > at.altitude && rate && *rate > 0.1) {
    LandingPrediction p;
    p.kind = PredictionKind::BurstAt;
    p.from_utc = at.utc;
    p.v0_m_s = v0;
    p.descent_exponent = law.law.exponent;
    p.rate_relative_sd = law.relative_sd;
    p.descent_text = descent_law_text(law);
    p.winds_text = vcl::ansi(u8"vents: montée");
    p.highest_wind_m = winds_.highest_measured().value_or(0.0);
    const auto wind = [this](double h) { return winds_.at(h); };
    PathState s{at.latitude, at.longitude, at.altitude, 0.0};
    p.path.push_back({s.latitude, s.longitude, s.altitude, 0.0});
    // The state at the top goes on into descend(), so the path and the time to landing cover both
    // the climb and the fall.
    s = integrate_ascent_with(s, top, *rate, wind, {}, &p.path);
    descend(s, law.law, ground, wind, p);
    // Measured from the last fix, not from the burst altitude: the radius is for the height at
    // which the prediction is made. It needs the p.ground_m that descend() has just set.
    p.uncertainty_m = landing_uncertainty_m(PredictionKind::BurstAt, at.altitude - p.ground_m);
    p.limits.push_back(vcl::ansi(u8"montée supposée à ") + number_text(*rate, 1) + vcl::ansi(u8" m/s jusqu'à ") +
                       number_text(top, 0) + " m");
    // v0_measured was left false, so the limits also say that the descent rate is the configured
    // one.
    add_limits(p, top, set_ground.has_value());
    o.burst_at = std::move(p);
  }
  return o;
}

}  // namespace vorn::station
