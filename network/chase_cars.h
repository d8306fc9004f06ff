#pragma once
// The other stations' positions as this station heard them (the chase cars,
// and the fixed stations of the network): the latest of each by its time,
// with its age on this station's clock. Plain C++, no Qt.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "network/station_position.h"

namespace vorn::network {

struct ChaseCar {
  StationPosition position;
  std::int64_t heard_ms = 0;  // when this station received it (its own UTC clock)
  // Seconds since the position was taken, on this station's clock (never
  // below 0: a peer's clock ahead of this one shows as 0).
  double age_s(std::int64_t now_ms) const;
};

class ChaseCars {
 public:
  // More stations than this are not kept (the first heard stay).
  static constexpr std::size_t kMostStations = 64;

  // Keeps `p` when it is the first of its station or newer than the one kept;
  // false when it was left (older, or past the bound).
  bool take(const StationPosition& p, std::int64_t heard_ms);
  // By name.
  const std::vector<ChaseCar>& list() const { return cars_; }
  const ChaseCar* find(const std::string& station) const;
  void clear() { cars_.clear(); }

 private:
  std::vector<ChaseCar> cars_;
};

}  // namespace vorn::network
