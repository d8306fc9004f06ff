#pragma once
// The settings of the landing predictor, group [prediction] of the settings
// file, read as texts through a lookup (the window passes
// comport::read_station_setting("prediction", key), vorn-decode its own
// reader of the same file). Plain C++, no Qt.
//
//   descent_rate=5        m/s under the parachute at sea level, before the
//                         descent is measured (default 5)
//   descent_exponent=0.5  k of the descent law v0 * (rho0 / rho)^k (default
//                         0.5; vorn-decode --calibrate measures both)
//   burst_altitude=30000  m, where the "burst at" prediction bursts (default 30000)
//   landing_height=420    m above sea level of the landing area (default: the
//                         launch altitude); it wins over the tiles
//   descent_wind_fade=F   m: the change of wind measured on the way down is
//                         carried below the payload, faded by e^(-depth/F)
//                         (default kDefaultDescentWindFade; 0: the ascent's
//                         winds only)
//   terrain=FOLDER        offline elevation tiles (SRTM .hgt, GeoTIFF): the
//                         descent ends where its path meets the ground they
//                         give (terrain/terrain_tiles.h); where they give
//                         none, the ground above
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/own_position.h"

namespace vorn::station {

// Chosen on three real flights (bench/prediction/real_flights.py).
inline constexpr double kDefaultDescentWindFade = 0.0;

struct PredictionSettings {
  double descent_rate_m_s = 5.0;
  double descent_exponent = 0.5;
  double burst_altitude_m = 30000.0;
  std::optional<double> landing_height_m;
  double descent_wind_fade_m = kDefaultDescentWindFade;
  std::string terrain_folder;  // empty: no tiles
  // One French text (Latin-1) per setting that could not be taken, naming its
  // key; such a setting keeps its default.
  std::vector<std::string> errors;
};

PredictionSettings prediction_settings(const SettingLookup& setting);

// The same from the text of a settings file, read as every settings file is
// (settings/ini_text.h): its [prediction] group, for a program that reads
// the file itself.
PredictionSettings prediction_settings_from_ini(std::string_view text);

}  // namespace vorn::station
