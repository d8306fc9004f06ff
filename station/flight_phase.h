#pragma once
// The phase of the flight, told from the accepted positions
// (accepted_positions.h): PAD -> ASCENT -> (FLOAT) -> DESCENT -> LANDED, from
// the least-squares vertical speed over the last 30 s of positions and the
// hold times below, with the events launch, float, burst and landing and the
// summary of the flight. Plain C++, no Qt: the window and vorn-decode read
// the same tracker.
//
//   start -> PAD       vertical speed under 0.5 m/s and the position still
//                      (under 1.5 m/s across) held 20 s: the pad is told by
//                      its stillness, whatever its altitude
//   start -> in flight a consistent climb or fall faster than 1.5 m/s (the
//                      fit within 20 m of every position, as a receiver's
//                      cold start never is), or the horizontal speed of a
//                      flight (5 m/s), held 60 s: ASCENT, DESCENT or FLOAT
//                      without a launch event
//   PAD -> ASCENT      speed > 1.5 m/s held 20 s, and 50 m above the pad
//                      altitude (the median of the last still 30 s); the
//                      launch is dated back to the last fix within 10 m of it
//   ASCENT -> DESCENT  speed < -3 m/s held 10 s, or 150 m below the highest
//                      fix: a burst, dated and placed at the highest fix
//   ASCENT -> FLOAT    |speed| < 0.5 m/s held 300 s above 5,000 m
//   FLOAT -> DESCENT   as ASCENT -> DESCENT, with its burst
//   DESCENT -> LANDED  |speed| < 0.5 m/s held 60 s; the landing is dated
//                      back to the first of the fixes since within 10 m
//                      of the ground (the median of the last 30 s)
//   LANDED -> ASCENT   as PAD -> ASCENT from the landing altitude: a false
//                      landing, or a new flight; the summary then tells the
//                      flight that followed
//
// Before its first vertical speed (at least 5 fixes over 10 s), and until
// one of the start rules holds, the phase is not known. A fix that stands
// above both its neighbours by more than 20 m plus 10 m/s never counts as
// the highest: a single damaged fix is not the top of the flight.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/accepted_positions.h"
#include "station/coarse_phase.h"
#include "station/consumer.h"
#include "station/flight_events.h"
#include "station/flight_summary.h"

namespace vorn::station {

enum class FlightPhase { Unknown, Pad, Ascent, Float, Descent, Landed };

// "unknown", "pad", "ascent", "float", "descent", "landed": the names scripts read.
std::string_view phase_name(FlightPhase p);
// The operator's text, in Latin-1 as every text of the station: "inconnue",
// "au sol", "montée", "plafond", "descente", "posé".
std::string_view phase_text(FlightPhase p);

// What a page shows of the tracker at one moment.
struct FlightSnapshot {
  FlightPhase phase = FlightPhase::Unknown;
  std::optional<double> vertical_speed_m_s;  // the least-squares speed over the last 30 s
  std::optional<double> altitude_m;          // of the last accepted fix
  std::optional<double> utc;                 // of the last accepted fix, seconds of the day
  std::string missing;  // what the tracker lacks, in French (Latin-1) ("pas de position valide"); empty when nothing
  std::vector<FlightEvent> events;  // the events so far, in order
  FlightSummary summary;
};

class FlightPhaseTracker : public Consumer, public PositionListener {
 public:
  // Events go to `sink` (if any) as they are decided, and are kept for the
  // snapshot. The tracker reads the stream through its own accepted
  // positions (set_payload names the payload's APRS sources), or is handed
  // positions already accepted (position()).
  explicit FlightPhaseTracker(EventSink* sink = nullptr) : sink_(sink) {}
  FlightPhaseTracker(const FlightPhaseTracker&) = delete;
  FlightPhaseTracker& operator=(const FlightPhaseTracker&) = delete;
  void set_payload(const PayloadSettings& payload) { accepted_.set_payload(payload); }
  void set_sink(EventSink* sink) { sink_ = sink; }
  // Whether a new connection or replay starts the tracker afresh (the
  // default); vorn-decode reads the journals it is given as one flight.
  void set_restart_at_session(bool restart) { restart_at_session_ = restart; }

  void on_session(SessionStart) override;
  void on_gga(const GgaRecord& r) override { accepted_.on_gga(r); }
  void on_aprs(const AprsRecord& r) override { accepted_.on_aprs(r); }
  // A position of the accepted stream.
  void position(const AcceptedPosition& p) override;

  // A fix whose checksum was checked, through the tracker's accepted positions.
  struct Fix {
    double utc = 0;  // seconds of the UTC day
    double latitude = 0, longitude = 0;  // north and east positive
    double altitude = 0;                 // metres
    std::string_view journal_time;       // of its line: the time of any event it decides
  };
  void fix(const Fix& f);

  // Back to the start: no fix, no event, phase unknown.
  void restart();

  FlightPhase phase() const { return phase_; }
  // Fixes accepted since the last restart (a reader of the same fixes tells with it whether the last one was taken).
  long accepted_fixes() const { return summary_.fixes_accepted; }
  std::optional<double> vertical_speed() const { return slope_; }
  const std::vector<FlightEvent>& events() const { return events_; }
  FlightSummary summary() const;
  FlightSnapshot snapshot() const;
  std::string missing() const;
  // The accepted positions the tracker reads (its refusals, the payload, the
  // other sources): its own, or those that hand it their positions.
  const AcceptedPositions& accepted() const { return source_ ? *source_ : accepted_; }
  // A reader of the stream that hands the tracker its positions (position())
  // and tells the summary its refusals; nothing: the tracker's own.
  void set_positions(const AcceptedPositions* source) { source_ = source; }
  // The pad's altitude, when a pad was seen (metres): the median of its last still 30 s before the launch.
  std::optional<double> pad_altitude() const { return pad_altitude_; }
  // The phase the landing predictor follows: this one, and a coarser rule
  // where the speed window cannot say (coarse_phase.h).
  const CoarsePhase& coarse() const { return coarse_; }

 private:
  struct Sample {
    double t, altitude, latitude, longitude;
  };
  static constexpr std::size_t kWindow = 1024;  // fixes kept for the speed (a 30 s window of up to 34 Hz)

  void accept(const FlightPoint& p, std::string_view journal_time, bool new_track);
  void update_slope(double now);
  void step_phase(const FlightPoint& p, std::string_view journal_time);
  void decide_start(const FlightPoint& p);
  void launch(const FlightPoint& p, std::string_view journal_time);
  void emit(EventKind kind, std::string_view journal_time, const FlightPoint& at, std::string detail);
  void burst(const FlightPoint& p, std::string_view journal_time);
  double window_median();
  std::optional<FlightPoint> steady_fix() const;
  static bool held(std::optional<double>& since, bool condition, double now, double hold);

  EventSink* sink_ = nullptr;
  bool restart_at_session_ = true;
  AcceptedPositions accepted_{this};
  const AcceptedPositions* source_ = nullptr;

  FlightPhase phase_ = FlightPhase::Unknown;
  std::optional<FlightPoint> last_;   // the last accepted fix
  std::optional<FlightPoint> first_;  // the first accepted fix of the track
  // The last three accepted fixes, for the highest ones, and the one of them
  // that may count for the highest.
  std::array<FlightPoint, 3> recent_{};
  std::size_t recent_count_ = 0;
  std::optional<FlightPoint> steady_;

  std::array<Sample, kWindow> window_{};
  std::size_t head_ = 0, count_ = 0;  // the window's oldest sample and its size
  std::optional<double> slope_;
  double window_mean_ = 0;
  double window_rms_ = 0;    // m: the positions' scatter about the fitted speed
  double window_drift_ = 0;  // m/s: the horizontal speed from the window's first position to its last
  std::array<double, kWindow> scratch_{};  // for the median

  std::optional<double> climb_since_, fall_since_, calm_since_, drift_since_;
  std::optional<double> pad_altitude_;
  int below_high_ = 0;  // accepted fixes in a row 300 m or more below the highest
  double ground_altitude_ = 0;          // PAD: the launch altitude
  std::optional<FlightPoint> near_ground_;  // PAD: the last fix within 10 m of it
  std::optional<FlightPoint> ascent_start_;  // the launch, or the first fix of an ascent seen in flight
  std::optional<FlightPoint> high_;     // the highest fix of the ascent (the track's)
  std::optional<FlightPoint> highest_;  // the highest accepted fix of the flight

  HorizontalSpeed speed_;
  DescentTrace descent_;
  std::vector<FlightEvent> events_;
  FlightSummary summary_;  // counts and the events' values; the rest is filled in by summary()
  CoarsePhase coarse_;
};

}  // namespace vorn::station
