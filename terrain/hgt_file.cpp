/*
 * Reads a bare square of big-endian heights, whose side is known only from the file's size, into a
 * grid placed by the corner the caller gives.
 */
#include "terrain/hgt_file.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "text/ansi.h"

namespace terrain {

std::optional<ElevationGrid> read_hgt(const std::string& path, int south_latitude, int west_longitude,
                                      std::string& error) {
  // Opened at its end, so that tellg gives the size; the seekg below goes back before reading.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error = "tuile illisible: " + path;
    return std::nullopt;
  }
  const std::streamoff size = in.tellg();
  int n = 0;
  // Two bytes a cell: 25934402 bytes mean a side of 3601 and 2884802 a side of 1201.
  for (int side : {3601, 1201})
    if (size == std::streamoff(side) * side * 2) n = side;
  if (n == 0) {
    error = vcl::ansi(u8"tuile .hgt ni de 3601 x 3601 ni de 1201 x 1201 cellules: ") + path;
    return std::nullopt;
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    error = vcl::ansi(u8"tuile tronquée: ") + path;
    return std::nullopt;
  }
  ElevationGrid g;
  g.rows = g.columns = n;
  g.first_latitude = south_latitude + 1.0;
  g.first_longitude = west_longitude;
  // Both edges have cells, so 1201 cells span the degree in 1200 steps.
  g.latitude_step = g.longitude_step = 1.0 / (n - 1);
  g.heights.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < g.heights.size(); ++i) {
    // The high byte comes first: 0xFF, 0xFE make 0xFFFE, which is -2 once signed.
    const auto h = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]));
    g.heights[i] = h == -32768 ? NAN : static_cast<float>(h);
  }
  return g;
}

}  // namespace terrain
