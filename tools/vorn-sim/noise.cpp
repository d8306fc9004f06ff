/*
 * Damages one line at random: a first draw decides whether to, a second picks one of three kinds
 * of damage, and further draws pick the places.
 */
#include "tools/vorn-sim/noise.h"

namespace vornsim {

Damage Noise::apply(std::string& line) {
  if (rate_ <= 0 || line.size() < 4) return Damage::None;
  if (std::uniform_real_distribution<double>(0.0, 1.0)(rng_) >= rate_) return Damage::None;
  const std::size_t body = line.size() - 2;  // without CR LF
  switch (index(3)) {
    case 0: {  // the carrier drops: the rest of the line never arrives
      // Keeps 1 to body - 1 characters: with 6 bytes body is 4, and 1 to 3 stay.
      line = line.substr(0, 1 + index(body - 1)) + "\r\n";
      return Damage::Cut;
    }
    case 1: {
      const std::size_t n = 1 + index(3);
      for (std::size_t i = 0; i < n; ++i) line[index(line.size())] ^= static_cast<char>(1u << index(8));
      return Damage::Flip;
    }
    default: {
      const std::size_t n = 1 + index(3);
      for (std::size_t i = 0; i < n && line.size() > 1; ++i) line.erase(index(line.size()), 1);
      return Damage::Lost;
    }
  }
}

}  // namespace vornsim
