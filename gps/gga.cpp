#include "gps/gga.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "text/simd.h"
#if VORN_SSE2()
#include <emmintrin.h>
#endif

#include "text/ansi.h"
#include "text/ansi_string.h"
#include "text/number_text.h"

namespace gps {
namespace {

// What one tested position may hold.
enum class Expect : std::uint8_t { Comma, Digit, NorthSouth, EastWest };

struct Position {
  std::uint8_t offset;
  Expect expect;
};

// The tested positions in the order they are tested: the commas first, then
// the rest by increasing offset.
constexpr std::array<Position, 34> kLayout{{
    {16, Expect::Comma},  {26, Expect::Comma},  {28, Expect::Comma},  {39, Expect::Comma},
    {41, Expect::Comma},  {43, Expect::Comma},  {46, Expect::Comma},
    // hhmmss, then the hundredths
    {7, Expect::Digit},   {8, Expect::Digit},   {9, Expect::Digit},   {10, Expect::Digit},
    {11, Expect::Digit},  {12, Expect::Digit},  {14, Expect::Digit},  {15, Expect::Digit},
    // latitude ddmm, mmmm, hemisphere
    {17, Expect::Digit},  {18, Expect::Digit},  {19, Expect::Digit},  {20, Expect::Digit},
    {22, Expect::Digit},  {23, Expect::Digit},  {24, Expect::Digit},  {25, Expect::Digit},
    {27, Expect::NorthSouth},
    // longitude dddmm, mmmm, hemisphere
    {29, Expect::Digit},  {30, Expect::Digit},  {31, Expect::Digit},  {32, Expect::Digit},
    {33, Expect::Digit},  {35, Expect::Digit},  {36, Expect::Digit},  {37, Expect::Digit},
    {38, Expect::Digit},  {40, Expect::EastWest},
}};

// The satellites, last of the tested positions.
constexpr std::array<std::uint8_t, 2> kSatellites{44, 45};

// What a byte may stand for, one bit for each Expect.
constexpr unsigned bit(Expect e) { return 1u << static_cast<unsigned>(e); }

constexpr std::size_t kSpan = 47;  // offsets 0 to 46, the farthest tested

constexpr bool holds(int c, Expect e) {
  switch (e) {
    case Expect::Comma: return c == ',';
    case Expect::Digit: return vcl::is_digit(c);
    case Expect::NorthSouth: return c == 'N' || c == 'S';
    case Expect::EastWest: return c == 'E' || c == 'W';
  }
  return false;
}

// kHolds[c]: the Expect bits that byte c satisfies.
constexpr std::array<unsigned, 256> kHolds = [] {
  std::array<unsigned, 256> t{};
  for (int c = 0; c < 256; ++c)
    for (Expect e : {Expect::Comma, Expect::Digit, Expect::NorthSouth, Expect::EastWest})
      if (holds(c, e)) t[static_cast<std::size_t>(c)] |= bit(e);
  return t;
}();

// kExpected[k]: the Expect bit that offset k must satisfy, 0 when it is not
// tested.
constexpr std::array<unsigned, kSpan> kExpected = [] {
  std::array<unsigned, kSpan> t{};
  for (const Position& p : kLayout) t[p.offset] = bit(p.expect);
  for (std::uint8_t offset : kSatellites) t[offset] = bit(Expect::Digit);
  return t;
}();

// Value of a text of decimal digits (already checked). The fields hold two
// to four digits: those sizes are worked out without a loop.
inline int digits_value(std::string_view digits) {
  const char* d = digits.data();
  switch (digits.size()) {
    case 2: return (d[0] - '0') * 10 + (d[1] - '0');
    case 3: return (d[0] - '0') * 100 + (d[1] - '0') * 10 + (d[2] - '0');
    case 4: return (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
    default: {
      int v = 0;
      for (char c : digits) v = v * 10 + (c - '0');
      return v;
    }
  }
}

// The layout check of the 47 bytes from the '$' (all inside the line).
#if VORN_SSE2()
// Bits of the offsets that must hold a comma, and a digit.
constexpr std::uint64_t kCommaBits = [] {
  std::uint64_t b = 0;
  for (std::size_t k = 0; k < kSpan; ++k)
    if (kExpected[k] == bit(Expect::Comma)) b |= std::uint64_t{1} << k;
  return b;
}();
constexpr std::uint64_t kDigitBits = [] {
  std::uint64_t b = 0;
  for (std::size_t k = 0; k < kSpan; ++k)
    if (kExpected[k] == bit(Expect::Digit)) b |= std::uint64_t{1} << k;
  return b;
}();
static_assert(kExpected[27] == bit(Expect::NorthSouth) && kExpected[40] == bit(Expect::EastWest));

// Offsets 0-15, 16-31 and 31-46 in three loads; for each byte, whether it is
// a comma and whether it is a digit, one bit an offset.
inline bool layout_matches_at(const unsigned char* s) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i mid = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 31));
  const auto commas = [](__m128i v) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')))));
  };
  const auto digits = [](__m128i v) {
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));  // a digit: 0 to 9 unsigned
    return static_cast<std::uint64_t>(
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d))));
  };
  const std::uint64_t comma = commas(lo) | commas(mid) << 16 | commas(hi) << 31;
  const std::uint64_t digit = digits(lo) | digits(mid) << 16 | digits(hi) << 31;
  const bool letters = (s[27] == 'N' || s[27] == 'S') && (s[40] == 'E' || s[40] == 'W');
  return ((comma & kCommaBits) ^ kCommaBits) == 0 && ((digit & kDigitBits) ^ kDigitBits) == 0 && letters;
}
#else
// Every position looked up in a table of what it may hold, without a branch.
inline bool layout_matches_at(const unsigned char* s) {
  unsigned missing = 0;
#pragma GCC unroll 47
  for (std::size_t k = 0; k < kSpan; ++k) missing |= kExpected[k] & ~kHolds[s[k]];
  return missing == 0;
}
#endif

// The fields of a sentence that passed the check, which has seen offsets 0
// to 46 inside the line.
inline void fill_fields(std::string_view trame, std::size_t debut_GPGGA, GgaFields& f) {
  const char* s = trame.data() + debut_GPGGA;
  const auto at = [s](std::size_t offset, std::size_t size) { return std::string_view(s + offset, size); };
  f.q = s[42];
  f.hh = at(7, 2);
  f.mm = at(9, 2);
  f.ss = at(11, 2);
  f.cc = at(14, 2);
  f.lat_dd = at(17, 2);
  f.lat_mm = at(19, 2);
  f.lat_mmmm = at(22, 4);
  f.lat_hemisphere = s[27];
  f.lon_ddd = at(29, 3);
  f.lon_mm = at(32, 2);
  f.lon_mmmm = at(35, 4);
  f.lon_hemisphere = s[40];
  f.sats = at(44, 2);
  // HDOP, then altitude: each up to the next ',' or the end of the line.
  // They are a few characters long: a plain scan costs less than a call.
  const char* const end = trame.data() + trame.size();
  const char* const hdop = s + kSpan;
  const char* c = hdop;
  while (c != end && *c != ',') ++c;
  f.hdop = std::string_view(hdop, static_cast<std::size_t>(c - hdop));
  if (c != end) {
    const char* const altitude = c + 1;
    c = altitude;
    while (c != end && *c != ',') ++c;
    f.altitude = std::string_view(altitude, static_cast<std::size_t>(c - altitude));
  } else {
    f.altitude = {};
  }
}

inline std::optional<double> altitude_of(std::string_view text) {
  if (text.size() < 3) return std::nullopt;
  const int tenths = static_cast<unsigned char>(text.back());
  if (!vcl::is_digit(tenths)) return std::nullopt;
  std::string_view whole = text.substr(0, text.size() - 2);
  bool negative = false;
  if (whole.front() == '+' || whole.front() == '-') {
    negative = whole.front() == '-';
    whole.remove_prefix(1);
  }
  if (whole.empty()) return std::nullopt;
  // Magnitude within a 32-bit signed integer (one more for a negative one).
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (char c : whole) {
    if (!vcl::is_digit(static_cast<unsigned char>(c))) return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return std::nullopt;
  }
  double v = static_cast<double>(magnitude) + (tenths - '0') * 0.1;
  return negative ? -v : v;
}

void append(std::string& s, std::initializer_list<std::string_view> parts) {
  std::size_t n = s.size();
  for (auto p : parts) n += p.size();
  s.reserve(n);
  for (auto p : parts) s.append(p);
}

const std::string& degree_sign() {
  static const std::string s = vcl::ansi(u8"°");
  return s;
}

std::string seconds_text(std::string_view mmmm) {
  return vcl::fixed_text(minute_decimals_in_seconds(mmmm), 2, 2);
}

}  // namespace

bool gga_layout_matches(std::string_view trame, int debut_GPGGA) {
  // Offset 46 is the farthest position tested: a sentence that does not reach
  // it fails one of the tests whatever their order, so the length is settled
  // once, and the order of the tests no longer changes the answer.
  if (debut_GPGGA < 0 || trame.size() < static_cast<std::size_t>(debut_GPGGA) + kSpan) return false;
  return layout_matches_at(reinterpret_cast<const unsigned char*>(trame.data()) + debut_GPGGA);
}

std::optional<GgaFields> gga_fields(std::string_view trame, int debut_GPGGA) {
  if (!gga_layout_matches(trame, debut_GPGGA)) return std::nullopt;
  GgaFields f;
  fill_fields(trame, static_cast<std::size_t>(debut_GPGGA), f);
  return f;
}

bool gga_decode(std::string_view trame, int debut_GPGGA, GgaFields& f, GgaValues& v) {
  if (!gga_layout_matches(trame, debut_GPGGA)) return false;
  fill_fields(trame, static_cast<std::size_t>(debut_GPGGA), f);
  // The digits straight from the line (the check has seen them), each value
  // by the operations of its function below, in the same order.
  const char* s = trame.data() + debut_GPGGA;
  const auto d = [s](std::size_t k) { return s[k] - '0'; };
  v.quality = fix_quality(f.q);
  const int whole = (d(7) * 10 + d(8)) * 3600 + (d(9) * 10 + d(10)) * 60 + (d(11) * 10 + d(12));
  v.time = whole + (d(14) * 10 + d(15)) * 0.01;
  const double lat_minutes = (d(19) * 10 + d(20)) + (d(22) * 1000 + d(23) * 100 + d(24) * 10 + d(25)) * 0.0001;
  v.latitude = (d(17) * 10 + d(18)) + lat_minutes * (1.0 / 60);
  const double lon_minutes = (d(32) * 10 + d(33)) + (d(35) * 1000 + d(36) * 100 + d(37) * 10 + d(38)) * 0.0001;
  v.longitude = (d(29) * 100 + d(30) * 10 + d(31)) + lon_minutes * (1.0 / 60);
  v.signed_latitude = f.lat_hemisphere == 'S' ? -v.latitude : v.latitude;
  v.signed_longitude = f.lon_hemisphere == 'W' ? -v.longitude : v.longitude;
  v.altitude = altitude_of(f.altitude);
  return true;
}

std::optional<int> fix_quality(char q) {
  int c = static_cast<unsigned char>(q);
  if (!vcl::is_digit(c)) return std::nullopt;
  return c - '0';
}

double gga_time(const GgaFields& f) {
  int whole = digits_value(f.hh) * 3600 + digits_value(f.mm) * 60 + digits_value(f.ss);
  return whole + digits_value(f.cc) * 0.01;
}

double gga_latitude(const GgaFields& f) {
  double minutes = digits_value(f.lat_mm) + digits_value(f.lat_mmmm) * 0.0001;
  return digits_value(f.lat_dd) + minutes * (1.0 / 60);
}

double gga_longitude(const GgaFields& f) {
  double minutes = digits_value(f.lon_mm) + digits_value(f.lon_mmmm) * 0.0001;
  return digits_value(f.lon_ddd) + minutes * (1.0 / 60);
}

double signed_latitude(const GgaFields& f) {
  double v = gga_latitude(f);
  return f.lat_hemisphere == 'S' ? -v : v;
}

double signed_longitude(const GgaFields& f) {
  double v = gga_longitude(f);
  return f.lon_hemisphere == 'W' ? -v : v;
}

double minute_decimals_in_seconds(std::string_view mmmm) {
  return digits_value(mmmm) * 0.0001 * 60;
}

std::optional<double> altitude_metres(std::string_view text) { return altitude_of(text); }

namespace texts {

std::string label_validite_point(const GgaFields& f) {
  static const std::string head = vcl::ansi(u8"Validité point: ");
  std::string s = head;
  s.push_back(f.q);
  return s;
}

std::string Label_nb_trames_GPGGA(int nb_trames_GPGGA_valides) {
  std::string s = "Nb trames GGA valides:";
  s += vcl::int_text(nb_trames_GPGGA_valides);
  return s;
}

std::string Label_heure_GPS(const GgaFields& f) {
  std::string s;
  append(s, {"Heure GPS:", f.hh, "H", f.mm, "mn", f.ss, ".", f.cc, "s"});
  return s;
}

std::string Label_Lat(const GgaFields& f) {
  std::string s;
  append(s, {"Lat: ", f.lat_dd, degree_sign(), std::string_view(&f.lat_hemisphere, 1), f.lat_mm, ".",
             f.lat_mmmm, "mn"});
  return s;
}

std::string Label_lat_point_courant(const GgaFields& f) {
  std::string s;
  append(s, {" Latitude: ", f.lat_dd, degree_sign(), std::string_view(&f.lat_hemisphere, 1), f.lat_mm, "mn",
             seconds_text(f.lat_mmmm), "sec"});
  return s;
}

std::string Label_Long(const GgaFields& f) {
  std::string s;
  append(s, {"Long: ", f.lon_ddd, degree_sign(), std::string_view(&f.lon_hemisphere, 1), f.lon_mm, ".",
             f.lon_mmmm, "mn"});
  return s;
}

std::string Label_Long_Point_courant(const GgaFields& f) {
  std::string s;
  append(s, {" Longitude: ", f.lon_ddd, degree_sign(), std::string_view(&f.lon_hemisphere, 1), f.lon_mm, "mn",
             seconds_text(f.lon_mmmm), "sec"});
  return s;
}

std::string Label_nb_sat(const GgaFields& f) {
  std::string s;
  append(s, {"Nb sat: ", f.sats});
  return s;
}

std::string Label_HDOP(const GgaFields& f) {
  std::string s;
  append(s, {"HDOP: ", f.hdop});
  return s;
}

std::string Label_Altitude(const GgaFields& f) {
  std::string s;
  append(s, {"altitude:", f.altitude, "M"});
  return s;
}

}  // namespace texts
}  // namespace gps
