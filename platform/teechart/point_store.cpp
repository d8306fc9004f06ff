#include "platform/teechart/point_store.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

namespace teechart {

namespace {

// A label word in its long form. Bit 62: the label is in the side table, bits
// 0-61 its index. Otherwise a packed number text: bits 0-52 the digits as an
// integer, bits 53-56 the number of decimals, bit 57 a minus sign, bits 58-61
// the number of blanks before it.
constexpr std::uint64_t kSideBit = std::uint64_t{1} << 62;
constexpr int kDecimalsShift = 53;
constexpr int kMinusShift = 57;
constexpr int kBlanksShift = 58;
constexpr std::uint64_t kMantissaLimit = std::uint64_t{1} << kDecimalsShift;
constexpr std::uint64_t kIndexMask = kSideBit - 1;

// The short form of a packed number text, when it fits: bits 0-26 the digits
// as an integer less the block's base, 27-28 the decimals, 29 the minus sign,
// 30-31 the blanks. Counters and the station's eastings with two decimals fit
// (the base follows them up).
constexpr int kShortDecimalsShift = 27;
constexpr int kShortMinusShift = 29;
constexpr int kShortBlanksShift = 30;
constexpr std::uint64_t kShortMantissaLimit = std::uint64_t{1} << kShortDecimalsShift;

// The base of a block whose first label word is `word`: the digits of the
// block's labels may then stray half the short range either way.
std::uint64_t base_for(std::uint64_t word) {
  if (word & kSideBit) return 0;
  const std::uint64_t mantissa = word & (kMantissaLimit - 1);
  return mantissa > kShortMantissaLimit / 2 ? mantissa - kShortMantissaLimit / 2 : 0;
}

bool short_of(std::uint64_t word, std::uint64_t base, std::uint32_t& out) {
  if (word & kSideBit) return false;
  const std::uint64_t mantissa = word & (kMantissaLimit - 1);
  const std::uint64_t decimals = (word >> kDecimalsShift) & 15;
  const std::uint64_t minus = (word >> kMinusShift) & 1;
  const std::uint64_t blanks = (word >> kBlanksShift) & 15;
  if (mantissa < base || mantissa - base >= kShortMantissaLimit || decimals > 3 || blanks > 3) return false;
  out = static_cast<std::uint32_t>((mantissa - base) | (decimals << kShortDecimalsShift) |
                                   (minus << kShortMinusShift) | (blanks << kShortBlanksShift));
  return true;
}

std::uint64_t long_of(std::uint32_t s, std::uint64_t base) {
  const std::uint64_t w = s;
  return ((w & (kShortMantissaLimit - 1)) + base) | (((w >> kShortDecimalsShift) & 3) << kDecimalsShift) |
         (((w >> kShortMinusShift) & 1) << kMinusShift) | (((w >> kShortBlanksShift) & 3) << kBlanksShift);
}

// The text of a packed number word, written to buf (48 bytes are enough);
// returns its length.
std::size_t packed_chars(std::uint64_t word, char* buf) {
  const std::uint64_t mantissa = word & (kMantissaLimit - 1);
  const auto decimals = static_cast<std::size_t>((word >> kDecimalsShift) & 15);
  const bool minus = (word >> kMinusShift) & 1;
  const auto blanks = static_cast<std::size_t>((word >> kBlanksShift) & 15);
  char digits[24];
  std::size_t n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, mantissa).ptr - digits);
  std::size_t len = 0;
  for (std::size_t b = 0; b < blanks; ++b) buf[len++] = ' ';
  if (minus) buf[len++] = '-';
  if (decimals == 0) {
    std::memcpy(buf + len, digits, n);
    return len + n;
  }
  // At least one digit before the point: 5 with two decimals is "0.05".
  char padded[24];
  const std::size_t width = std::max(n, decimals + 1);
  std::memset(padded, '0', width - n);
  std::memcpy(padded + (width - n), digits, n);
  const std::size_t whole = width - decimals;
  std::memcpy(buf + len, padded, whole);
  len += whole;
  buf[len++] = '.';
  std::memcpy(buf + len, padded + whole, decimals);
  return len + decimals;
}

std::string packed_text(std::uint64_t word) {
  char buf[48];
  return std::string(buf, packed_chars(word, buf));
}

// The packed word of a number text, or 0 with ok false when the text does not
// come back exactly from its packed form (leading zeros, "+1", "1.", ...).
std::uint64_t pack_number(std::string_view s, bool& ok) {
  ok = false;
  std::size_t p = 0;
  while (p < s.size() && s[p] == ' ') ++p;
  const std::size_t blanks = p;
  if (blanks > 15) return 0;
  bool minus = false;
  if (p < s.size() && s[p] == '-') {
    minus = true;
    ++p;
  }
  std::uint64_t mantissa = 0;
  int digits = 0;
  int decimals = -1;  // -1: no point seen
  for (; p < s.size(); ++p) {
    const char c = s[p];
    if (c == '.') {
      if (decimals >= 0 || digits == 0) return 0;
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') return 0;
    if (++digits > 16) return 0;
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    if (decimals >= 0) ++decimals;
  }
  if (digits == 0 || decimals == 0 || decimals > 15 || mantissa >= kMantissaLimit) return 0;
  const std::uint64_t word = mantissa |
                             (static_cast<std::uint64_t>(std::max(decimals, 0)) << kDecimalsShift) |
                             (static_cast<std::uint64_t>(minus) << kMinusShift) |
                             (static_cast<std::uint64_t>(blanks) << kBlanksShift);
  char buf[48];
  if (std::string_view(buf, packed_chars(word, buf)) != s) return 0;
  ok = true;
  return word;
}

// The number of a counter text: "0", or at most 18 digits without a leading
// zero (the text std::to_string gives back).
bool counter_value(std::string_view s, std::uint64_t& v) {
  if (s.empty() || s.size() > 18 || (s[0] == '0' && s.size() > 1)) return false;
  v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// How many points in a row must follow one counter before they are held as a
// run: fewer would cut two interleaved counters into runs of a point or two.
constexpr std::size_t kRunLength = 8;

// The null point's value: a quiet NaN with a payload that arithmetic does not
// make.
constexpr std::uint64_t kNullBits = 0x7FF84E554C4C5054;

}  // namespace

PointStore::PointStore() = default;
PointStore::~PointStore() = default;

double PointStore::null_value() { return std::bit_cast<double>(kNullBits); }

bool PointStore::packs(std::string_view label) {
  bool ok = false;
  pack_number(label, ok);
  return ok;
}

void PointStore::push_word(Block& b, std::uint64_t word) {
  if (!b.wide) {
    if (!b.has_base) {
      b.base = base_for(word);
      b.has_base = true;
    }
    std::uint32_t s = 0;
    if (short_of(word, b.base, s)) {
      b.narrow.push_back(s);
      return;
    }
    // This label needs the long form: the block's words take it from now on.
    b.words.reserve(std::min(kBlock, std::max<std::size_t>(2 * b.narrow.size(), 8)));
    for (const std::uint32_t n : b.narrow) b.words.push_back(long_of(n, b.base));
    std::vector<std::uint32_t>().swap(b.narrow);
    b.wide = true;
  }
  b.words.push_back(word);
}

void PointStore::push_label(std::size_t i, std::string_view label) {
  Block& b = blocks_.back();
  const auto off = static_cast<std::uint32_t>(i & (kBlock - 1));
  std::uint64_t v = 0;
  const bool counter = counter_value(label, v);
  const std::int64_t k = counter ? static_cast<std::int64_t>(v) - static_cast<std::int64_t>(i) : 0;
  if (!counter)
    streak_ = 0;
  else if (streak_ > 0 && k == streak_k_)
    ++streak_;
  else {
    streak_k_ = k;
    streak_ = 1;
  }

  Segment* last = b.segments.empty() ? nullptr : &b.segments.back();
  if (counter && last && last->word == kRun && last->k == k) return;  // the run goes on
  if (counter && streak_ >= kRunLength) {
    if (!last || last->word == kRun) {
      b.segments.push_back({off, kRun, k});
      return;
    }
    // The last points of the block's explicit segment follow this counter
    // too: their words go, and they join the run.
    const std::uint32_t held = off - last->start;
    const auto t = static_cast<std::uint32_t>(std::min<std::size_t>(streak_ - 1, held));
    if (b.wide)
      b.words.resize(b.words.size() - t);
    else
      b.narrow.resize(b.narrow.size() - t);
    if (t == held) {
      last->word = kRun;
      last->k = k;
    } else {
      b.segments.push_back({off - t, kRun, k});
    }
    return;
  }

  bool ok = false;
  std::uint64_t word = 0;
  if (counter && v < kMantissaLimit) {
    word = v;
    ok = true;
  } else {
    word = pack_number(label, ok);
  }
  if (!ok) {
    side_.emplace_back(label);
    word = kSideBit | ((side_.size() - 1) & kIndexMask);
  }
  if (!last || last->word == kRun) {
    const std::size_t held = b.wide ? b.words.size() : b.narrow.size();
    b.segments.push_back({off, static_cast<std::uint32_t>(held), 0});
  }
  push_word(b, word);
}

void PointStore::push_value(std::size_t i, double y, bool null) {
  Block& b = blocks_.back();
  const std::size_t off = i & (kBlock - 1);
  if (null) {
    if (b.y) b.y[off] = null_value();
    return;
  }
  if (!b.y) {
    b.y = std::make_unique_for_overwrite<double[]>(kBlock);
    std::fill_n(b.y.get(), off, null_value());
  }
  b.y[off] = y;
  if (std::bit_cast<std::uint64_t>(y) == kNullBits) nan_like_null_.push_back(i);
}

void PointStore::push(double y, std::string_view label, bool null, TColor color) {
  const std::size_t i = size_;
  if ((i >> kBlockBits) == blocks_.size()) blocks_.emplace_back();
  push_value(i, y, null);
  push_label(i, label);
  ++size_;

  const bool drawn = !null && std::isfinite(y);
  if (!drawn) {
    if (!gaps_.empty() && gaps_.back().second == i)
      gaps_.back().second = i + 1;
    else
      gaps_.emplace_back(i, i + 1);
  }
  if (color != default_color_) colors_.emplace_back(i, color);

  // Level 0 follows every point; a block is folded into the level above when
  // its last point arrives, so that each append costs O(1) amortised.
  if (levels_.empty()) levels_.emplace_back();
  std::size_t b = i >> kLeafBits;
  if (levels_[0].size() == b) levels_[0].emplace_back();
  if (drawn) {
    levels_[0][b].add(y);
    all_.add(y);
  }
  if (((i + 1) & (kLeaf - 1)) != 0) return;
  for (std::size_t k = 0;; ++k) {
    const std::size_t parent = b >> 1;
    if (levels_.size() == k + 1) levels_.emplace_back();
    auto& up = levels_[k + 1];
    if (up.size() == parent) up.emplace_back();
    up[parent].add(levels_[k][b]);
    if ((b & 1) == 0) break;  // the parent block still waits for its second half
    b = parent;
  }
}

void PointStore::append(double y, std::string_view label, TColor color) { push(y, label, false, color); }

void PointStore::append_null(std::string_view label, TColor color) { push(0.0, label, true, color); }

void PointStore::clear() {
  std::vector<Block>().swap(blocks_);
  size_ = 0;
  streak_k_ = 0;
  streak_ = 0;
  std::vector<std::size_t>().swap(nan_like_null_);
  std::vector<std::string>().swap(side_);
  std::vector<std::pair<std::size_t, std::size_t>>().swap(gaps_);
  std::vector<std::pair<std::size_t, TColor>>().swap(colors_);
  std::vector<std::vector<MinMax>>().swap(levels_);
  all_ = MinMax{};
}

bool PointStore::is_null(std::size_t i) const {
  return std::bit_cast<std::uint64_t>(raw(i)) == kNullBits &&
         !std::binary_search(nan_like_null_.begin(), nan_like_null_.end(), i);
}

double PointStore::value(std::size_t i) const { return is_null(i) ? 0.0 : raw(i); }

bool PointStore::drawn(std::size_t i) const { return std::isfinite(raw(i)); }  // a null is a NaN

std::string PointStore::label(std::size_t i) const {
  const Block& b = blocks_[i >> kBlockBits];
  const auto off = static_cast<std::uint32_t>(i & (kBlock - 1));
  const auto seg = std::prev(std::upper_bound(b.segments.begin(), b.segments.end(), off,
                                              [](std::uint32_t o, const Segment& s) { return o < s.start; }));
  if (seg->word == kRun) return std::to_string(static_cast<std::uint64_t>(static_cast<std::int64_t>(i) + seg->k));
  const std::size_t w = seg->word + (off - seg->start);
  const std::uint64_t word = b.wide ? b.words[w] : long_of(b.narrow[w], b.base);
  if (word & kSideBit) return side_[word & kIndexMask];
  return packed_text(word);
}

TColor PointStore::color(std::size_t i) const {
  auto it = std::lower_bound(colors_.begin(), colors_.end(), i,
                             [](const auto& e, std::size_t k) { return e.first < k; });
  if (it != colors_.end() && it->first == i) return it->second;
  return default_color_;
}

void PointStore::raw_min_max(std::size_t first, std::size_t last, MinMax& r) const {
  while (first < last) {
    const std::size_t block = first >> kBlockBits;
    const std::size_t end = std::min(last, (block + 1) << kBlockBits);
    if (const double* y = blocks_[block].y.get()) {
      // Without branches on the values (nulls and other non-finite values
      // are left out by the mask).
      double lo = r.min, hi = r.max;
      const double* p = y + (first & (kBlock - 1));
      const double* const e = p + (end - first);
      for (; p != e; ++p) {
        const double v = *p;
        const bool finite = std::abs(v) <= std::numeric_limits<double>::max();
        lo = finite && v < lo ? v : lo;
        hi = finite && v > hi ? v : hi;
      }
      r.min = lo;
      r.max = hi;
    }
    first = end;
  }
}

MinMax PointStore::min_max(std::size_t first, std::size_t last) const {
  MinMax r;
  last = std::min(last, size_);
  if (first >= last) return r;
  std::size_t lo = (first + kLeaf - 1) >> kLeafBits;  // whole leaves [lo, hi)
  std::size_t hi = last >> kLeafBits;
  if (lo >= hi) {
    raw_min_max(first, last, r);
    return r;
  }
  raw_min_max(first, lo << kLeafBits, r);
  raw_min_max(hi << kLeafBits, last, r);
  for (std::size_t k = 0; lo < hi; ++k, lo >>= 1, hi >>= 1) {
    if (lo & 1) r.add(levels_[k][lo++]);
    if (hi & 1) r.add(levels_[k][--hi]);
  }
  return r;
}
bool PointStore::has_gap(std::size_t first, std::size_t last) const {
  auto it = std::partition_point(gaps_.begin(), gaps_.end(),
                                 [first](const auto& run) { return run.second <= first; });
  return it != gaps_.end() && it->first < last;
}

Polylines PointStore::decimate(int columns) const {
  Polylines out;
  const std::size_t n = size_;
  if (n == 0) return out;
  const std::size_t w = static_cast<std::size_t>(std::max(columns, 1));
  bool open = false;  // whether out.back() is the line being drawn
  auto line = [&]() -> std::vector<Vertex>& {
    if (!open) {
      out.emplace_back();
      open = true;
    }
    return out.back();
  };
  auto end_line = [&open] { open = false; };

  if (n <= 2 * w) {
    for (std::size_t i = 0; i < n; ++i) {
      if (drawn(i))
        line().push_back({static_cast<double>(i), raw(i)});
      else
        end_line();
    }
  } else {
    for (std::size_t c = 0; c < w; ++c) {
      const std::size_t lo = c * n / w;
      const std::size_t hi = (c + 1) * n / w;  // n > 2w: at least 2 points
      const MinMax mm = min_max(lo, hi);
      const double mid = 0.5 * static_cast<double>(lo + hi - 1);
      if (has_gap(lo, hi)) {
        end_line();
        if (!mm.empty()) {
          auto& l = line();
          l.push_back({static_cast<double>(lo), mm.min});
          l.push_back({static_cast<double>(hi - 1), mm.max});
          end_line();
        }
        continue;
      }
      // Minimum and maximum in the order that joins the line drawn so far best.
      double a = mm.min, b = mm.max;
      auto& l = line();
      if (!l.empty() && std::abs(l.back().y - b) < std::abs(l.back().y - a)) std::swap(a, b);
      l.push_back({mid, a});
      if (b != a) l.push_back({mid, b});
    }
  }
  return out;
}

std::size_t PointStore::bytes_used() const {
  std::size_t bytes = blocks_.capacity() * sizeof(Block);
  for (const Block& b : blocks_) {
    if (b.y) bytes += kBlock * sizeof(double);
    bytes += b.segments.capacity() * sizeof(Segment) + b.narrow.capacity() * sizeof(std::uint32_t) +
             b.words.capacity() * sizeof(std::uint64_t);
  }
  bytes += nan_like_null_.capacity() * sizeof(std::size_t);
  bytes += side_.capacity() * sizeof(std::string);
  for (const auto& s : side_)
    if (s.capacity() > std::string().capacity()) bytes += s.capacity() + 1;
  bytes += gaps_.capacity() * sizeof(gaps_[0]) + colors_.capacity() * sizeof(colors_[0]);
  bytes += levels_.capacity() * sizeof(levels_[0]);
  for (const auto& level : levels_) bytes += level.capacity() * sizeof(MinMax);
  return bytes;
}

}  // namespace teechart
