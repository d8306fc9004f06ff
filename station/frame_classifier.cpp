#include "station/frame_classifier.h"

#include <cstring>

#include "text/simd.h"
#if VORN_SSE2()
#include <emmintrin.h>
#endif

namespace vorn {
namespace {

// What the byte at i (one of the three marker bytes or any other) starts;
// later occurrences overwrite earlier ones, so the last one wins.
inline void mark(StationState& s, const char* p, std::size_t n, std::size_t i) noexcept {
  const char c = p[i];
  if (c == '{') {
    // "{{": pairs may overlap ("{{{" holds two).
    if (i + 1 < n && p[i + 1] == '{') {
      s.flag_TLM = 1;
      s.debut_TLM = static_cast<std::int32_t>(i + 1);
    }
  } else if (c == '!') {
    s.flag_APRS = 1;
    s.debut_APRS = static_cast<std::int32_t>(i + 1);
  } else if (c == '$') {
    // "$GPGGA", case as written, whole within the line.
    if (n - i >= 6 && std::memcmp(p + i, "$GPGGA", 6) == 0) {
      s.flag_GPGGA = 1;
      s.debut_GPGGA = static_cast<std::int32_t>(i);
    }
  }
}

}  // namespace

void classify_frame(StationState& s) noexcept { classify_frame(s, s.trame); }

void classify_frame(StationState& s, std::string_view t) noexcept {
  const std::size_t n = t.size();
  const char* const p = t.data();
  std::size_t i = 0;
#if VORN_SSE2()
  // Sixteen bytes at a time: the positions of the three marker bytes in the
  // block as a bit mask, then each of them in order. '!' and '$' (0x21 and
  // 0x24) are found together as the bytes 0x21 to 0x24, in one compare (the
  // range moved to the lowest signed bytes); mark() tells '"' and '#' apart.
  const __m128i brace = _mm_set1_epi8('{');
  const __m128i to_lowest = _mm_set1_epi8(static_cast<char>(0x80 - '!'));
  const __m128i range_end = _mm_set1_epi8(static_cast<char>(-128 + ('$' - '!' + 1)));
  const auto hits_in = [&](__m128i b) {
    return _mm_or_si128(_mm_cmpeq_epi8(b, brace), _mm_cmplt_epi8(_mm_add_epi8(b, to_lowest), range_end));
  };
  const auto load = [p](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
  // Two blocks a step while they last (one test for both).
  for (; i + 32 <= n; i += 32) {
    const __m128i a = hits_in(load(i)), b = hits_in(load(i + 16));
    if (_mm_movemask_epi8(_mm_or_si128(a, b)) == 0) continue;
    const unsigned both =
        static_cast<unsigned>(_mm_movemask_epi8(a)) | static_cast<unsigned>(_mm_movemask_epi8(b)) << 16;
    for (unsigned m = both; m != 0; m &= m - 1) mark(s, p, n, i + static_cast<std::size_t>(__builtin_ctz(m)));
  }
  if (i + 16 <= n) {
    for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hits_in(load(i)))); m != 0; m &= m - 1)
      mark(s, p, n, i + static_cast<std::size_t>(__builtin_ctz(m)));
    i += 16;
  }
  if (i < n && n >= 16) {
    // The last bytes in one block that ends with the line and overlaps the
    // block before: the bytes already seen are masked off, so that each
    // marker is still marked once and in order.
    const std::size_t at = n - 16;
    for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hits_in(load(at)))) >> (i - at) << (i - at); m != 0;
         m &= m - 1)
      mark(s, p, n, at + static_cast<std::size_t>(__builtin_ctz(m)));
    i = n;
  }
#endif
  for (; i < n; ++i) {
    const char c = p[i];
    if (c == '{' || c == '!' || c == '$') mark(s, p, n, i);
  }
}

}  // namespace vorn
