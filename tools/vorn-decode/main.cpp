// vorn-decode: headless decoding and export of journals.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/vorn-decode/cli.h"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe gives a write error, reported as such
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return vorn::decode::run(args, std::cout, std::cerr);
}
