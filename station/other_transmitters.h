#pragma once
// The APRS sources heard that are not the payload (another balloon, a chase
// car, a digipeater): their last position, kept apart from the payload's data.
// Plain C++, no Qt.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::station {

struct OtherTransmitter {
  std::string callsign;
  std::optional<double> journal_s;  // seconds of the day of its last report's line
  double latitude = 0;              // decimal degrees, north positive
  double longitude = 0;             // decimal degrees, east positive
  double altitude_m = 0;
  long reports = 0;
};

class OtherTransmitters {
 public:
  // At most this many sources are kept (the least recently heard goes).
  static constexpr std::size_t kMax = 64;

  void heard(std::string_view callsign, std::optional<double> journal_s, double latitude, double longitude,
             double altitude_m);
  // A source found to be the payload after it was heard leaves the list.
  void forget(std::string_view callsign);
  void clear() { list_.clear(); }
  // The most recently heard first.
  const std::vector<OtherTransmitter>& list() const { return list_; }

 private:
  std::vector<OtherTransmitter> list_;
};

}  // namespace vorn::station
