/*
 * Parses the command line into an Options value without acting on it, and hashes a password read
 * from standard input. Parsing keeps the first problem as text in the error field, which the
 * caller has to look at before it trusts the other fields. The password part shares no state with
 * the parser. It prints the settings line alone on standard output, while the prompt and the
 * refusal go to standard error, so the output can be redirected to a file.
 */
#include "app/automation.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "app/password.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

namespace vorn {

std::string help_text() {
  return "Usage: vorn-station [options]\n"
         "Ground station of the VORN board: decodes the downlink of a TNC on a serial port\n"
         "(telemetry frames, GGA fixes, APRS position reports), shows it live and journals it.\n"
         "\n"
         "Options:\n"
         "  --replay FILE     after start-up, replay FILE as the \"Rejoue\" button does\n"
         "                    (FILE stands for the operator's choice; no dialog is shown, and\n"
         "                    with the link open the question before it is answered yes)\n"
         "  --open-link       after start-up, do what a click on \"Port serie\" does\n"
         "  --page NAME       open the page whose tab reads NAME at start (\"Vol\", \"Carte\",\n"
         "                    \"mesure 3\"...; the window opens on \"Commandes\" otherwise)\n"
         "  --dump FILE       when the program ends, write the state of the displays to FILE (JSON)\n"
         "  --quit-after MS   end the program MS milliseconds after the start-up actions (0: at once);\n"
         "                    message boxes are then not waited for: their text goes to standard\n"
         "                    error after \"message: \" (a question is answered yes)\n"
         "  --password-hash   read a password on standard input, print the settings line that\n"
         "                    stores its salted hash, and exit; the line goes at the top of the\n"
         "                    settings file (or under [General]), before any other group\n"
         "  --help            show this text and exit\n"
         "\n"
         "Start-up actions run in the order --open-link, then --replay.\n"
         "Files: RS232.cfg and Equation.txt are read from the working directory; journals are\n"
         "written there. Settings: vorn-station.ini in the working directory, or the file named\n"
         "by VORN_STATION_SETTINGS ([ports] COMn=/dev/ttyUSB0; the command password's hash).\n";
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        o.error = std::string(name) + " needs a value";
        return nullptr;
      }
      // Moving i here consumes the value, so the loop does not read it again as an option. It is
      // taken as it stands, even with a leading dash: "--replay --help" replays a file named
      // "--help".
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--open-link") {
      o.open_link = true;
    } else if (a == "--password-hash") {
      o.password_hash = true;
    } else if (a == "--replay") {
      if (const char* v = value("--replay")) o.replay = v;
    } else if (a == "--page") {
      if (const char* v = value("--page")) o.page = v;
    } else if (a == "--dump") {
      if (const char* v = value("--dump")) o.dump = v;
    } else if (a == "--quit-after") {
      if (const char* v = value("--quit-after")) {
        char* end = nullptr;
        long ms = std::strtol(v, &end, 10);
        // end == v catches text with no digits and *end catches a tail: "1500" passes, "15s" and
        // "-1" do not. The upper bound is the largest 32-bit int, so the cast below keeps the
        // value.
        if (end == v || *end != '\0' || ms < 0 || ms > 2147483647L)
          o.error = std::string("--quit-after needs a number of milliseconds, not \"") + v + "\"";
        else
          o.quit_after_ms = static_cast<int>(ms);
      }
    } else if (a.rfind("-", 0) == 0 && a.rfind("-platform", 0) != 0 && a.rfind("-style", 0) != 0) {
      // Words starting with -platform or -style are left for Qt. Words without a dash are passed
      // over, which lets "offscreen" through in "-platform offscreen".
      o.error = "unknown option " + std::string(a);
    }
    if (!o.error.empty()) break;
  }
  return o;
}

int print_password_hash() {
  // From a terminal the password is asked for without echo.
  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  termios saved{};
  // True only when the terminal's settings were really read, since saved is written back at the
  // end and must hold them by then.
  const bool quiet = terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (quiet) {
    termios silent = saved;
    // Only the echo goes; line editing stays as it was. TCSAFLUSH also drops what was typed before
    // the prompt.
    silent.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    std::fputs("mot de passe: ", stderr);
    std::fflush(stderr);
  }
  std::string password;
  const bool got = static_cast<bool>(std::getline(std::cin, password));
  if (quiet) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
  }
  // A line piped from a CRLF file keeps its carriage return, which would otherwise become part of
  // the hashed password. A line holding nothing else turns empty and is refused below.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (!got || password.empty()) {
    std::cerr << "vorn-station: no password on standard input\n";
    return 2;
  }
  std::string hash = hash_password(password);
  // sodium_memzero is not optimised away as a plain memset before destruction could be. It has to
  // follow the hashing, which still needs the text.
  sodium_memzero(password.data(), password.size());
  // Quoted, so that the settings file reads the commas of the hash as text.
  std::cout << kPasswordSetting << "=\"" << hash << "\"\n";
  return 0;
}

}  // namespace vorn
