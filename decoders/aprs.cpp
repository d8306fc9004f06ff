#include "decoders/aprs.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/simd.h"
#if VORN_SSE2()
#include <emmintrin.h>
#endif

#include "text/ansi_string.h"
#include "text/number_text.h"

namespace vorn {
namespace {

constexpr std::size_t kLastOffset = 35;  // last altitude digit

// Field validators, on a report known to reach kLastOffset.
bool digits(std::string_view report, std::size_t from, std::size_t count) {
  for (std::size_t k = from; k < from + count; ++k) {
    if (!vcl::is_digit(vcl::byte_at(report, static_cast<std::ptrdiff_t>(k)))) return false;
  }
  return true;
}

bool literal(std::string_view report, std::size_t at, std::string_view text) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (report[at + k] != text[k]) return false;
  }
  return true;
}

// Latitude ddmm.mm at offsets 1 to 7 (hemisphere at 8, any character).
bool latitude_ok(std::string_view report) {
  return digits(report, 1, 4) && literal(report, 5, ".") && digits(report, 6, 2);
}

// Symbol table '/' at offset 9.
bool symbol_table_ok(std::string_view report) { return literal(report, 9, "/"); }

// Longitude dddmm.mm at offsets 10 to 17 (hemisphere at 18, any character).
bool longitude_ok(std::string_view report) {
  return digits(report, 10, 5) && literal(report, 15, ".") && digits(report, 16, 2);
}

// Symbol code 'O', the balloon, at offset 19.
bool symbol_code_ok(std::string_view report) { return literal(report, 19, "O"); }

// Course and speed ddd/ddd at offsets 20 to 26.
bool course_speed_ok(std::string_view report) {
  return digits(report, 20, 3) && literal(report, 23, "/") && digits(report, 24, 3);
}

// Altitude comment /A=dddddd at offsets 27 to 35.
bool altitude_ok(std::string_view report) { return literal(report, 27, "/A=") && digits(report, 30, 6); }

// The whole layout (offsets 1 to 35), a test a field as above, or in
// blocks of sixteen bytes where the processor has them.
[[maybe_unused]] bool layout_by_fields(std::string_view report) {
  return latitude_ok(report) && symbol_table_ok(report) && longitude_ok(report) && symbol_code_ok(report) &&
         course_speed_ok(report) && altitude_ok(report);
}

#if VORN_SSE2()
// Offsets 0-15, 16-31 and 20-35 (the last overlapping the second, so as not
// to read past offset 35): in each block the digit positions must hold
// '0'-'9' (x - '0' at most 9, unsigned), the literal positions their byte.
bool layout_in_blocks(const char* report) {
  struct Block {
    std::size_t at;
    unsigned digits;    // bit k: offset at + k is a digit
    unsigned literals;  // bit k: offset at + k holds literal[k]
    char literal[16];
  };
  static constexpr Block kBlocks[3] = {
      // digits 1-4, 6-7, 10-14; '.' at 5, '/' at 9, '.' at 15
      {0, 0b0111110011011110, 0b1000001000100000, {0, 0, 0, 0, 0, '.', 0, 0, 0, '/', 0, 0, 0, 0, 0, '.'}},
      // digits 16-17, 20-22, 24-26, 30-31; 'O' at 19, '/' at 23, "/A=" at 27-29
      {16, 0b1100011101110011, 0b0011100010001000, {0, 0, 0, 'O', 0, 0, 0, '/', 0, 0, 0, '/', 'A', '=', 0, 0}},
      // digits 32-35
      {20, 0b1111000000000000, 0, {}},
  };
  bool ok = true;
#pragma GCC unroll 3
  for (const Block& b : kBlocks) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(report + b.at));
    const __m128i t = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t);
    const __m128i literal = _mm_cmpeq_epi8(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.literal)));
    const auto d = static_cast<unsigned>(_mm_movemask_epi8(digit));
    const auto l = static_cast<unsigned>(_mm_movemask_epi8(literal));
    ok &= (d & b.digits) == b.digits && (l & b.literals) == b.literals;
  }
  return ok;
}
#endif

constexpr std::string_view kNoFixLatitude = "0000.000";  // offsets 1 to 8

// Unrolled, so that each offset is a constant of the code (a byte copied by
// one load and one store).
template <std::size_t N>
[[gnu::always_inline]] inline void pick(std::string_view report, const int (&offsets)[N], std::array<char, N>& out) {
#pragma GCC unroll 16
  for (std::size_t k = 0; k < N; ++k) out[k] = report[static_cast<std::size_t>(offsets[k])];
}

template <std::size_t N>
[[gnu::always_inline]] inline int value_of(const std::array<char, N>& digits) {
  int v = 0;
#pragma GCC unroll 8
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
  // The report from its '!' (offset 0) on; it must reach kLastOffset.
  const auto start = static_cast<std::size_t>(debut_APRS - 1);
  if (trame.size() < start + kLastOffset + 1) return r;
  const std::string_view report = trame.substr(start, kLastOffset + 1);
#if VORN_SSE2()
  if (!layout_in_blocks(report.data())) return r;
#else
  if (!layout_by_fields(report)) return r;
#endif
  pick(report, kLatitudeOrder, r.latitude_chars);
  if (literal(report, 1, kNoFixLatitude)) {
    r.outcome = AprsOutcome::NoFix;
    return r;
  }
  r.outcome = AprsOutcome::Position;
  pick(report, kLongitudeOrder, r.longitude_chars);
  pick(report, kCourseOffsets, r.course_chars);
  pick(report, kSpeedOffsets, r.speed_chars);
  pick(report, kAltitudeOffsets, r.altitude_chars);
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
