#include "platform/teechart/point_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace teechart {

namespace {

// The label word. Bit 63: null point. Bit 62: the label is in the side table,
// bits 0-61 its index. Otherwise a packed number text: bits 0-52 the digits as
// an integer, bits 53-56 the number of decimals, bit 57 a minus sign, bits
// 58-61 the number of blanks before it.
constexpr std::uint64_t kNullBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kSideBit = std::uint64_t{1} << 62;
constexpr int kDecimalsShift = 53;
constexpr int kMinusShift = 57;
constexpr int kBlanksShift = 58;
constexpr std::uint64_t kMantissaLimit = std::uint64_t{1} << kDecimalsShift;
constexpr std::uint64_t kIndexMask = kSideBit - 1;

std::string packed_text(std::uint64_t word) {
  const std::uint64_t mantissa = word & (kMantissaLimit - 1);
  const int decimals = static_cast<int>((word >> kDecimalsShift) & 15);
  const bool minus = (word >> kMinusShift) & 1;
  const int blanks = static_cast<int>((word >> kBlanksShift) & 15);
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, mantissa);
  std::string digits(buf, res.ptr);
  if (decimals > 0) {
    // At least one digit before the point: 5 with two decimals is "0.05".
    const std::size_t need = static_cast<std::size_t>(decimals) + 1;
    if (digits.size() < need) digits.insert(0, need - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
  }
  std::string out(static_cast<std::size_t>(blanks), ' ');
  if (minus) out += '-';
  out += digits;
  return out;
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
  if (packed_text(word) != s) return 0;
  ok = true;
  return word;
}

}  // namespace

PointStore::PointStore() = default;
PointStore::~PointStore() = default;

bool PointStore::packs(std::string_view label) {
  bool ok = false;
  pack_number(label, ok);
  return ok;
}

std::uint64_t PointStore::encode_label(std::string_view label) {
  bool ok = false;
  const std::uint64_t word = pack_number(label, ok);
  if (ok) return word;
  side_.emplace_back(label);
  return kSideBit | ((side_.size() - 1) & kIndexMask);
}

void PointStore::push(double y, std::uint64_t word, TColor color) {
  const std::size_t i = size_;
  if ((i >> kChunkBits) == chunks_.size()) chunks_.push_back(std::make_unique_for_overwrite<Point[]>(kChunk));
  chunks_[i >> kChunkBits][i & (kChunk - 1)] = Point{y, word};
  ++size_;

  const bool drawn = !(word & kNullBit) && std::isfinite(y);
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

void PointStore::append(double y, std::string_view label, TColor color) {
  push(y, encode_label(label), color);
}

void PointStore::append_null(std::string_view label, TColor color) {
  push(0.0, encode_label(label) | kNullBit, color);
}

void PointStore::clear() {
  std::vector<std::unique_ptr<Point[]>>().swap(chunks_);
  size_ = 0;
  std::vector<std::string>().swap(side_);
  std::vector<std::pair<std::size_t, std::size_t>>().swap(gaps_);
  std::vector<std::pair<std::size_t, TColor>>().swap(colors_);
  std::vector<std::vector<MinMax>>().swap(levels_);
  all_ = MinMax{};
}

bool PointStore::is_null(std::size_t i) const { return (at(i).word & kNullBit) != 0; }

double PointStore::value(std::size_t i) const { return at(i).y; }

std::string PointStore::label(std::size_t i) const {
  const std::uint64_t word = at(i).word & ~kNullBit;
  if (word & kSideBit) return side_[word & kIndexMask];
  return packed_text(word);
}

TColor PointStore::color(std::size_t i) const {
  auto it = std::lower_bound(colors_.begin(), colors_.end(), i,
                             [](const auto& e, std::size_t k) { return e.first < k; });
  if (it != colors_.end() && it->first == i) return it->second;
  return default_color_;
}

MinMax PointStore::min_max(std::size_t first, std::size_t last) const {
  MinMax r;
  last = std::min(last, size_);
  auto raw = [&](std::size_t i) {
    const Point& p = at(i);
    if (!(p.word & kNullBit) && std::isfinite(p.y)) r.add(p.y);
  };
  while (first < last && (first & (kLeaf - 1)) != 0) raw(first++);
  while (first < last && (last & (kLeaf - 1)) != 0) raw(--last);
  std::size_t lo = first >> kLeafBits;
  std::size_t hi = last >> kLeafBits;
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
  auto drawn = [this](std::size_t i) {
    const Point& p = at(i);
    return !(p.word & kNullBit) && std::isfinite(p.y);
  };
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
        line().push_back({static_cast<double>(i), at(i).y});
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
  std::size_t bytes = chunks_.size() * kChunk * sizeof(Point) + chunks_.capacity() * sizeof(chunks_[0]);
  bytes += side_.capacity() * sizeof(std::string);
  for (const auto& s : side_)
    if (s.capacity() > std::string().capacity()) bytes += s.capacity() + 1;
  bytes += gaps_.capacity() * sizeof(gaps_[0]) + colors_.capacity() * sizeof(colors_[0]);
  for (const auto& level : levels_) bytes += level.capacity() * sizeof(MinMax);
  return bytes;
}

}  // namespace teechart
