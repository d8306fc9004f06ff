#pragma once
// Files in tests: the source tree's data, and whole files read and written
// byte for byte.
#include <string>
#include <string_view>

namespace vorn::testing {

// A file of the source tree, by its path from the tree's root (the root is
// $VORN_SOURCE_DIR, which every test program sets, else the tree this library
// was built from).
std::string source_path(const std::string& relative);

// Every byte of a file; "" when it cannot be read.
std::string read_file(const std::string& path);

// Writes `bytes` as the whole file, byte for byte.
void write_file(const std::string& path, std::string_view bytes);

}  // namespace vorn::testing
