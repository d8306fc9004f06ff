#pragma once
// The [sondehub] group of the settings file: whether this station shares the
// payload's accepted positions on the amateur tracking network, under which
// callsigns, where, and which measures are the temperature and the battery.
// Plain C++, no Qt.
//
//   [sondehub]
//   upload=on                    off by default
//   uploader_callsign=F4XYZ      this station's callsign (required to upload)
//   payload_callsign=F4ABC-11    default: the first of [payload] callsign
//   url=https://api.v2.sondehub.org    the network's API base (HTTPS; plain
//                                HTTP only for a server on the loopback)
//   dev=on                       the network takes the data for a test and discards it
//   position=off|fixed|mobile    the station uploaded as a listener, fixed or moving (a chase car)
//   temp=measure3                the measure sent as the temperature (°C)
//   batt=measure7                the measure sent as the battery (V)
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::network {

inline constexpr std::string_view kSondehubDefaultUrl = "https://api.v2.sondehub.org";

enum class ListenerPosition { Off, Fixed, Mobile };

struct SondehubSettings {
  bool upload = false;
  std::string uploader_callsign;
  std::string payload_callsign;
  std::string url{kSondehubDefaultUrl};  // without a trailing '/'
  bool dev = false;
  ListenerPosition position = ListenerPosition::Off;
  int temp_measure = 0;  // 1..8; 0: no temperature sent
  int batt_measure = 0;  // 1..8; 0: no battery sent
  // One French text per bad value, naming its key; with any of them nothing is uploaded.
  std::vector<std::string> errors;

  bool usable() const { return upload && errors.empty(); }
};

using SondehubLookup = std::function<std::optional<std::string>(std::string_view key)>;
// `setting` reads [sondehub]; `payload_callsigns` are those of [payload] callsign.
SondehubSettings sondehub_settings(const SondehubLookup& setting, const std::vector<std::string>& payload_callsigns);

// Whether `url` may be used: https://, or http:// to 127.0.0.0/8, localhost or [::1].
bool sondehub_url_allowed(std::string_view url);

}  // namespace vorn::network
