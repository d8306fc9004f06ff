#pragma once
// Where the station itself stands: fixed coordinates from the settings file,
// or the chase car's GPS through gpsd. The settings are read as texts (the
// window reads the file; this library has no Qt), the gpsd client hands in
// its fixes and its state, and the range and bearing read the position with
// its age. Plain C++, no Qt.
//
// The settings, group [station] of the settings file:
//   source=fixe | gpsd           where the position comes from (default fixe)
//   latitude=43.7012             decimal degrees, north positive (fixe)
//   longitude=-0.2519            decimal degrees, east positive (fixe)
//   altitude=95                  metres above mean sea level (fixe; optional)
//   gpsd=127.0.0.1:2947          gpsd's address and port (gpsd; this default)
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/records.h"

namespace vorn::station {

enum class OwnPositionSource {
  Fixed,  // "fixe": the coordinates of the settings file
  Gpsd,   // "gpsd": the fixes of a gpsd
};

struct OwnPositionSettings {
  OwnPositionSource source = OwnPositionSource::Fixed;
  std::optional<double> latitude_deg;   // decimal degrees, north positive, [-90, 90]
  std::optional<double> longitude_deg;  // decimal degrees, east positive, [-180, 180]
  std::optional<double> altitude_m;     // metres above mean sea level
  std::string gpsd_host = "127.0.0.1";  // an IP address or "localhost"
  int gpsd_port = 2947;
  // One French text per setting that could not be taken, naming its key
  // ("[station] latitude=\"abc\": un nombre de degrés entre -90 et 90 est attendu");
  // such a setting is left as if absent.
  std::vector<std::string> errors;
};

// The settings from their texts: `setting(key)` gives the text of
// [station] key, or nothing when the file does not set it (the window
// passes comport::read_station_setting("station", key), which raises
// vcl::EInOutError for a settings file it refuses to read).
using SettingLookup = std::function<std::optional<std::string>(std::string_view key)>;
OwnPositionSettings own_position_settings(const SettingLookup& setting);

// A position of the station.
struct StationFix {
  double latitude_deg = 0;            // decimal degrees, north positive
  double longitude_deg = 0;           // decimal degrees, east positive
  std::optional<double> altitude_m;   // metres above mean sea level, when known
};

// The states of the gpsd source, as the operator reads them.
inline constexpr std::string_view kGpsdAbsent = "gpsd absent";  // no connection to gpsd
inline constexpr std::string_view kGpsdNoFix = "pas de fix";    // gpsd answers, its GPS has no fix

class OwnPosition {
 public:
  explicit OwnPosition(const OwnPositionSettings& settings = {});

  OwnPositionSource source() const { return source_; }

  // A fix from gpsd, taken at `at` (monotonic). Ignored for the fixed
  // source, and refused (counted) when it is not a believable position of a
  // station on the ground: a latitude beyond +-90, a longitude beyond +-180,
  // a value not finite, latitude and longitude both 0 (a receiver's empty
  // position), an altitude outside -500 to 9,000 m, or a jump from the last
  // fix farther than a car goes in the time between them (100 m/s plus 1 km);
  // three such fixes in a row that agree with each other become the position
  // (the station really moved while gpsd was away).
  void gpsd_fix(const StationFix& fix, Clock::time_point at);
  long gpsd_refused() const { return refused_; }
  // gpsd is unreachable (kGpsdAbsent) or has no fix (kGpsdNoFix): the last
  // position stays, with its age, and the state says why it is not current.
  void gpsd_state(std::string_view state);

  // The last position known, if any.
  const std::optional<StationFix>& position() const { return position_; }
  // When the gpsd position was taken; nothing for a fixed position (it does
  // not age) and before the first fix.
  std::optional<Clock::time_point> taken() const { return taken_; }
  // What keeps a gpsd position from being current (kGpsdAbsent until the
  // client reports, kGpsdNoFix); empty when the last fix is gpsd's latest,
  // and always for the fixed source.
  std::string_view gpsd_state() const;

 private:
  OwnPositionSource source_ = OwnPositionSource::Fixed;
  std::optional<StationFix> position_;
  std::optional<Clock::time_point> taken_;
  std::string gpsd_state_{kGpsdAbsent};
  long refused_ = 0;
  // Refused jumps that may be the new position.
  std::optional<StationFix> jumped_;
  std::optional<Clock::time_point> jumped_at_;
  int jumped_count_ = 0;
};

}  // namespace vorn::station
