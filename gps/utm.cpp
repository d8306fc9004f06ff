#include "gps/utm.h"

#include <cmath>
#include <string_view>

#include "text/number_text.h"

namespace gps {
namespace {

// The station's value of pi; every conversion of the projection uses it.
constexpr double kPi = 3.141592653589887;
// Degrees to radians for the longitude difference: kPi / 180.
constexpr double kDegToRad = 0.017453292519943816667;
// WGS 84 first eccentricity squared.
constexpr double kE2 = 0.00669437999013;
// Scale on the central meridian times the semi-major axis: 0.9996 * 6378137 m.
constexpr double kK0A = 6375585.7452;
// 1 / (1 - e2): turns e2 cos2(phi) into the second eccentricity term.
constexpr double kOneOverOneMinusE2 = 1.0067394967422649649;
constexpr double kFalseEasting = 500000;   // metres
constexpr double kFalseNorthing = 10000000;  // metres, south of the equator only

constexpr std::string_view kNorthBands = "NPQRSTUVWX";  // from the equator northward, 8 degrees each
constexpr std::string_view kSouthBands = "MLKJHGFEDC";  // from the equator southward

// Powers of e2 and the meridian arc coefficients.
constexpr double kE4 = kE2 * kE2;
constexpr double kE6 = kE4 * kE2;
constexpr double kE8 = kE6 * kE2;
constexpr double kE10 = kE8 * kE2;
constexpr double kA0 = 1 - kE2 / 4 - 12.0 / 256 * kE4 - 60.0 / 3072 * kE6 - 75.0 / 16384 * kE8 -
                       441.0 / 65536 * kE10;
constexpr double kA2 = 3 * kE2 / 8 + 24.0 / 256 * kE4 + 135.0 / 3072 * kE6 + 105.0 / 2048 * kE8 +
                       2205.0 / 65536 * kE10;
constexpr double kA4 = 15.0 / 256 * kE4 + 135.0 / 3072 * kE6 + 525.0 / 4096 * kE8 + 1575.0 / 16384 * kE10;
constexpr double kA6 = 35.0 / 3072 * kE6 + 175.0 / 2048 * kE8 + 11025.0 / 131072 * kE10;
constexpr double kA8 = 315.0 / 16384 * kE8 + 2205.0 / 65536 * kE10;
constexpr double kA10 = 693.0 / 131072 * kE10;

// The band letter of a latitude (decimal degrees): 8 degrees a letter, the
// last letter of each table kept from 80 degrees on.
char band_letter(double lat_deg) {
  double index = std::fabs(lat_deg * 0.125);
  int i = index < 9 ? static_cast<int>(index) : 9;  // a NaN also lands on 9
  return lat_deg > 0 ? kNorthBands[static_cast<std::size_t>(i)] : kSouthBands[static_cast<std::size_t>(i)];
}

}  // namespace

namespace {

// round_to_decimetre, inline for the projection's two calls. Below 2^52 the
// part after the point is exact: vcl::round_to_integer's own first case,
// without its call, and without a branch on the digits (a tie or not, up or
// down, is a coin toss from one fix to the next).
[[gnu::always_inline]] inline double decimetre(double metres) {
  const double x = metres * 10;
  if (std::fabs(x) < 4503599627370496.0) [[likely]] {
    const auto whole = static_cast<long long>(x);  // toward zero
    const double rest = std::fabs(x - static_cast<double>(whole));
    const long long away = static_cast<long long>(rest > 0.5) | (static_cast<long long>(rest == 0.5) & whole & 1);
    const long long step = x < 0 ? -away : away;
    return static_cast<double>(whole + step) / 10;
  }
  return static_cast<double>(vcl::round_to_integer(x, vcl::Rounding::HalfToEven)) / 10;
}

}  // namespace

double round_to_decimetre(double metres) { return decimetre(metres); }

UtmPoint utm_project(double lat_deg, double lon_deg) {
  // Outside the domain of a position: beyond a pole is the pole, and a
  // longitude is brought into [-180, 180).
  if (lat_deg > 90) lat_deg = 90;
  if (lat_deg < -90) lat_deg = -90;
  if (lon_deg < -180 || lon_deg >= 180) {
    // The remainder is exact for every finite longitude, however large; a
    // multiple of 360 taken from a rounded quotient is not, and for a
    // longitude of many turns it misses by more than a turn.
    lon_deg = std::fmod(lon_deg, 360);  // (-360, 360)
    if (lon_deg < -180) lon_deg += 360;
    if (lon_deg >= 180) lon_deg -= 360;
  }

  UtmPoint p;
  const double phi = lat_deg * kPi * (1.0 / 180);  // radians
  const double false_northing = phi >= 0 ? 0 : kFalseNorthing;
  p.band = band_letter(lat_deg);

  // Meridian arc from the equator, scaled by k0.
  const double M = kK0A * (kA0 * phi - kA2 * std::sin(2 * phi) + kA4 * std::sin(4 * phi) -
                           kA6 * std::sin(6 * phi) + kA8 * std::sin(8 * phi) - kA10 * std::sin(10 * phi));

  // Whole part of lon/6 + 31; the comparisons keep the conversion defined
  // (a longitude a hair below 180 may round up to 61: zone 60 holds it too).
  const double zone = lon_deg * (1.0 / 6) + 31;
  p.zone = zone >= 1 ? (zone < 61 ? static_cast<int>(zone) : 60) : 1;
  const int central_meridian = 6 * p.zone - 183;  // degrees

  const double sin_phi = std::sin(phi);
  const double cos_phi = std::cos(phi);
  const double A = cos_phi * ((lon_deg - central_meridian) * kDegToRad);
  const double A2 = A * A;
  const double nu = kK0A / std::sqrt(1 - kE2 * sin_phi * sin_phi);  // prime vertical radius times k0
  const double C = kE2 * cos_phi * cos_phi * kOneOverOneMinusE2;
  const double tan_phi = sin_phi / cos_phi;
  const double T = tan_phi * tan_phi;

  // 1 - T + C + A^2/20 (5 - 18T + T^2 + 14C - 58TC + 2T^2C)
  const double SE = (((2 * T - 58) * T + 14) * C + (T - 18) * T + 5) * (A2 * 0.05) + C - T + 1;
  const double E = ((A2 * (1.0 / 6)) * SE + 1) * nu * A + kFalseEasting;
  // 5 - T + 9C + 4C^2 + A^2/30 (61 - 58T + T^2)
  const double SN = ((T - 58) * T + 61) * (A2 * (1.0 / 30)) + (4 * C + 9) * C - T + 5;
  const double N = tan_phi * (((A2 * (1.0 / 12)) * SN + 1) * nu * (A2 * 0.5)) + M + false_northing;

  p.easting = decimetre(E);
  p.northing = decimetre(N);
  return p;
}

UtmPoint calcul_UTM_values(FixGroup& state) {
  const UtmPoint p = utm_project(state.lat_point_courant, state.long_point_courant);
  store_UTM_values(state, p);
  return p;
}

void store_UTM_values(FixGroup& state, const UtmPoint& p) {
  state.long_UTM = p.easting;
  state.lat_UTM = p.northing;
  state.lettre_UTM = p.band;
}

namespace texts {

std::string Label_Long_UTM(const UtmPoint& p) {
  std::string s = "long_UTM: ";
  s += vcl::int_text(p.zone);
  s += ' ';
  s += vcl::fixed_text(p.easting, 2, 9);
  return s;
}

std::string Label_Lat_UTM(const UtmPoint& p) {
  std::string s = "Lat_UTM:     ";
  s += p.band;
  s += ' ';
  s += vcl::fixed_text(p.northing, 2, 9);
  return s;
}

}  // namespace texts
}  // namespace gps
