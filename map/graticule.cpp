#include "map/graticule.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace map {
namespace {

constexpr std::array<double, 17> kSteps = {45, 30, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01,
                                           0.005, 0.002, 0.001, 0.0005, 0.0002};

int decimals_of(double step) {
  int d = 0;
  while (d < 6 && std::fabs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) > 1e-9) ++d;
  return d;
}

}  // namespace

double graticule_step(double pixels_per_degree, double min_spacing_px) {
  double chosen = kSteps.front();
  for (double s : kSteps) {
    if (s * pixels_per_degree < min_spacing_px) break;
    chosen = s;
  }
  return chosen;
}

std::vector<double> graticule_values(double from, double to, double step) {
  std::vector<double> v;
  if (!(step > 0) || !std::isfinite(from) || !std::isfinite(to) || to < from) return v;
  const long long first = (long long)std::ceil(from / step - 1e-9);
  const long long last = (long long)std::floor(to / step + 1e-9);
  if (last - first > 10000) return v;  // never a graticule of a million lines
  // A step under a degree is the inverse of a whole number (0.2 is 1/5): a
  // division by it gives the nearest double to the value (4.8, not 4.800000000000001).
  const double inverse = std::round(1 / step);
  for (long long k = first; k <= last; ++k) v.push_back(step < 1 ? double(k) / inverse : double(k) * step);
  return v;
}

std::string degree_label(double value, double step, bool latitude) {
  if (!latitude) value = std::remainder(value, 360.0);  // into [-180, 180]
  const int d = decimals_of(step);
  // Rounded to the step's decimals first, so that -0.00001 is "0°".
  const double shown = std::round(std::fabs(value) * std::pow(10.0, d)) / std::pow(10.0, d);
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", d, shown);
  std::string s = text;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  s += "\u00b0";
  if (shown == 0 || (!latitude && shown == 180)) return s;
  if (latitude) s += value > 0 ? "N" : "S";
  else s += value > 0 ? "E" : "O";
  return s;
}

}  // namespace map
