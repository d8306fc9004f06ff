/*
 * Keeps the sources ordered by when they were last heard: each report takes its source out and
 * puts it back at the front, so the last element is the one to drop.
 */
#include "station/other_transmitters.h"

#include <algorithm>

namespace vorn::station {

void OtherTransmitters::heard(std::string_view callsign, std::optional<double> journal_s, double latitude,
                              double longitude, double altitude_m) {
  auto it = std::find_if(list_.begin(), list_.end(), [&](const OtherTransmitter& o) { return o.callsign == callsign; });
  OtherTransmitter t;
  if (it != list_.end()) {
    t = std::move(*it);
    list_.erase(it);
  } else {
    t.callsign = std::string(callsign);
    // Only a new callsign can overflow the list; a known one has just freed its place.
    if (list_.size() >= kMax) list_.pop_back();
  }
  t.journal_s = journal_s;
  t.latitude = latitude;
  t.longitude = longitude;
  t.altitude_m = altitude_m;
  ++t.reports;
  list_.insert(list_.begin(), std::move(t));
}

void OtherTransmitters::forget(std::string_view callsign) {
  std::erase_if(list_, [&](const OtherTransmitter& o) { return o.callsign == callsign; });
}

}  // namespace vorn::station
