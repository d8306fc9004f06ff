/*
 * Builds a wind profile from pairs of fixes and answers for any altitude from it. Adding a pair
 * only sums displacement and time in its band and marks the derived tables stale; the next query
 * rebuilds them once, so a run of additions costs no rebuild. The flat-Earth helpers convert
 * between degrees and metres, both taking the cosine at the middle latitude.
 */
#include "station/wind_profile.h"

#include <cmath>

namespace vorn::station {
namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;

}  // namespace

// The remainder takes the short way round: from 179.9 to -179.9 the raw difference is -359.8 and
// the result 0.2 degrees.
WindVector displacement_m(double lat0, double lon0, double lat1, double lon1) {
  const double dlon = std::remainder(lon1 - lon0, 360.0);
  const double mid = 0.5 * (lat0 + lat1) * kRad;
  return {dlon * kRad * kMeanEarthRadius * std::cos(mid), (lat1 - lat0) * kRad * kMeanEarthRadius};
}

void move_position(double& lat, double& lon, double east_m, double north_m) {
  const double lat1 = lat + north_m / kMeanEarthRadius / kRad;
  const double mid = 0.5 * (lat + lat1) * kRad;
  lon += east_m / (kMeanEarthRadius * std::cos(mid)) / kRad;
  lat = lat1;
  if (lon < -180.0 || lon >= 180.0) {
    lon = std::remainder(lon, 360.0);
    // remainder can return exactly 180, which lies outside the half-open range and becomes -180.
    if (lon >= 180.0) lon -= 360.0;
  }
}

// An altitude of 250 m gives (250 + 1000) / 100, so band 12. The negated test also sends NaN to
// -1, before the cast to int.
int WindProfile::band_of(double altitude_m) {
  if (!(altitude_m >= kLowest && altitude_m < kHighest)) return -1;
  return static_cast<int>((altitude_m - kLowest) / kBand);
}

// Sums are kept, not speeds: 100 m in 10 s and 600 m in 30 s give 700 / 40 = 17.5 m/s, where
// averaging the two speeds would give 15.
void WindProfile::add(double lat0, double lon0, double alt0, double lat1, double lon1, double alt1, double dt) {
  const int k = band_of(0.5 * (alt0 + alt1));
  if (k < 0 || !(dt > 0)) return;
  const WindVector d = displacement_m(lat0, lon0, lat1, lon1);
  Band& b = bands_[static_cast<std::size_t>(k)];
  b.east += d.east;
  b.north += d.north;
  b.seconds += dt;
  ++samples_;
  if (low_ < 0 || k < low_) low_ = k;
  if (high_ < 0 || k > high_) high_ = k;
  dirty_ = true;
}

void WindProfile::clear() {
  for (Band& b : bands_) b = Band{};
  samples_ = 0;
  low_ = high_ = -1;
  dirty_ = true;
}

std::optional<double> WindProfile::highest_measured() const {
  if (high_ < 0) return std::nullopt;
  return kLowest + (high_ + 1) * kBand;
}

std::optional<double> WindProfile::lowest_measured() const {
  if (low_ < 0) return std::nullopt;
  return kLowest + low_ * kBand;
}

// One pass upwards and one downwards carry the last filled band along. With bands 12 and 15
// filled, band 13 gets 12 below and 15 above; -1 means none on that side.
void WindProfile::refresh() const {
  const int n = static_cast<int>(bands_.size());
  mean_.assign(bands_.size(), WindVector{});
  below_.assign(bands_.size(), -1);
  above_.assign(bands_.size(), -1);
  int last = -1;
  for (int k = 0; k < n; ++k) {
    const Band& b = bands_[static_cast<std::size_t>(k)];
    if (b.seconds > 0) {
      mean_[static_cast<std::size_t>(k)] = {b.east / b.seconds, b.north / b.seconds};
      last = k;
    }
    below_[static_cast<std::size_t>(k)] = last;
  }
  last = -1;
  for (int k = n - 1; k >= 0; --k) {
    if (bands_[static_cast<std::size_t>(k)].seconds > 0) last = k;
    above_[static_cast<std::size_t>(k)] = last;
  }
  dirty_ = false;
}

// A filled band answers with its own mean throughout; only gaps are interpolated. With bands 12
// and 15 filled, their centres are 250 m and 550 m, so 400 m gives f = 0.5, halfway between the
// two winds. An empty profile gives zero wind.
WindVector WindProfile::at(double altitude_m) const {
  if (high_ < 0) return {};
  if (dirty_) refresh();
  int k = band_of(altitude_m);
  if (k < 0) k = altitude_m < kLowest ? low_ : high_;
  const int lo = below_[static_cast<std::size_t>(k)], hi = above_[static_cast<std::size_t>(k)];
  if (lo == k) return mean_[static_cast<std::size_t>(k)];
  if (lo < 0) return mean_[static_cast<std::size_t>(hi)];
  if (hi < 0) return mean_[static_cast<std::size_t>(lo)];
  // Between the centres of the nearest filled bands.
  const double c_lo = kLowest + (lo + 0.5) * kBand, c_hi = kLowest + (hi + 0.5) * kBand;
  const double f = (altitude_m - c_lo) / (c_hi - c_lo);
  const WindVector& a = mean_[static_cast<std::size_t>(lo)];
  const WindVector& b = mean_[static_cast<std::size_t>(hi)];
  return {a.east + f * (b.east - a.east), a.north + f * (b.north - a.north)};
}

}  // namespace vorn::station
