#pragma once
// What the page "Vol" shows, as plain values: the trackers' snapshots are
// copied into it, and PageVol::afficher writes the controls from it. The
// fields follow what each tracker tells (data age per source, flight phase and
// summary, range and bearing, alarms on values), so the copy is one field for
// one field. No Qt here.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "station/flight_events.h"
#include "station/flight_phase.h"

namespace vorn {

// The state of a source's data. Waiting: nothing accepted yet since the
// connection or the replay began (no age to show).
enum class DataState { Waiting, Ok, Stale, Lost };

// One source (telemetry frames, GGA fixes, APRS reports, or the link as a whole).
struct VueSource {
  DataState state = DataState::Waiting;
  std::optional<double> age_s;          // since the last accepted frame (monotonic or journal time)
  double expected_interval_s = 0;       // median of the last gaps (the default until measured)
  int accepted_last_minute = 0;
  long missed = 0;
  long rejected = 0;
};

// The sources in the order the page shows them.
enum class SourceVol { Telemetry, Gga, Aprs, Link };
inline constexpr std::size_t kSourcesVol = 4;

// The flight summary; what did not happen (yet) is empty.
struct VueResume {
  std::optional<double> max_altitude_m;
  std::optional<double> max_altitude_utc;   // seconds of the UTC day
  std::optional<double> launch_utc;
  std::optional<double> burst_utc;
  std::optional<double> burst_altitude_m;
  std::optional<double> landing_utc;
  std::optional<double> landing_latitude;
  std::optional<double> landing_longitude;
  std::optional<double> duration_s;
  std::optional<double> ascent_rate_m_s;           // mean, launch to burst
  std::optional<double> descent_rate_m_s;          // near the ground
  std::optional<double> max_horizontal_speed_m_s;
  std::optional<double> ground_distance_m;         // launch to landing
  long fixes_accepted = 0;
  long fixes_rejected = 0;
};

// The station's own position against the last accepted fix. Each value is
// empty when one of the positions is missing; `missing` says which, for the
// operator ("pas de position station (gpsd absent)").
struct VuePosition {
  std::optional<double> range_m;        // on the ground
  std::optional<double> bearing_deg;    // true north, 0..360
  std::string compass_point;            // "NNE"
  std::optional<double> elevation_deg;
  std::optional<double> slant_range_m;
  std::optional<double> station_age_s;  // age of the station's own position
  std::optional<double> balloon_age_s;  // age of the last accepted fix
  std::string missing;
};

// One alarm source (measure1..measure8, altitude_m, vertical_speed_m_s).
struct VueAlarme {
  std::string source;
  bool active = false;
  std::optional<double> value;
  std::optional<double> min;
  std::optional<double> max;
};

// One station of a receiving network, as the merger counts it.
struct VueStation {
  std::string name;
  bool own = false;             // this station
  std::optional<double> age_s;  // since its last line arrived here; none before the first
  long frames = 0;              // frames of the merged stream it heard
  long only_it = 0;             // of them, frames no other station heard
};

// Another APRS transmitter heard (not the payload): where it was last heard.
struct VueAutre {
  std::string callsign;
  std::optional<double> age_s;  // since its last report, on the journal's clock
  double latitude = 0, longitude = 0, altitude_m = 0;
  std::optional<double> distance_m, bearing_deg;  // from the station's own position, when known
};

// Another station of the network where it last told it stood (a chase car,
// or a fixed station).
struct VueVoiture {
  std::string station;
  double latitude = 0, longitude = 0;
  std::optional<double> altitude_m;
  double age_s = 0;    // since the position was taken, on this station's clock
  std::string source;  // "fixe" or "gpsd"
  std::optional<double> distance_m, bearing_deg;  // from this station's own position, when known
};

struct VueVol {
  std::array<VueSource, kSourcesVol> sources{};  // by SourceVol
  bool silence = false;  // no byte at all on the open port for 30 s (told apart from noise)
  station::FlightPhase phase = station::FlightPhase::Unknown;  // the phase tracker's
  // The last accepted fix (shown greyed with its age when the GPS is not OK).
  std::optional<double> altitude_m;
  std::optional<double> vertical_speed_m_s;
  std::optional<double> fix_utc;  // seconds of the UTC day
  std::vector<station::FlightEvent> events;  // oldest first
  // UTC minus the journal's clock, in whole seconds, from a GPS fix and the
  // line that brought it: the events stamped by the journal's clock (a loss,
  // an alarm) are shown on the fixes' UTC with it.
  std::optional<int> decalage_utc_s;
  VueResume summary;
  VuePosition position;
  std::vector<VueAlarme> alarms;
  bool needs_acknowledge = false;  // an alarm or a loss sounds until it is acknowledged
  // The stations of the receiving network, this one first (empty without a network).
  std::vector<VueStation> stations;
  long frames_total = 0;  // frames of the merged stream
  std::string reseau_alerte;  // what the network's link tells now (a name in use, ...), UTF-8; empty when all is well
  // The other transmitters, the most recently heard first.
  std::vector<VueAutre> autres;
  // The other stations' own positions, by name (empty without a network).
  std::vector<VueVoiture> voitures;
};

const VueSource& source_of(const VueVol& v, SourceVol s);
VueSource& source_of(VueVol& v, SourceVol s);

}  // namespace vorn
