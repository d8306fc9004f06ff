#pragma once
// When a station tells its own position again: at most once every 5 s, and
// only once it moved more than 20 m from the position it last told, so that
// a parked car or a fixed station costs the network nothing. It is told again
// after a minute all the same, so that a station that joins later learns it
// and its age on the others' pages says that the station is still there.
// Plain C++, no Qt; the caller's clock (milliseconds).
#include <cstdint>
#include <optional>

namespace vorn::network {

class PositionPace {
 public:
  static constexpr std::int64_t kShortestMs = 5000;
  static constexpr double kLeastMoveM = 20.0;
  static constexpr std::int64_t kRefreshMs = 60000;

  // Whether a position taken now should be told; when it says yes, that
  // position is the one the next moves are measured from.
  bool due(double latitude_deg, double longitude_deg, std::int64_t now_ms);

 private:
  struct Told {
    double latitude_deg, longitude_deg;
    std::int64_t at_ms;
  };
  std::optional<Told> last_;
};

}  // namespace vorn::network
