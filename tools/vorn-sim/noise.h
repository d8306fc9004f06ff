#pragma once
// Radio noise on the downlink: a damaged line is cut short, has bits of a few
// bytes flipped, or loses a few characters (its line end among them, which
// joins it to the next line).
#include <cstdint>
#include <random>
#include <string>

namespace vornsim {

enum class Damage { None, Cut, Flip, Lost };

class Noise {
 public:
  // rate: the share of lines damaged, 0 to 1.
  Noise(double rate, std::uint64_t seed) : rate_(rate), rng_(seed ^ 0x9E3779B97F4A7C15ull) {}

  // Damages `line` (its CR LF included) in place with probability rate;
  // returns what was done.
  Damage apply(std::string& line);

 private:
  std::size_t index(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  double rate_;
  std::mt19937_64 rng_;
};

}  // namespace vornsim
