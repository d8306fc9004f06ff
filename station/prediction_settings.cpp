/*
 * Turns the texts of the [prediction] settings into values, starting from the defaults of
 * PredictionSettings and replacing only what can be taken. The settings-file entry point wraps its
 * group in a lookup and calls the other, so both apply the same limits. A refused number adds one
 * entry to errors and does not stop the keys after it.
 */
#include "station/prediction_settings.h"

#include <functional>
#include <map>

#include "settings/ini_text.h"
#include "station/setting_text.h"
#include "text/ansi.h"

namespace vorn::station {

PredictionSettings prediction_settings(const SettingLookup& setting) {
  PredictionSettings s;
  // Both bounds are accepted. An absent key and a refused one both give nullopt, but only the
  // refused one adds an error.
  auto read = [&](std::string_view key, double low, double high, std::u8string_view expected) -> std::optional<double> {
    const auto v = setting(key);
    if (!v) return std::nullopt;
    const std::optional<double> n = setting_number(*v);
    if (!n || *n < low || *n > high) {
      s.errors.push_back(setting_error("prediction", key, *v, vcl::ansi(expected)));
      return std::nullopt;
    }
    return n;
  };
  // A parachute slower than 0.5 m/s or a fall faster than 100 m/s at sea
  // level is a typing error; so is a burst above 60 km.
  if (auto v = read("descent_rate", 0.5, 100.0, u8"une vitesse en m/s entre 0.5 et 100 est attendue"))
    s.descent_rate_m_s = *v;
  // Outside 0.2-1 the law is no parachute's.
  if (auto v = read("descent_exponent", 0.2, 1.0, u8"un exposant entre 0.2 et 1 est attendu"))
    s.descent_exponent = *v;
  if (auto v = read("burst_altitude", 100.0, 60000.0, u8"une altitude en mètres entre 100 et 60000 est attendue"))
    s.burst_altitude_m = *v;
  // Assigned without a test because the field is itself optional: nullopt leaves it unset.
  s.landing_height_m =
      read("landing_height", -500.0, 9000.0, u8"une altitude en mètres entre -500 et 9000 est attendue");
  if (auto v = read("descent_wind_fade", 0.0, 1000000.0, u8"une profondeur en mètres entre 0 et 1000000 est attendue"))
    s.descent_wind_fade_m = *v;
  // Kept as text: the folder is not checked here, so it adds no error.
  if (const auto v = setting("terrain")) s.terrain_folder = std::string(trimmed_setting(*v));
  return s;
}

PredictionSettings prediction_settings_from_ini(std::string_view text) {
  const std::map<std::string, std::string> group = settings::IniText(text).group("prediction");
  return prediction_settings([&](std::string_view key) -> std::optional<std::string> {
    const auto it = group.find(std::string(key));
    if (it == group.end()) return std::nullopt;
    return it->second;
  });
}

}  // namespace vorn::station
