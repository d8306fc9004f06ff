/*
 * Runs a station process in a scratch directory, feeds it a synthetic downlink and reads back what
 * it left behind. StationDir writes the configuration the station starts from, and Station
 * launches it there and watches it through /proc, signals and output files. flight_lines() builds
 * the expected lines, wire_bytes() turns them into serial bytes and StreamWriter pushes those from
 * its own thread. JournalFollower counts records while the journal grows, and parse_journal()
 * splits the finished file so that it can be compared with the lines sent. The directory and its
 * port mapping must exist before the station starts.
 */
#include "tests/e2e/faults/station_harness.h"
#include "tests/support/json_difference.h"
#include "tests/support/station_process.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace faults {
namespace {

// Compared byte for byte with the start of a file; journals() recognises a journal by this and not
// by its name.
constexpr std::string_view kJournalHeader = "Fichier de telemesure";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// snprintf returns the length it wanted, so the clamp cuts a long text to the 255 characters that
// fit and turns an error (negative) into an empty string.
std::string printf_text(const char* format, auto... args) {
  char buf[256];
  const int n = std::snprintf(buf, sizeof buf, format, args...);
  return std::string(buf, std::size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
}

QString q(const std::string& s) { return QString::fromLocal8Bit(s.data(), qsizetype(s.size())); }

// ddmm.mmmm (or dddmm.mmmm) of an unsigned angle in degrees.
std::string nmea_angle(double degrees, int degree_digits) {
  // The fraction is rounded once, as a count of ten-thousandths of a minute, and then split, so
  // the four decimals cannot overflow to 10000. For 48.85 with two digits: 0.85 * 600000 = 510000,
  // minutes 51, fraction 0, text "4851.0000".
  const int whole = int(degrees);
  const long ten_thousandths = std::lround((degrees - whole) * 60.0 * 10000.0);
  const int minutes = int(ten_thousandths / 10000);
  const int fraction = int(ten_thousandths % 10000);
  return printf_text(degree_digits == 2 ? "%02d%02d.%04d" : "%03d%02d.%04d", whole, minutes, fraction);
}

// ddmm.mm (or dddmm.mm), as an APRS report writes it.
std::string aprs_angle(double degrees, int degree_digits) {
  // Same split with hundredths: 2.36 with three digits gives 0.36 * 6000 = 2160, hence "00221.60".
  const int whole = int(degrees);
  const long hundredths = std::lround((degrees - whole) * 60.0 * 100.0);
  return printf_text(degree_digits == 2 ? "%02d%02ld.%02ld" : "%03d%02ld.%02ld", whole, hundredths / 100,
                     hundredths % 100);
}

// The checksum is the XOR of the characters between "$" and "*", both excluded. A body "AB" gives
// 0x41 ^ 0x42 = 0x03, so the sentence is "$AB*03".
std::string with_checksum(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  return "$" + body + printf_text("*%02X", unsigned(sum));
}

}  // namespace

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The condition is tested before the first sleep and once more after the deadline, so one that
// came true during the last sleep still counts.
bool wait_until(const std::function<bool()>& done, int timeout_ms, int step_ms) {
  const auto start = Clock::now();
  while (true) {
    if (done()) return true;
    if (ms_since(start) > timeout_ms) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
  }
}

// ---------------------------------------------------------------- StationDir

StationDir::StationDir() {
  std::ofstream(file("RS232.cfg"), std::ios::binary) << "1\r\n9600\r\nN\r\n8\r\n1\r\n";
}

std::string StationDir::path() const { return dir_.path().toStdString(); }

std::string StationDir::file(std::string_view name) const { return path() + "/" + std::string(name); }

void StationDir::map_com1(const std::string& device) const {
  // Truncation makes a second call replace the earlier mapping instead of adding to it.
  std::ofstream(file("vorn-station.ini"), std::ios::binary | std::ios::trunc) << "[ports]\nCOM1=" << device << "\n";
}

// Returns bare names in name order; file() turns one into a path.
std::vector<std::string> StationDir::journals() const {
  std::vector<std::string> out;
  const QStringList names = QDir(dir_.path()).entryList(QDir::Files, QDir::Name);
  for (const QString& name : names) {
    const std::string n = name.toStdString();
    // lstat judges a symbolic link itself, so a link to a device is skipped without being opened.
    struct stat st {};
    if (::lstat(file(n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // never read a device
    std::ifstream in(file(n), std::ios::binary);
    std::string start(kJournalHeader.size(), '\0');
    // A file shorter than the header fails the read and is left out, so a journal just created may
    // not be listed yet.
    if (in.read(start.data(), std::streamsize(start.size())) && start == kJournalHeader) out.push_back(n);
  }
  return out;
}

// ---------------------------------------------------------------- Station

Station::Station(const StationDir& dir) : dir_(dir) {
  QProcessEnvironment env = vorn::testing::station_environment(q(dir.path()));
  env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  process_.setProcessEnvironment(env);
  process_.setWorkingDirectory(q(dir.path()));
  // Output goes to files, not pipes: the station cannot block on a full pipe, and stderr_text()
  // can read the text while it runs.
  process_.setStandardOutputFile(q(dir.file("station.out")));
  process_.setStandardErrorFile(q(dir.file("station.err")));
}

Station::~Station() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

bool Station::start(std::optional<int> quit_after_ms, bool dump) {
  QStringList args{QStringLiteral("--open-link")};
  if (dump) args << QStringLiteral("--dump") << QStringLiteral("out.json");
  args << QStringLiteral("--quit-after") << QString::number(quit_after_ms.value_or(3600 * 1000));
  process_.start(QStringLiteral(VORN_STATION_BINARY), args);
  return process_.waitForStarted(60000);
}

// Asks for a normal end with SIGTERM. On a timeout it returns false and leaves the process
// running.
bool Station::stop(int timeout_ms) {
  if (process_.state() == QProcess::NotRunning) return true;
  process_.terminate();
  return process_.waitForFinished(timeout_ms);
}

bool Station::limit_file_size(rlim_t bytes) {
  const pid_t p = pid();
  rlimit r{};
  if (p <= 0 || ::prlimit(p, RLIMIT_FSIZE, nullptr, &r) != 0) return false;
  // The soft limit alone is lowered, and no higher than the hard one. Leaving the hard limit
  // untouched is what lets lift_file_size_limit() raise it again without privileges.
  r.rlim_cur = std::min(bytes, r.rlim_max);
  return ::prlimit(p, RLIMIT_FSIZE, &r, nullptr) == 0;
}

bool Station::lift_file_size_limit() {
  const pid_t p = pid();
  rlimit r{};
  if (p <= 0 || ::prlimit(p, RLIMIT_FSIZE, nullptr, &r) != 0) return false;
  r.rlim_cur = r.rlim_max;
  return ::prlimit(p, RLIMIT_FSIZE, &r, nullptr) == 0;
}

pid_t Station::pid() const { return pid_t(process_.processId()); }

bool Station::running() {
  process_.waitForFinished(0);  // lets QProcess notice an end
  return process_.state() == QProcess::Running;
}

bool Station::wait_finished(int timeout_ms) {
  // waitForFinished() returns false for a process that has already ended, so the state is tested
  // first.
  return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeout_ms);
}

// SIGKILL gives the station no chance to flush, so the journal keeps just what it had already
// handed to the kernel.
void Station::kill_now() {
  if (pid() > 0) ::kill(pid(), SIGKILL);
  process_.waitForFinished(10000);
}

std::string Station::stderr_text() const { return read_file(dir_.file("station.err")); }

std::vector<std::string> Station::messages_with(std::string_view part) const {
  std::vector<std::string> out;
  std::istringstream in(stderr_text());
  for (std::string line; std::getline(in, line);)
    if (line.rfind("message: ", 0) == 0 && line.find(part) != std::string::npos) out.push_back(line);
  return out;
}

QJsonObject Station::dump() const { return vorn::testing::read_dump(dir_.file("out.json")); }

// Gives 0 once the process is gone, which is harmless to a caller that keeps a maximum.
long Station::rss_kb() const {
  std::ifstream in("/proc/" + std::to_string(pid()) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

double Station::cpu_seconds() const {
  const std::string stat = read_file("/proc/" + std::to_string(pid()) + "/stat");
  // The fields after the command name (in parentheses, which may hold blanks):
  // state is field 3, utime field 14, stime field 15.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  // The search for the last parenthesis copes with a name that contains one itself. Skipping ") "
  // puts the stream on the state, which is why the loop counts from 3.
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  // Clock ticks become seconds: 250 ticks at 100 per second are 2.5 s.
  return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// rchar counts what the process obtained through read calls on whatever descriptor, so it is not a
// count of serial bytes alone.
std::uint64_t Station::bytes_read() const {
  std::ifstream in("/proc/" + std::to_string(pid()) + "/io");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("rchar:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
  return 0;
}

// Take `before` from bytes_read() ahead of sending: with 5000 before and 200 sent, the wait ends
// at 5200. Other reads by the station count towards it too.
bool Station::wait_read(std::uint64_t before, std::size_t count, int timeout_ms) const {
  return wait_until([&] { return bytes_read() >= before + count; }, timeout_ms);
}

FileOpens::FileOpens(const std::string& path) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN);
}

FileOpens::~FileOpens() {
  if (fd_ >= 0) ::close(fd_);
}

// Drains the queued events and returns the total since construction, not since the last call. The
// descriptor is non-blocking, so an empty queue ends the loop.
std::size_t FileOpens::count() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if (e->mask & IN_OPEN) ++count_;
      // Events vary in length: a fixed part followed by `len` bytes of name.
      at += ssize_t(sizeof(inotify_event) + e->len);
    }
  }
  return count_;
}

// ---------------------------------------------------------------- journal

Journal parse_journal(const std::string& bytes) {
  // Parsing stops at the first fault, described in `problem`; the records before it stay in
  // `lines`. An empty `problem` means that the file was whole up to its last byte.
  Journal j;
  std::size_t at = bytes.find("\r\n");
  if (at == std::string::npos) {
    j.problem = "no header line";
    return j;
  }
  j.header = bytes.substr(0, at);
  at += 2;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      j.problem = "the file ends in the middle of record " + std::to_string(j.lines.size() + 1) + ": \"" +
                  bytes.substr(at, 80) + "\"";
      return j;
    }
    const std::string_view record(bytes.data() + at, end - at);
    // A record is "dd:dd:dd " and then the text, which may be empty: "10:00:00 OK" gives the time
    // "10:00:00" and the line "OK". The size test comes first to keep the indexing in bounds. A
    // lone CR or LF inside reveals torn or merged records.
    const bool stamped = record.size() >= 9 && is_digit(record[0]) && is_digit(record[1]) && record[2] == ':' &&
                         is_digit(record[3]) && is_digit(record[4]) && record[5] == ':' && is_digit(record[6]) &&
                         is_digit(record[7]) && record[8] == ' ';
    if (!stamped || record.find_first_of("\r\n") != std::string_view::npos) {
      j.problem = "record " + std::to_string(j.lines.size() + 1) + " is not a whole record: \"" +
                  std::string(record.substr(0, 80)) + "\"";
      return j;
    }
    j.times.emplace_back(record.substr(0, 8));
    j.lines.emplace_back(record.substr(9));
    at = end + 2;
  }
  return j;
}

// Reads on from the previous offset, so frequent polling of a large journal costs no more than its
// new bytes. A record counts once its line feed is there, and one line end is taken off for the
// header.
std::size_t JournalFollower::records() {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1 << 16];
  while (true) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, off_t(offset_));
    if (n <= 0) break;
    line_ends_ += std::size_t(std::count(buf, buf + n, '\n'));
    offset_ += std::uint64_t(n);
  }
  ::close(fd);
  return line_ends_ > 0 ? line_ends_ - 1 : 0;
}

// ---------------------------------------------------------------- downlink

std::vector<std::string> flight_lines(std::size_t count, unsigned seed, std::size_t first_second) {
  // The seed fixes the random walk, so a run can be repeated. One pass of the loop is one second
  // of flight and adds two to four lines; the checks after each push make the result exactly
  // `count` long.
  std::vector<std::string> out;
  out.reserve(count);
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> step(-24, 24);
  int raw[8];
  for (int& r : raw) r = std::uniform_int_distribution<int>(200, 3900)(gen);
  for (std::size_t s = first_second; out.size() < count; ++s) {
    const double t = double(s);
    const double lat = 48.85 + 0.05 * std::sin(t / 3000.0);
    const double lon = 2.36 + 0.08 * std::sin(t / 4100.0);
    const long up = long(s % 11980);  // climbs 5 m/s to 30,000 m, then falls as fast
    // The altitude starts at 100 m, peaks at 100 + 5 * 5990 = 30050 m when s is 5990, and is back
    // at 100 m when s reaches 11980.
    const double altitude = 100.0 + 5.0 * double(up < 5990 ? up : 11980 - up);
    // The clock starts at 10:00:00 (36000 s) and wraps at midnight.
    const long day = long((36000 + s) % 86400);
    const std::string gga = with_checksum(
        printf_text("GPGGA,%02ld%02ld%02ld.%02d,", day / 3600, day / 60 % 60, day % 60, int(s % 4) * 25) +
        nmea_angle(lat, 2) + ",N," + nmea_angle(lon, 3) + ",E,1," + printf_text("%02d,%.1f,%.1f,M,47.3,M,,", 6 + int(s % 5),
                                                                                  0.8 + double(s % 7) / 10.0, altitude));
    out.push_back(gga);
    if (out.size() == count) break;

    std::string tlm = "{{A1";
    for (int& r : raw) {
      // The clamp holds the walk within 12 bits, so a value fits its three hexadecimal digits.
      r = std::clamp(r + step(gen), 0, 4095);
      tlm += printf_text(" %03X ", r);
    }
    tlm += s % 97 == 0 ? "KO" : "OK";
    out.push_back(tlm);
    if (out.size() == count) break;

    if (s % 10 == 0) {
      const int course = int(s / 10 % 360);
      const int speed = int(s / 7 % 120);
      // The altitude is in feet here: 100 m / 0.3048 rounds to 328, written as 000328.
      out.push_back("F6XYZ-11>APRS,WIDE2-1:!" + aprs_angle(lat, 2) + "N/" + aprs_angle(lon, 3) + "EO" +
                    printf_text("%03d/%03d/A=%06ld", course, speed, std::lround(altitude / 0.3048)) + " VORN");
      if (out.size() == count) break;
    }
    if (s % 500 == 250) {
      // Single bytes above 0x7F that do not form valid UTF-8, so a station that re-encoded its
      // input would change this line.
      out.push_back(printf_text("TNC: niveau \xE9mission %d \xB0 pr\xEAt", int(s % 1000)));
      if (out.size() == count) break;
    }
  }
  return out;
}

// Covers the half-open range from `from` to `to`, cut at the end of the list. The prefixes are
// tested before ":!", which may stand anywhere in a line.
DownlinkCounts count_kinds(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  DownlinkCounts c;
  for (std::size_t i = from; i < std::min(to, lines.size()); ++i) {
    const std::string& l = lines[i];
    if (l.rfind("{{", 0) == 0) ++c.telemetry;
    else if (l.rfind("$GPGGA", 0) == 0) ++c.gga;
    else if (l.find(":!") != std::string::npos) ++c.aprs;
    else ++c.other;
  }
  return c;
}

std::string wire_bytes(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < std::min(to, lines.size()); ++i) {
    out += lines[i];
    // On the wire a line ends in a lone CR, the last one included, whereas the journal ends its
    // records with CR LF.
    out += '\r';
  }
  return out;
}

// ---------------------------------------------------------------- StreamWriter

StreamWriter::StreamWriter(Pty& pty, std::string bytes) : pty_(pty), bytes_(std::move(bytes)) {}

// The thread uses this object's members, so it must be joined before they are destroyed.
StreamWriter::~StreamWriter() { stop_and_join(); }

// Call once per object: stop_ is not cleared again, and replacing a thread that is still joinable
// would terminate the program.
void StreamWriter::start() {
  thread_.emplace([this] {
    const int fd = pty_.master();
    std::size_t at = 0;
    while (at < bytes_.size() && !stop_.load()) {
      // The write may take fewer bytes than offered; `at` advances by what was accepted, so
      // nothing is skipped or sent twice.
      const ssize_t n = ::write(fd, bytes_.data() + at, std::min<std::size_t>(bytes_.size() - at, 1 << 16));
      if (n > 0) {
        at += std::size_t(n);
        written_.store(at);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        failed_.store(true);
        break;
      }
      // The 20 ms limit brings the loop back to test stop_ even if the station has ceased reading.
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 20);  // the pty is full: write again as soon as the station has read some
    }
    // Stays false after a stop or a failure that left bytes unsent.
    finished_.store(at == bytes_.size());
  });
}

// Does not wait for the remaining bytes: the thread quits at its next test of stop_. A second
// call, such as the destructor's, finds no thread and does nothing.
void StreamWriter::stop_and_join() {
  stop_.store(true);
  if (thread_ && thread_->joinable()) thread_->join();
  thread_.reset();
}

}  // namespace faults
