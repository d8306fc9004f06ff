#include "web/tile_request.h"

#include <charconv>

namespace vorn::web {
namespace {

// A number of one to seven digits at the front of `s`, which it leaves after them.
bool take_number(std::string_view& s, long& v) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  if (n == 0 || n > 7) return false;
  std::from_chars(s.data(), s.data() + n, v);
  s.remove_prefix(n);
  return true;
}

bool take(std::string_view& s, std::string_view what) {
  if (s.substr(0, what.size()) != what) return false;
  s.remove_prefix(what.size());
  return true;
}

}  // namespace

std::optional<map::TileKey> parse_tile_path(std::string_view s) {
  long z = 0, x = 0, y = 0;
  if (!take(s, "/tiles/") || !take_number(s, z) || !take(s, "/") || !take_number(s, x) || !take(s, "/") ||
      !take_number(s, y) || !take(s, ".png") || !s.empty())
    return std::nullopt;
  if (z > kMaxTileZoom) return std::nullopt;
  const long side = 1L << z;
  if (x >= side || y >= side) return std::nullopt;
  return map::TileKey{int(z), int(x), int(y)};
}

}  // namespace vorn::web
