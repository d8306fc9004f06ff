#pragma once
// The wind the payload measured on its way up: each pair of consecutive fixes
// is a sample of the wind at its mean altitude. Samples go into 100 m
// altitude bands; a band's wind is the sum of the displacements over the sum
// of the times (a displacement-weighted mean: the noise of one position
// counts once per band, not once per sample). Between filled bands the wind
// is interpolated linearly; below the lowest and above the highest filled
// band the nearest one holds (the predictor says that the winds above it were
// not measured). Plain C++, no Qt.
#include <cstddef>
#include <optional>
#include <vector>

namespace vorn::station {

struct WindVector {
  double east = 0;   // m/s towards the east
  double north = 0;  // m/s towards the north
};

inline constexpr double kMeanEarthRadius = 6371008.8;  // m

// The displacement east and north, in metres on a flat Earth around the
// pair, between two positions in degrees (a longitude difference across the
// antimeridian taken the short way).
WindVector displacement_m(double lat0, double lon0, double lat1, double lon1);

// A position moved by `east` and `north` metres, the longitude brought back
// into [-180, 180).
void move_position(double& lat, double& lon, double east_m, double north_m);

class WindProfile {
 public:
  static constexpr double kBand = 100.0;        // m
  static constexpr double kLowest = -1000.0;    // m: the bottom of the first band
  static constexpr double kHighest = 60000.0;   // m: the top of the last band

  // A pair of fixes dt seconds apart; a pair outside the bands or with a
  // time that is not positive is ignored.
  void add(double lat0, double lon0, double alt0, double lat1, double lon1, double alt1, double dt);
  void clear();

  bool empty() const { return samples_ == 0; }
  std::size_t samples() const { return samples_; }
  // Top of the highest filled band, bottom of the lowest (nothing when empty).
  std::optional<double> highest_measured() const;
  std::optional<double> lowest_measured() const;

  // The wind at an altitude.
  WindVector at(double altitude_m) const;

 private:
  struct Band {
    double east = 0, north = 0, seconds = 0;
  };
  static int band_of(double altitude_m);
  void refresh() const;

  std::vector<Band> bands_ = std::vector<Band>(static_cast<std::size_t>((kHighest - kLowest) / kBand));
  std::size_t samples_ = 0;
  int low_ = -1, high_ = -1;  // the lowest and the highest filled band
  // The filled bands' means and, for each band, the nearest filled ones
  // below and above it, made again after a change.
  mutable bool dirty_ = true;
  mutable std::vector<WindVector> mean_;
  mutable std::vector<int> below_, above_;
};

}  // namespace vorn::station
