#pragma once
// Number texts, in ASCII.
//
// Every rounding here works on the exact value of the double: "rounded to d
// decimals" means half away from zero (0.25 -> 0.3, -0.25 -> -0.3), whereas
// printf-style formatting rounds exact ties to even. Only the UTM decimetre
// rounding is ties-to-even, and asks for it.
#include <cstddef>
#include <string>

namespace vcl {

enum class Rounding { HalfAwayFromZero, HalfToEven };

// v rounded to `decimals` decimals (0..15), written in fixed point with `sep`
// as decimal separator and a leading '-' when the rounded value is negative,
// then filled on the left with blanks to at least `min_width` characters.
// Not-a-number and infinities are written "NAN", "INF", "-INF".
std::string fixed_text(double v, int decimals, int min_width = 0, char sep = '.',
                       Rounding rounding = Rounding::HalfAwayFromZero);

// v rounded to a whole number, half away from zero (or ties to even).
// Values beyond the range of long long saturate.
long long round_to_integer(double v, Rounding rounding = Rounding::HalfAwayFromZero);

// v rounded to `decimals` decimals, as a double (the nearest double to the
// rounded decimal value).
double round_to_decimals(double v, int decimals, Rounding rounding = Rounding::HalfAwayFromZero);

// The general number text of the regional settings: at most `precision`
// significant digits (1..18), rounded half away from zero, trailing zeros and
// a trailing separator dropped; fixed point when the value is at least 1e-5
// and has no more than `precision` digits before the separator, otherwise
// scientific ("1.5E-6", "1E20", "-2.25E17"). Zero is "0".
std::string general_text(double v, int precision = 15, char sep = '.');

// Fixed notation with `significant` significant digits and `decimals`
// decimals: v is rounded to that many significant digits (half away from
// zero, and to at most `decimals` decimals), then written with exactly
// `decimals` digits after `sep` (48.8539083 with 3 and 8 gives 48.90000000).
std::string significant_fixed_text(double v, int significant, int decimals, char sep = '.');

// v in fixed point with exactly `decimals` decimals, rounded to the nearest
// from the exact value of the double, ties to even, with a '-' for every
// negative v (-0.0 and negatives that round to zero included): the text of
// std::to_chars(first, last, v, std::chars_format::fixed, decimals), appended
// to `out`. The values a track holds (below 10^10, up to 9 decimals) are
// written by integer arithmetic, others through std::to_chars.
void append_fixed_nearest(std::string& out, double v, int decimals);

// The room that write_fixed_nearest needs at its pointer: the longest text
// with `decimals` decimals (309 digits before the point at most), and the 8
// bytes past the text that it may overwrite.
constexpr std::size_t fixed_nearest_room(int decimals) {
  return 340 + static_cast<std::size_t>(decimals > 0 ? decimals : 0);
}

// The text of append_fixed_nearest written at p, which has
// fixed_nearest_room(decimals) bytes of room; returns the end of the text.
// Up to 8 bytes past the end may be overwritten.
char* write_fixed_nearest(char* p, double v, int decimals);

// v * 10^decimals (0..9; a double product) rounded to the nearest integer,
// halves away from zero, written as that integer / 10^decimals with its
// trailing zeros dropped (and the point with them): 5, 12.5, -0.25. Beyond
// 9e15 once scaled, the shortest text of v; nothing for a value that is not
// finite. The numbers of vorn-decode's rows and of the event lines.
void append_trimmed_fixed(std::string& out, double v, int decimals);

// The decimal text of an integer.
std::string int_text(long long v);

}  // namespace vcl
