#pragma once
// Bytes of every value, the same for the same seed, for tests of links.
#include <cstddef>
#include <random>
#include <string>

namespace vorn::testing {

inline std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s(n, '\0');
  for (auto& c : s) c = char(byte(gen));
  return s;
}

}  // namespace vorn::testing
