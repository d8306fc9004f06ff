/*
 * Locates files of the source tree and moves whole files to and from strings. Both streams are
 * binary, so line endings and zero bytes pass through unchanged.
 */
#include "tests/support/test_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vorn::testing {

std::string source_path(const std::string& relative) {
  const char* root = std::getenv("VORN_SOURCE_DIR");
  if (root == nullptr) root = VORN_SUPPORT_SOURCE_DIR;
  return std::string(root) + "/" + relative;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace vorn::testing
