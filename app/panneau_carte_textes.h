#pragma once
// The texts of the map's panel, for a team that drives to the payload: the
// payload's last position and the predicted landing, each in decimal
// degrees and in degrees and minutes (what a car's navigator asks for), its
// range and bearing from the station (and on which side of the car, when
// the car is moving), its age; the time to landing; the geo: URIs a phone
// opens. UTF-8 texts, no Qt.
#include <optional>
#include <string>
#include <vector>

#include "station/landing_prediction.h"

namespace vorn {

struct PointPanneau {
  double latitude = 0, longitude = 0;  // decimal degrees, north and east positive
};

struct EntreePanneau {
  std::optional<PointPanneau> position;      // the payload's last position
  std::optional<double> age_position_s;      // since it was received
  const station::LandingPrediction* prevision = nullptr;  // the one the map draws
  std::string etat_prevision;                // why there is none ("pas assez de vents mesurés")
  std::optional<double> age_prevision_s;     // since the fix it starts from was received
  std::optional<PointPanneau> station;       // the station's own position
  std::optional<double> cap_deg;             // the car's heading, when it is moving
};

struct TextesPanneau {
  std::vector<std::string> position;      // the last position's lines, its title first
  std::vector<std::string> atterrissage;  // the landing's lines, its title first
  std::string geo_position;               // "geo:45.358630,5.295440"; empty without a position
  std::string geo_atterrissage;           // empty without a prediction
};

TextesPanneau textes_panneau(const EntreePanneau& e);

// "12.34 km, 45° NE": the range and bearing from A to B; with the car's
// heading, "..., 30° à droite" (or "à gauche", "devant", "derrière").
std::string texte_distance_cap(const PointPanneau& a, const PointPanneau& b, std::optional<double> cap_deg);

// What "Copier" puts on the clipboard: every line, then the two URIs.
std::string texte_a_copier(const TextesPanneau& t);

}  // namespace vorn
