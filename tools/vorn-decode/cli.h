#pragma once
// The command line of vorn-decode.
#include <ostream>
#include <string>
#include <vector>

namespace vorn::decode {

std::string help_text();

// Runs the program on `args` (without the program name). `out` receives the
// output unless -o names a file; `err` the messages and the summary. Returns
// the exit status: 0, 1 when an input could not be read, 2 when the command
// line is wrong or the output cannot be written.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vorn::decode
