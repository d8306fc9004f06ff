/*
 * Keeps the latest position of each station in a vector sorted by name: take() finds or makes its
 * place by binary search, find() goes through the list, and age_s() gives a position's age.
 */
#include "network/chase_cars.h"

#include <algorithm>

namespace vorn::network {

double ChaseCar::age_s(std::int64_t now_ms) const {
  return std::max<std::int64_t>(0, now_ms - position.utc_ms) / 1000.0;
}

bool ChaseCars::take(const StationPosition& p, std::int64_t heard_ms) {
  auto at = std::lower_bound(cars_.begin(), cars_.end(), p.station,
                             [](const ChaseCar& c, const std::string& name) { return c.position.station < name; });
  if (at != cars_.end() && at->position.station == p.station) {
    // A message sent again, or one overtaken by a later position, is older.
    if (p.utc_ms < at->position.utc_ms) return false;
    at->position = p;
    at->heard_ms = heard_ms;
    return true;
  }
  // A full list refuses new names only; a known station was updated above.
  if (cars_.size() >= kMostStations) return false;
  cars_.insert(at, ChaseCar{p, heard_ms});
  return true;
}

const ChaseCar* ChaseCars::find(const std::string& station) const {
  for (const ChaseCar& c : cars_)
    if (c.position.station == station) return &c;
  return nullptr;
}

}  // namespace vorn::network
