#pragma once
// The command-line options of the station (start-up in one click, and whole
// runs checked from scripts).
#include <optional>
#include <string>

namespace vorn {

struct Options {
  std::optional<std::string> replay;  // --replay FILE
  bool open_link = false;             // --open-link
  std::optional<std::string> dump;    // --dump FILE
  std::optional<int> quit_after_ms;   // --quit-after MS
  std::optional<std::string> page;    // --page NAME
  bool password_hash = false;         // --password-hash
  bool help = false;
  std::string error;  // set when the command line is not understood
};

Options parse_options(int argc, char** argv);
std::string help_text();

// Reads a password on standard input and prints the settings line that
// stores its salted hash. Returns the exit code.
int print_password_hash();

}  // namespace vorn
