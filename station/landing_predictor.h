#pragma once
// Where the payload will come down, from nothing but the station's own data:
// the winds measured on the way up (wind_profile.h), the standard atmosphere
// (atmosphere.h) and the descent rate v0 * sqrt(rho0 / rho(h)), integrated
// down to the ground (descent_integrator.h). Plain C++, no Qt.
//
// It reads the accepted positions (accepted_positions.h: the payload's GGA
// fixes, and its APRS positions when no GGA fix came in the last 60 s of
// journal time, each believable against the track). The flight phase
// tracker fed the same positions tells ascent from descent and dates the
// launch and the burst (its coarse reading where fixes are far apart); the
// winds are measured from the launch on, never on the pad. The tracker is
// the predictor's own, or the one its owner feeds (the page "Vol"'s): one
// tracker then for the page, its events and the predictions.
//
//   ascent, float  "burst now": down from the last fix at the set descent
//                  rate; "burst at B": up to the set burst altitude at the
//                  ascent rate of the last 120 s (least squares), then down
//   descent        down from the last fix, under the law v0 * (rho0/rho)^k
//                  fitted to all the fixes from 60 s after the burst on (the
//                  fall before the parachute opens left out), the set law its
//                  prior (descent_law.h): the set law until such fixes exist;
//                  the ascent's winds below the payload corrected by the
//                  change the same fixes measured (descent_winds.h)
//
// The ground is the landing_height setting, else the elevation tiles of the
// terrain setting where they give a height (the descent ends where its path
// meets them), else the pad's altitude whenever a pad was seen, else the
// altitude the climb started from, else 0 m (said in the limits). Each
// prediction carries the radius its landing came down inside at three
// checkpoints in four on real flights (landing_uncertainty.h). Each prediction carries the limits of what it
// knows, in French: the descent rate not measured yet, winds above the
// highest measured band, winds that may have changed since they were measured.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "station/consumer.h"
#include "station/descent_integrator.h"
#include "station/descent_law.h"
#include "station/descent_winds.h"
#include "station/flight_phase.h"
#include "station/landing_prediction.h"
#include "station/prediction_settings.h"
#include "station/wind_profile.h"

namespace terrain {
class TerrainTiles;
}

namespace vorn::station {

// The fix a prediction was made at.
struct PredictorFix {
  double utc = 0;       // seconds of the UTC day
  double t = 0;         // the same carried on past midnight
  double latitude = 0, longitude = 0, altitude = 0;
  std::string journal_time;  // of its line ("hh:mm:ss"; empty when it had none)
  bool from_aprs = false;
};

class LandingPredictor : public Consumer, private PositionListener {
 public:
  // Reads the stream itself, with accepted positions and a tracker of its own.
  explicit LandingPredictor(const PredictionSettings& settings = {});
  // Follows `phases`, which its owner feeds with the accepted positions,
  // handing each one on with follow() once the tracker took it (and the
  // session starts with on_session()); the predictor then reads no record.
  LandingPredictor(const PredictionSettings& settings, const FlightPhaseTracker& phases);
  LandingPredictor(const LandingPredictor&) = delete;
  LandingPredictor& operator=(const LandingPredictor&) = delete;
  // The payload's APRS sources ([payload] callsign; without them it is recognised).
  void set_payload(const PayloadSettings& payload) { accepted_.set_payload(payload); }
  // An accepted position, after the tracker it follows took it.
  void follow(const AcceptedPosition& a) { take(a); }

  void set_settings(const PredictionSettings& settings);
  const PredictionSettings& settings() const { return settings_; }
  // Whether a new connection or replay starts afresh (the default);
  // vorn-decode reads the journals it is given as one flight.
  void set_restart_at_session(bool restart);
  // Whether each accepted fix is predicted at once (the default), or only
  // marked pending for predict() (the window predicts at most ten times a second).
  void set_predict_each_fix(bool each) { predict_each_fix_ = each; }
  // Called after each accepted fix, with the outlook when it was predicted at
  // that fix (vorn-decode writes one row per fix and prediction).
  using FixListener = std::function<void(const PredictorFix&, FlightPhase, const LandingOutlook*)>;
  void set_listener(FixListener listener) { listener_ = std::move(listener); }

  void on_session(SessionStart) override;
  void on_gga(const GgaRecord& r) override;
  void on_aprs(const AprsRecord& r) override;

  // A position whose checksum was checked (GGA) or an APRS position; the
  // time is UTC seconds of the day. Returns whether it was accepted.
  struct Fix {
    double utc = 0;
    double latitude = 0, longitude = 0, altitude = 0;
    std::string_view journal_time;
  };
  bool fix(const Fix& f, bool from_aprs = false);

  // Back to the start: no fix, no wind, no outlook.
  void restart();

  // The outlook for the last accepted fix, made now (nothing is done when no
  // fix came since the last one).
  const LandingOutlook& predict();
  bool pending() const { return pending_; }
  // The last outlook made.
  const LandingOutlook& outlook() const { return outlook_; }

  const WindProfile& winds() const { return winds_; }
  // The time of the burst, carried on past midnight, once dated.
  std::optional<double> burst_time() const { return burst_t_ ? burst_t_ : descent_seen_t_; }
  // The phase tracker it reads (the events: launch, burst, landing).
  const FlightPhaseTracker& phase_tracker() const { return *phase_; }
  // The positions it reads.
  const AcceptedPositions& accepted() const { return phase_->accepted(); }
  // The phase the predictions follow: the tracker's coarse reading (coarse_phase.h).
  FlightPhase phase() const { return phase_->coarse().phase(); }
  const std::optional<PredictorFix>& last_fix() const { return last_; }
  // The flat ground the predictions go down to where no tile gives one, when
  // known, and where the last prediction's ground came from.
  std::optional<double> ground_altitude() const;
  enum class Ground { Setting, Terrain, Pad, ClimbStart, Unknown };
  Ground ground_source() const;
  // What the page says of it, in French (Latin-1): "sol: altitude du pad
  // (1596 m)", "sol: tuiles d'altitude (1523 m au posé prévu)".
  std::string ground_text() const;
  // The elevation tiles of the terrain setting (nothing without it).
  const terrain::TerrainTiles* terrain() const { return terrain_.get(); }

 private:
  // Two consecutive fixes: a wind sample.
  struct Pair {
    double t0;
    double lat0, lon0, alt0, lat1, lon1, alt1;
    double dt;
  };
  void position(const AcceptedPosition& a) override;
  void take(const AcceptedPosition& a);
  void add_pair(const Pair& w);
  void read_events();
  LandingOutlook make_outlook() const;
  LandingPrediction descend_from(PredictionKind kind, const PredictorFix& from, const DescentLawEstimate& law,
                                 double ground) const;
  // Down from `s` under `law` to the ground: the tiles' where they give one
  // (when in use), else the flat `ground`; fills p's landing, time and ground.
  template <class Wind>
  void descend(PathState s, const DescentLaw& law, double ground, const Wind& wind, LandingPrediction& p) const;
  bool terrain_in_use() const;
  void open_terrain();
  DescentLawEstimate set_law(double ground) const;
  std::optional<double> ascent_rate() const;
  // The descent law fitted to the fixes under the parachute, the set law its prior.
  DescentLawEstimate descent_law(double ground) const;
  void add_limits(LandingPrediction& p, double top, bool ground_known) const;

  PredictionSettings settings_;
  // The tiles of settings_.terrain_folder; their cache changes as
  // predictions read them (one thread).
  std::shared_ptr<terrain::TerrainTiles> terrain_;
  AcceptedPositions accepted_{this};
  std::unique_ptr<FlightPhaseTracker> own_phase_;  // when it reads the stream itself
  const FlightPhaseTracker* phase_ = nullptr;      // its own, or the one it follows
  bool restart_at_session_ = true;
  bool predict_each_fix_ = true;
  FixListener listener_;

  WindProfile winds_;
  DescentLawFit descent_fit_;  // the fixes from 60 s after the burst on
  DescentWindCorrection wind_change_;  // the same fixes' drift against the ascent's winds
  std::optional<PredictorFix> last_;
  std::deque<std::pair<double, double>> recent_;  // time and altitude of the fixes of the last 120 s
  std::deque<Pair> waiting_pairs_;  // on the pad or before the phase is known: the last 120 s of pairs
  std::size_t events_read_ = 0;
  std::optional<double> launch_t_, launch_altitude_;
  std::optional<double> burst_t_;          // carried on past midnight
  std::optional<double> descent_seen_t_;   // the first fix seen in descent
  bool pending_ = false;
  LandingOutlook outlook_;
};

}  // namespace vorn::station
