// vorn-make-tiles: writes made-up tiles for a box of positions into a folder
// in the z/x/y.png layout, for screenshots and trials of the page "Carte"
// (no tile is ever downloaded).
//   vorn-make-tiles FOLDER SOUTH WEST NORTH EAST ZMIN ZMAX [--numbered]
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "tests/support/generated_tiles.h"

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: vorn-make-tiles FOLDER SOUTH WEST NORTH EAST ZMIN ZMAX [--numbered]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const auto keys = vorn::testing::tiles_covering(std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4]),
                                                  std::atof(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]));
  const bool numbered = argc > 8 && std::string(argv[8]) == "--numbered";
  if (!vorn::testing::write_tile_folder(QString::fromLocal8Bit(argv[1]), keys, !numbered)) {
    std::fprintf(stderr, "vorn-make-tiles: cannot write into %s\n", argv[1]);
    return 1;
  }
  std::fprintf(stderr, "vorn-make-tiles: %zu tiles\n", keys.size());
  return 0;
}
