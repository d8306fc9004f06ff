// vorn-sim: a simulated VORN payload and its TNC. It sends the downlink of a
// whole balloon flight (GGA fixes, telemetry frames, APRS position reports)
// and obeys the uplink commands, on a pseudo-terminal of its own or on a
// device or file.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <iostream>
#include <limits>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/time.h>
#include <unistd.h>

#include "tools/vorn-sim/downlink.h"
#include "tools/vorn-sim/flight.h"
#include "tools/vorn-sim/link.h"
#include "tools/vorn-sim/noise.h"
#include "tools/vorn-sim/sentences.h"
#include "tools/vorn-sim/truth.h"
#include "tools/vorn-sim/uplink.h"

namespace {

using namespace vornsim;

// Set by the handler and read by the loops of main. The handler does nothing else, since little
// more than a write to a volatile sig_atomic_t is allowed there.
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

// The defaults in parentheses are typed by hand: a changed default in Options has to be changed
// here as well.
const char* kHelp =
    "Usage: vorn-sim [options] [PATH]\n"
    "A VORN payload and its TNC in a box: sends the downlink of a balloon flight and\n"
    "obeys the uplink commands.\n"
    "\n"
    "Without PATH it opens a pseudo-terminal, prints its device path on standard output\n"
    "and starts the flight when a program opens that device; it ends when that program\n"
    "closes it. With PATH it writes to that device or file (\"-\": standard output).\n"
    "\n"
    "Each second of flight brings a GGA fix and a telemetry frame; every 30 s an APRS\n"
    "position report follows. Lines end with CR LF. The flight climbs at about 5 m/s to a\n"
    "burst near 30 km, falls under a parachute that slows as the air thickens, and drifts\n"
    "with a wind that changes with height only (unless --gusts or --shear).\n"
    "\n"
    "Uplink: the TNC starts in command mode; \"CONV\" puts it in converse mode, after which\n"
    "the board obeys !S1vvv! and !S2vvv! (servo positions, shown in measures 6 and 7 as\n"
    "25 mV a step) and !Cns! (channel n on or off; channel 1 is on for s = 0, the others\n"
    "for s = 1). The frame's two status characters show the channels that are on as a\n"
    "hex bit mask (channel n is bit n-1): 00 at start. Ctrl-C returns to command mode.\n"
    "\n"
    "Options:\n"
    "  --lat DEG         launch latitude, decimal degrees, north positive (45.75)\n"
    "  --lon DEG         launch longitude, east positive (4.85)\n"
    "  --alt M           launch altitude in metres (150)\n"
    "  --burst M         burst altitude (drawn from the seed near 30000)\n"
    "  --ascent M/S      ascent rate (5)\n"
    "  --descent M/S     descent rate under the parachute at sea level (5); higher up it\n"
    "                    is this times sqrt(rho0 / rho(h)) in the standard atmosphere\n"
    "  --descent-high M/S the sea-level-equivalent rate above 20 km (as --descent): a\n"
    "                    parachute that falls faster high up, as real ones do; from\n"
    "                    8 to 20 km the rate goes from --descent to this one\n"
    "  --chute-delay S   the parachute opens S seconds after the burst (0); until\n"
    "                    then the payload falls at --free-fall\n"
    "  --no-chute        the parachute never opens\n"
    "  --free-fall M/S   the sea-level-equivalent rate without the parachute (15)\n"
    "  --gusts           add slow random gusts: the wind then changes with time, not\n"
    "                    only with height\n"
    "  --shear M/S       add a layer of wind blowing north, M/S at its centre, 1.5 km\n"
    "                    thick, 2 km above the launch at the launch and rising with\n"
    "                    time: the descent meets other winds than the ascent (0)\n"
    "  --shear-rise M/H  how fast the layer rises, metres an hour (1500)\n"
    "  --seed N          seed of every random part (1)\n"
    "  --utc HHMMSS      UTC time of the launch (now)\n"
    "  --speed F         time factor: F seconds of flight each second, bytes at F times the\n"
    "                    baud rate; 0: as fast as the link takes them (1)\n"
    "  --baud B          line speed the bytes are paced at (9600)\n"
    "  --noise RATE      share of lines damaged by radio noise, 0 to 1: cut short,\n"
    "                    flipped bits, lost characters (0)\n"
    "  --pad S           wait S seconds on the ground before the launch (0)\n"
    "  --duration S      end after S seconds of flight\n"
    "  --after-landing S end S seconds of flight after the touchdown\n"
    "  --lines N         end after N lines\n"
    "  --callsign CALL   source of the APRS reports (N0CALL-11)\n"
    "  --path-file FILE  also write the pseudo-terminal's path to FILE\n"
    "  --truth FILE      at the end, write what really happened to FILE as JSON: the\n"
    "                    launch, burst and landing times (UTC seconds of the day), the\n"
    "                    burst's altitude and position, the landing's position (null\n"
    "                    for what did not happen)\n"
    "  --quiet           no log on standard error\n"
    "  --help            this text\n"
    "\n"
    "It ends on SIGTERM or SIGINT. A slow reader never holds it up: lines that cannot\n"
    "leave are dropped, oldest first, as a radio would lose them.\n";

// An empty optional means the option was not given, which differs from a given 0: --duration 0
// still sends second 0. A non-empty error means that the command line was refused.
struct Options {
  FlightParams flight;
  std::optional<double> utc;
  double speed = 1.0;
  int baud = 9600;
  double noise = 0;
  std::optional<double> duration;
  std::optional<double> after_landing;
  std::optional<long> lines;
  std::string truth_file;
  std::string callsign = "N0CALL-11";
  std::string path;
  std::string path_file;
  bool quiet = false;
  bool help = false;
  std::string error;
};

// The whole string must be a number: an empty one leaves end at s, and text after the number
// leaves end short of the terminator.
bool to_double(const char* s, double& out) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  return end != s && *end == '\0';
}

// Colons are dropped first, so "12:34:56.5" becomes "123456.5" and gives 12 * 3600 + 34 * 60 +
// 56.5 = 45296.5 seconds of the day. On failure out keeps its value.
bool parse_utc(const std::string& s, double& out) {
  std::string d;
  for (char c : s)
    if (c != ':') d += c;
  if (d.size() < 6) return false;
  // Checking the first six characters keeps std::stoi below from throwing, and keeps a sign out of
  // the seconds. What follows them, such as a fraction, is left to to_double.
  for (std::size_t i = 0; i < 6; ++i)
    if (d[i] < '0' || d[i] > '9') return false;
  const int h = std::stoi(d.substr(0, 2)), m = std::stoi(d.substr(2, 2));
  double sec = 0;
  if (!to_double(d.substr(4).c_str(), sec)) return false;
  if (h > 23 || m > 59 || sec >= 60) return false;
  out = h * 3600.0 + m * 60.0 + sec;
  return true;
}

// Reads the arguments from left to right and stops at the first error, which is left in the result
// for main to print.
Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc && o.error.empty(); ++i) {
    const std::string a = argv[i];
    // Takes the next argument and moves i past it, so that the loop does not read the value as an
    // option. Call it once per option.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        o.error = a + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    // Stores the number only when it lies within lo and hi, both included. Otherwise out keeps its
    // default and error is set.
    auto number = [&](double& out, double lo, double hi) {
      const char* v = value();
      if (!v) return;
      double d = 0;
      if (!to_double(v, d) || d < lo || d > hi)
        o.error = a + " needs a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" + v + "\"";
      else
        out = d;
    };
    // Scratch for the options whose target is not a plain double. After a refused value it is
    // still copied to the target, but error is then set and main does not start the flight.
    double d = 0;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--lat") {
      number(o.flight.lat, -89.9, 89.9);
    } else if (a == "--lon") {
      number(o.flight.lon, -180, 180);
    } else if (a == "--alt") {
      number(o.flight.ground_alt, -400, 8000);
    } else if (a == "--burst") {
      number(o.flight.burst_alt, 100, 45000);
    } else if (a == "--ascent") {
      number(o.flight.ascent_rate, 0.5, 20);
    } else if (a == "--descent") {
      number(o.flight.descent_rate, 0.5, 100);
    } else if (a == "--descent-high") {
      number(o.flight.descent_rate_high, 0.5, 100);
    } else if (a == "--chute-delay") {
      number(o.flight.chute_delay, 0, 1e6);
    } else if (a == "--no-chute") {
      o.flight.no_chute = true;
    } else if (a == "--free-fall") {
      number(o.flight.free_fall_rate, 0.5, 200);
    } else if (a == "--gusts") {
      o.flight.gusts = true;
    } else if (a == "--shear") {
      number(o.flight.shear_speed, -100, 100);
    } else if (a == "--shear-rise") {
      number(o.flight.shear_rise, -100000, 100000);
    } else if (a == "--seed") {
      if (const char* v = value()) {
        char* end = nullptr;
        o.flight.seed = std::strtoull(v, &end, 10);
        if (end == v || *end) o.error = "--seed needs a whole number, not \"" + std::string(v) + "\"";
      }
    } else if (a == "--utc") {
      if (const char* v = value()) {
        if (parse_utc(v, d))
          o.utc = d;
        else
          o.error = "--utc needs a time HHMMSS, not \"" + std::string(v) + "\"";
      }
    } else if (a == "--speed") {
      number(o.speed, 0, 10000);
    } else if (a == "--baud") {
      // The upper limit keeps the conversion to int in range.
      number(d, 50, 4000000);
      o.baud = static_cast<int>(d);
    } else if (a == "--noise") {
      number(o.noise, 0, 1);
    } else if (a == "--pad") {
      number(o.flight.pad_time, 0, 1e6);
    } else if (a == "--duration") {
      number(d, 0, 1e9);
      o.duration = d;
    } else if (a == "--after-landing") {
      number(d, 0, 1e9);
      o.after_landing = d;
    } else if (a == "--lines") {
      number(d, 0, 1e12);
      o.lines = static_cast<long>(d);
    } else if (a == "--callsign") {
      if (const char* v = value()) o.callsign = v;
      // Blanks and control characters are refused by the comparison with the space. The cast
      // matters where char is signed: bytes above 127 would be negative and be refused too.
      for (char c : o.callsign)
        if (c == '!' || c == '{' || c == '$' || c == '>' || c == ':' || static_cast<unsigned char>(c) <= ' ')
          o.error = "--callsign: no blanks nor any of ! { $ > : in a callsign";
    } else if (a == "--truth") {
      if (const char* v = value()) o.truth_file = v;
    } else if (a == "--path-file") {
      if (const char* v = value()) o.path_file = v;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a.size() > 1 && a[0] == '-') {
      o.error = "unknown option " + a;
    } else if (o.path.empty()) {
      // A lone "-" also arrives here, since the test for unknown options asks for more than one
      // character. Link::open_path takes it as standard output.
      o.path = a;
    } else {
      o.error = "more than one PATH: " + a;
    }
  }
  return o;
}

// Unix time counts 86400 seconds to each day, so the remainder is the second of the UTC day. The
// fraction of a second is left out.
double utc_now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec % 86400);
}

// Written beside the target and then renamed, so that a program watching for the file does not
// find it half written. The result of fclose counts because buffered text may reach the disk only
// then.
bool write_path_file(const std::string& file, const std::string& path) {
  const std::string tmp = file + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "%s\n", path.c_str());
  if (std::fclose(f) != 0) return false;
  return std::rename(tmp.c_str(), file.c_str()) == 0;
}

// Bytes waiting to leave, a line at a time so that a full link loses whole
// lines. The first line may have left in part already.
class Backlog {
 public:
  // The size is added before the move, after which the string's content can no longer be relied
  // on.
  void push(std::string line) {
    bytes_ += line.size();
    lines_.push_back(std::move(line));
  }
  // Drops whole lines after the first until at most cap bytes wait.
  long trim(std::size_t cap) {
    // The first line stays because its beginning may be on the wire already, and removing its rest
    // would join that beginning to another line. With lines of 80, 70 and 60 bytes and a cap of
    // 150, the 70 goes and 140 bytes remain. A single line stays even when it exceeds the cap.
    long dropped = 0;
    while (bytes_ > cap && lines_.size() > 1) {
      bytes_ -= lines_[1].size();
      lines_.erase(lines_.begin() + 1);
      ++dropped;
    }
    return dropped;
  }
  bool empty() const { return lines_.empty(); }
  std::size_t bytes() const { return bytes_; }
  // Up to n bytes from the front, taken from the first line only.
  std::string_view front(std::size_t n) const {
    // The backlog must not be empty. The view points into the stored line, so use it before the
    // next trim or consume.
    const std::string& l = lines_.front();
    return std::string_view(l).substr(offset_, n);
  }
  // n must not exceed the size of the last front(). After 64 bytes of an 80-byte line the offset
  // is 64 and front() gives the other 16; once these are consumed the line goes and the next
  // starts at 0.
  void consume(std::size_t n) {
    offset_ += n;
    bytes_ -= n;
    if (offset_ >= lines_.front().size()) {
      lines_.pop_front();
      offset_ = 0;
    }
  }

 private:
  std::deque<std::string> lines_;
  std::size_t offset_ = 0;
  std::size_t bytes_ = 0;  // waiting, the part of the first line already sent excluded
};

}  // namespace

// Opens the link, waits for a reader if it is a pseudo-terminal, then runs flight, output and
// uplink in one thread until a limit, a signal or the loss of the link ends the loop. Returns 2
// for a bad command line, 1 when the link cannot be opened or a requested file cannot be written,
// and 0 otherwise, a lost link included.
int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  // Tested before the error, so --help still prints the text when a later argument is wrong.
  if (o.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (!o.error.empty()) {
    std::fprintf(stderr, "vorn-sim: %s (see --help)\n", o.error.c_str());
    return 2;
  }
  // The log goes to standard error because standard output carries the device path or, with "-",
  // the downlink itself.
  auto log = [&](const std::string& s) {
    if (!o.quiet) std::fprintf(stderr, "vorn-sim: %s\n", s.c_str());
  };

  // No SA_RESTART among the flags: a signal cuts the sleeps and polls short, and the loops then
  // see g_stop at once.
  struct sigaction sa{};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // Without this, writing to a pipe whose reader has left would kill the process. Ignored, it
  // makes the write fail, write_some returns -1, and the truth file is still written.
  signal(SIGPIPE, SIG_IGN);

  std::string error;
  std::unique_ptr<Link> link = o.path.empty() ? Link::open_pty(error) : Link::open_path(o.path, o.baud, error);
  if (!link) {
    std::fprintf(stderr, "vorn-sim: %s\n", error.c_str());
    return 1;
  }
  if (link->kind() == Link::Kind::Pty) {
    // Flushed at once: standard output is buffered when it is a pipe, and the program that reads
    // the path must have it before it can open the device and end the wait below.
    std::printf("%s\n", link->slave_path().c_str());
    std::fflush(stdout);
    if (!o.path_file.empty() && !write_path_file(o.path_file, link->slave_path())) {
      std::fprintf(stderr, "vorn-sim: cannot write %s\n", o.path_file.c_str());
      return 1;
    }
    log("waiting for a program to open " + link->slave_path());
    while (!g_stop && !link->peer_present()) sleep_seconds(0.02);
    // Stopped before the flight began: there is no truth to write and no summary to log.
    if (g_stop) return 0;
  }

  Uplink uplink;
  // Read after the wait, so that the default time is that of the reader's arrival and not that of
  // the program's start.
  const double utc0 = o.utc ? *o.utc : utc_now();
  Downlink downlink(o.flight, utc0, o.noise, o.callsign);
  // A reference, not a copy: the loop looks through it at the phase and truth that next_second()
  // brings up to date.
  Flight& flight = downlink.flight();
  {
    char buf[200];
    std::snprintf(buf, sizeof buf, "launch at %.5f %.5f, %.0f m; burst expected at %.0f m; time factor %g",
                  o.flight.lat, o.flight.lon, o.flight.ground_alt, flight.burst_alt, o.speed);
    log(buf);
  }

  const bool paced = o.speed > 0;
  // Ten bits on the line for each byte, start and stop bits included: 9600 baud at --speed 2 gives
  // 1920 bytes a second.
  const double byte_rate = o.baud / 10.0 * o.speed;  // bytes per wall second
  constexpr std::size_t kBacklogCap = 16384;           // paced: beyond this, old lines are dropped
  constexpr std::size_t kFastLowWater = 4096;          // unpaced: the next second waits until below
  const double start = monotonic_seconds();
  // credit is the number of bytes that may leave now. It is a double so that fractions of a byte
  // carry over from one pass to the next.
  double credit = 0, credit_time = start;
  long next_second = 0;
  // lines counts what was queued, including lines that trim() drops later.
  long lines = 0, dropped = 0;
  bool generating = true, gone = false;
  bool told_full = false;  // the first full link is logged, once
  // When the hang-up was first seen, or negative while the other end is open.
  double hup_since = -1;
  Phase last_phase = flight.phase;
  char buf[4096];

  Backlog backlog;

  // Each pass queues the seconds that are due, writes what credit and link allow, reads the
  // uplink, checks for a hang-up and then sleeps. Nothing but the sleep at the end and the short
  // one during a hang-up holds a running flight up.
  while (!g_stop) {
    const double now = monotonic_seconds();

    // Lines of the seconds of flight that are due.
    const double flight_time = paced ? (now - start) * o.speed : std::numeric_limits<double>::infinity();
    // After a late pass several seconds may be due: at --speed 10, 0.35 s after the start,
    // flight_time is 3.5 and seconds 0 to 3 are made. Unpaced, flight_time is infinite and only
    // the low-water mark holds the loop back.
    while (generating && next_second <= flight_time && (paced || backlog.bytes() < kFastLowWater)) {
      // The limit itself is still sent: --duration 10 gives seconds 0 to 10. What is queued leaves
      // before the program ends.
      if (o.duration && next_second > *o.duration) {
        generating = false;
        break;
      }
      // Has no effect until the landing has happened, so a flight that has not come down yet is
      // not cut by it.
      if (o.after_landing && flight.truth.landing.happened &&
          static_cast<double>(next_second) > flight.truth.landing.t + *o.after_landing) {
        generating = false;
        break;
      }
      // The board is passed as it stands now, so a command read in an earlier pass shows from this
      // second on.
      std::vector<std::string> out = downlink.next_second(uplink.board());
      if (flight.phase != last_phase) {
        char ev[120];
        if (flight.phase == Phase::Ascent)
          std::snprintf(ev, sizeof ev, "t=%.1f s: launch", flight.truth.launch.t);
        else if (flight.phase == Phase::Descent)
          std::snprintf(ev, sizeof ev, "t=%.1f s: burst at %.0f m", flight.truth.burst.t, flight.truth.burst.alt);
        else
          std::snprintf(ev, sizeof ev, "t=%.1f s: landed at %.0f m", flight.truth.landing.t, flight.alt);
        log(ev);
        last_phase = flight.phase;
      }
      for (std::string& l : out) {
        // Checked for each line, so the limit holds exactly even when it falls among the lines of
        // one second.
        if (o.lines && lines >= *o.lines) {
          generating = false;
          break;
        }
        backlog.push(std::move(l));
        ++lines;
      }
      // Only a paced flight loses lines, since its clock does not wait for the reader. An unpaced
      // one stops making lines instead.
      if (paced) dropped += backlog.trim(kBacklogCap);
      if (paced && dropped > 0 && !told_full) {
        log("the link is full: the oldest lines are dropped");
        told_full = true;
      }
      ++next_second;
    }

    // Bytes out, at the paced rate.
    if (paced) {
      // Credit grows with the time passed but is capped at a tenth of a second's bytes, or 64 if
      // that is more, so that a stall is not followed by a burst. At 9600 baud and --speed 1 the
      // cap is 96 bytes.
      credit = std::min(credit + (now - credit_time) * byte_rate, std::max(64.0, byte_rate * 0.1));
      credit_time = now;
    }
    bool link_full = false;
    while (!backlog.empty()) {
      // The size of buf only serves as a limit on the chunk here; the bytes are written straight
      // from the backlog.
      std::size_t n = sizeof buf;
      if (paced) n = std::min<std::size_t>(n, static_cast<std::size_t>(credit));
      // Less than one byte of credit: stop before the write, whose result of 0 would be taken for
      // a full link.
      if (n == 0) break;
      const std::string_view chunk = backlog.front(n);
      const long w = link->write_some(chunk.data(), chunk.size());
      if (w < 0) {
        gone = true;
        break;
      }
      if (w == 0) {
        // Makes the poll below wait for room. When paced, a full link is logged only once lines
        // are lost, so a short stall passes in silence.
        link_full = true;
        if (!paced && !told_full) {
          log("the link is full: waiting for the reader");
          told_full = true;
        }
        break;
      }
      // The link may take only part of the chunk; the rest stays at the front for the next turn.
      backlog.consume(static_cast<std::size_t>(w));
      if (paced) credit -= static_cast<double>(w);
    }
    if (gone) break;
    if (!generating && backlog.empty()) {
      // The last bytes may still wait in the terminal's buffer, and closing a pseudo-terminal
      // would lose them. The limit keeps a reader that has stopped from holding up the end.
      link->drain(2.0);
      break;
    }

    // Uplink.
    for (;;) {
      // Reads until nothing is left. A link without an uplink gives 0 at once. buf is free for
      // this, as the output above does not store anything in it.
      const long r = link->read_some(buf, sizeof buf);
      if (r < 0) {
        gone = true;
        break;
      }
      if (r == 0) break;
      for (const std::string& l : uplink.feed(std::string_view(buf, static_cast<std::size_t>(r)))) log(l);
    }
    if (gone) break;

    // The other end of the pseudo-terminal: closed for half a second means gone.
    if (link->kind() == Link::Kind::Pty) {
      if (!link->peer_present()) {
        // The delay lets a program close the device and open it again without ending the flight.
        if (hup_since < 0) hup_since = now;
        if (now - hup_since > 0.5) {
          log("the other side closed the link");
          break;
        }
        // Skips the poll below, which would return at once for as long as the hang-up lasts and
        // turn the loop into a busy one. The flight's clock runs on meanwhile.
        sleep_seconds(0.02);
        continue;
      }
      hup_since = -1;
    }

    // Sleep until the next second of flight, more credit, or the link.
    double wait = 0.05;
    // Wall time until the next second is due: at --speed 10, second 4 is due at 0.4 s, so 0.35 s
    // after the start the wait is 0.05 s. A negative result becomes 0 ms below.
    if (paced && generating) wait = std::min(wait, (static_cast<double>(next_second) / o.speed) - (now - start));
    if (paced && !backlog.empty() && credit < 1) wait = std::min(wait, (1 - credit) / byte_rate);
    // Unpaced, the next pass follows at once while there is work, unless the link is full; then
    // the poll waits for room.
    if (!paced && !link_full && (generating || !backlog.empty())) wait = 0;
    // POLLOUT is asked for only when the link is full. A link with room would otherwise end each
    // poll at once.
    pollfd p{link->fd(), static_cast<short>((link->reads_uplink() ? POLLIN : 0) | (link_full ? POLLOUT : 0)), 0};
    // Rounded up, since waking just before the due time would cost an extra pass: 0.6 ms becomes 1
    // ms.
    const int ms = wait <= 0 ? 0 : static_cast<int>(wait * 1000.0) + 1;
    if (p.events != 0)
      poll(&p, 1, ms);
    else
      sleep_seconds(ms / 1000.0);
  }

  // Reached however the loop ended, so a flight cut short by a signal or a lost link leaves its
  // truth as well.
  if (!o.truth_file.empty() && !write_truth(o.truth_file, flight.truth, utc0, o.flight.ground_alt)) {
    std::fprintf(stderr, "vorn-sim: cannot write %s\n", o.truth_file.c_str());
    return 1;
  }
  char end[200];
  // next_second is one past the last second made: 11 after seconds 0 to 10, shown as 10.
  std::snprintf(end, sizeof end, "%ld lines in %ld s of flight (%ld damaged by noise, %ld dropped on a full link)",
                lines, next_second > 0 ? next_second - 1 : 0L, downlink.damaged(), dropped);
  log(end);
  return 0;
}
