#include "decoders/aprs.h"

#include <cstddef>

#include "platform/vcl/text/ansi_string.h"
#include "platform/vcl/text/number_text.h"

namespace vorn {
namespace {

// What each offset from 1 to 35 must hold: 'd' a digit, '*' anything, any
// other character itself.
constexpr std::string_view kLayout = "dddd.dd*/ddddd.dd*Oddd/ddd/A=dddddd";
static_assert(kLayout.size() == 35);

constexpr std::string_view kNoFixLatitude = "0000.000";

// The characters at `offsets` from `start`, all known to lie within the line.
template <std::size_t N>
void pick(std::string_view trame, std::ptrdiff_t start, const int (&offsets)[N], std::array<char, N>& out) {
  for (std::size_t k = 0; k < N; ++k) out[k] = static_cast<char>(vcl::char_at(trame, start + offsets[k]));
}

template <std::size_t N>
int value_of(const std::array<char, N>& digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

constexpr int kLatitudeOrder[] = {1, 2, 8, 3, 4, 5, 6, 7};
constexpr int kLongitudeOrder[] = {10, 11, 12, 18, 13, 14, 15, 16, 17};
constexpr int kCourseOffsets[] = {20, 21, 22};
constexpr int kSpeedOffsets[] = {24, 25, 26};
constexpr int kAltitudeOffsets[] = {30, 31, 32, 33, 34, 35};

std::string with(std::string_view label, std::string_view value) {
  std::string s;
  s.reserve(label.size() + value.size());
  s.append(label);
  s.append(value);
  return s;
}

}  // namespace

AprsReport decode_aprs(std::string_view trame, int debut_APRS) noexcept {
  AprsReport r;
  if (debut_APRS < 1) return r;
  const std::ptrdiff_t start = debut_APRS;  // 1-based position of offset 0
  for (std::size_t k = 0; k < kLayout.size(); ++k) {
    int c = vcl::char_at(trame, start + 1 + static_cast<std::ptrdiff_t>(k));
    char want = kLayout[k];
    bool ok = want == 'd' ? vcl::is_digit(c) : want == '*' ? c != vcl::kNoChar : c == want;
    if (!ok) return r;
  }
  pick(trame, start, kLatitudeOrder, r.latitude_chars);
  if (trame.substr(static_cast<std::size_t>(start), kNoFixLatitude.size()) == kNoFixLatitude) {
    r.outcome = AprsOutcome::NoFix;
    return r;
  }
  r.outcome = AprsOutcome::Position;
  pick(trame, start, kLongitudeOrder, r.longitude_chars);
  pick(trame, start, kCourseOffsets, r.course_chars);
  pick(trame, start, kSpeedOffsets, r.speed_chars);
  pick(trame, start, kAltitudeOffsets, r.altitude_chars);
  r.course = value_of(r.course_chars);
  r.speed = value_of(r.speed_chars);
  r.altitude_ft = value_of(r.altitude_chars);
  r.altitude_m = r.altitude_ft * kMetresPerFoot;
  return r;
}

std::string aprs_latitude_text(const AprsReport& r) { return with("Latitude APRS: ", r.latitude()); }

std::string aprs_validity_text(const AprsReport& r) {
  return r.outcome == AprsOutcome::NoFix ? std::string("pas de trame valide") : std::string();
}

std::string aprs_longitude_text(const AprsReport& r) { return with("Longitude APRS: ", r.longitude()); }
std::string aprs_course_text(const AprsReport& r) { return with("Cap APRS: ", r.course_digits()); }
std::string aprs_route_text(const AprsReport& r) { return with("Route: ", r.course_digits()); }
std::string aprs_speed_text(const AprsReport& r) { return with("Vitesse APRS (Noeuds): ", r.speed_digits()); }
std::string aprs_altitude_ft_text(const AprsReport& r) { return with("Altitude APRS (pieds): ", r.altitude_digits()); }

std::string aprs_altitude_m_text(const AprsReport& r) {
  // Whole metres, half away from zero. For every altitude of 0 to 999999 ft
  // the rounded double product equals the rounded exact product (the exact
  // halves, 625 ft = 190.5 m and so on, are doubles themselves).
  return with("Altitude APRS (m): ", vcl::fixed_text(r.altitude_m, 0, 5));
}

std::string aprs_count_text(int nb_trames_APRS) { return with("Nb trames APRS : ", vcl::int_text(nb_trames_APRS)); }

std::string aprs_horizontal_speed_text(const AprsReport& r) {
  return with("V Horizontale:", vcl::int_text(r.speed)) + "N";
}

}  // namespace vorn
