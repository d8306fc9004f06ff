#include "station/frame_classifier.h"

#include <cstring>

#if defined(__SSE2__)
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
#if defined(__SSE2__)
  // Sixteen bytes at a time: the positions of the three marker bytes in the
  // block as a bit mask, then each of them in order.
  const __m128i brace = _mm_set1_epi8('{');
  const __m128i bang = _mm_set1_epi8('!');
  const __m128i dollar = _mm_set1_epi8('$');
  const auto hits_at = [&](std::size_t at) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, brace), _mm_cmpeq_epi8(b, bang)), _mm_cmpeq_epi8(b, dollar));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
  };
  for (; i + 16 <= n; i += 16)
    for (unsigned m = hits_at(i); m != 0; m &= m - 1) mark(s, p, n, i + static_cast<std::size_t>(__builtin_ctz(m)));
  if (i < n && n >= 16) {
    // The last bytes in one block that ends with the line and overlaps the
    // block before: the bytes already seen are masked off, so that each
    // marker is still marked once and in order.
    const std::size_t at = n - 16;
    for (unsigned m = hits_at(at) >> (i - at) << (i - at); m != 0; m &= m - 1)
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
