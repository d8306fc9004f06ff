#pragma once
// What the landing predictor tells: where the payload comes down, when, and
// the limits of what it knows. The map, the exports, the page "Vol" and
// vorn-decode read these; the predictor (landing_predictor.h) makes them.
// Plain C++, no Qt.
#include <optional>
#include <string>
#include <vector>

namespace vorn::station {

enum class PredictionKind {
  Descent,   // in descent: from the last fix down to the ground
  BurstNow,  // in ascent: if the balloon burst at the last fix
  BurstAt,   // in ascent: rising to the set burst altitude, then down
};

// "descent", "burst_now", "burst_at": the names vorn-decode --predict, the
// dump and the live view write.
inline const char* prediction_kind_name(PredictionKind k) {
  switch (k) {
    case PredictionKind::Descent: return "descent";
    case PredictionKind::BurstNow: return "burst_now";
    case PredictionKind::BurstAt: return "burst_at";
  }
  return "";
}

// A point of a predicted path, from the fix it starts at to the landing.
struct PredictedPoint {
  double latitude = 0;   // decimal degrees, north positive
  double longitude = 0;  // decimal degrees, east positive, in [-180, 180)
  double altitude = 0;   // metres
  double seconds = 0;    // from the fix the prediction starts at
};

struct LandingPrediction {
  PredictionKind kind = PredictionKind::Descent;
  double from_utc = 0;            // UTC seconds of the day of the fix it starts from
  double landing_latitude = 0;    // decimal degrees, north positive
  double landing_longitude = 0;   // decimal degrees, east positive, in [-180, 180)
  double time_to_landing_s = 0;   // from the fix it starts from
  // The radius (m) around the landing that the payload came down inside at
  // three checkpoints in four on real flights, at the height above the
  // ground the prediction starts from and for its kind (landing_uncertainty.h).
  double uncertainty_m = 0;
  double ground_m = 0;              // the ground's height at the landing, m above sea level
  bool ground_from_terrain = false;  // the elevation tiles gave it (else the flat ground)
  double v0_m_s = 0;              // the sea-level descent rate used
  bool v0_measured = false;       // measured in descent (else the setting)
  double descent_exponent = 0.5;  // k of the law v0 * (rho0 / rho)^k used
  double rate_relative_sd = 0;    // how sure of the rate near the ground (0.05: to 5 %)
  // Which law and rate, and how sure, in words for the page (French, Latin-1):
  // "descente v0 4.3 m/s x (rho0/rho)^0.58, mesurée sur 1450 s (+-4 % au sol)".
  std::string descent_text;
  // Which winds, in words for the page (French, Latin-1): "vents: montée"
  // or "vents: montée corrigés par la descente (+1.2 m/s E, -0.4 m/s N)".
  std::string winds_text;
  bool winds_corrected = false;   // the ascent's winds corrected by the descent's
  double highest_wind_m = 0;      // top of the highest band whose wind was measured
  std::vector<PredictedPoint> path;  // from the start fix to the landing, every few hundred metres of altitude
  // The limits of this prediction, in words for the operator (French, as the
  // station's other texts): descent rate configured before burst, winds
  // above the highest measured band, winds that change with time.
  std::vector<std::string> limits;
};

// Everything the predictor can say after a fix.
struct LandingOutlook {
  std::optional<LandingPrediction> descent;
  std::optional<LandingPrediction> burst_now;
  std::optional<LandingPrediction> burst_at;
  // Why there is none, when there is none ("pas assez de vents mesurés").
  std::string status;
  bool any() const { return descent || burst_now || burst_at; }
};

}  // namespace vorn::station
