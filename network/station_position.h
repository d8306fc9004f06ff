#pragma once
// A station's own position as the stations of a flight tell it to each other
// (the chase cars on the map): one flat JSON object on
// vorn/<flight>/<station>/position,
//   {"station":"voiture1","latitude":45.123456,"longitude":4.876543,
//    "altitude_m":212.0,"utc":"2027-01-04T09:30:12Z","source":"gpsd"}
// altitude_m is null when the station does not know its altitude; source is
// "fixe" (the settings' coordinates) or "gpsd". Plain C++, no Qt.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::network {

struct StationPosition {
  std::string station;
  double latitude_deg = 0;            // decimal degrees, north positive
  double longitude_deg = 0;           // decimal degrees, east positive
  std::optional<double> altitude_m;   // metres above mean sea level
  std::int64_t utc_ms = 0;            // when the position was taken (sent in whole seconds)
  std::string source;                 // "fixe" or "gpsd"
};

std::string encode_station_position(const StationPosition& p);
// Nothing, with `why` (French), for a payload that is not such an object:
// a field missing or of the wrong kind, a coordinate out of range, a time
// that is not "YYYY-MM-DDThh:mm:ss[.fff]Z", an unknown source, a bad name.
std::optional<StationPosition> decode_station_position(std::string_view payload, std::string& why);

// "2027-01-04T09:30:12Z" for a time in milliseconds since 1970 (UTC), and back.
std::string iso8601_utc(std::int64_t utc_ms);
std::optional<std::int64_t> parse_iso8601_utc(std::string_view text);

}  // namespace vorn::network
