#pragma once
// What the fuzz targets share: a check that aborts (so that libFuzzer keeps
// the input that failed it) and the cutting of an input into blocks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define VORN_FUZZ_CHECK(cond)                                                          \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);    \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

namespace vorn::fuzz {

// Block lengths 1..max, from a small generator seeded by the input.
struct Cutter {
  std::uint32_t state;
  std::size_t max;
  std::size_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return 1 + state % max;
  }
};

}  // namespace vorn::fuzz
