#pragma once
// The station program run as an operator's laptop runs it, for fault tests:
// a pseudo-terminal stands for the radio modem (the test keeps the master,
// the station opens the slave as COM1), the station works in a scratch
// directory of its own, and the test reads back its journal, its standard
// error and the display dump it writes when it ends.
#include "tests/e2e/pty/pty_pair.h"
#include "tests/support/test_files.h"
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace faults {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t);

// A bound on a wait for an event that only a hang reaches, however busy the
// machine: the tests wait for what they need, never for a time.
constexpr int kHangMs = 300000;

// Runs `done` every few milliseconds until it holds or `timeout_ms` pass.
bool wait_until(const std::function<bool()>& done, int timeout_ms, int step_ms = 5);

using pty_test::point_link_to;
using pty_test::Pty;

// A scratch working directory with the station's settings: COM1 is `device`,
// RS232.cfg asks for COM1 at 9600 bits/s, 8N1.
class StationDir {
 public:
  StationDir();
  bool ok() const { return dir_.isValid(); }
  std::string path() const;
  std::string file(std::string_view name) const;
  void map_com1(const std::string& device) const;
  // The journals in the directory (files starting with the journal header), by name.
  std::vector<std::string> journals() const;

 private:
  QTemporaryDir dir_;
};

// The station program in `dir`, offscreen, its standard error in a file.
class Station {
 public:
  explicit Station(const StationDir& dir);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // A soft limit on the size of every file the running station writes, as
  // `ulimit -f` gives (its hard limit is left alone, so that the limit can be
  // lifted again).
  bool limit_file_size(rlim_t bytes);
  bool lift_file_size_limit();

  // --open-link --dump out.json --quit-after MS, or without the dump. With
  // no MS the station runs until stop() (its --quit-after of an hour, which
  // only a hang reaches, keeps message boxes going to its standard error).
  bool start(std::optional<int> quit_after_ms = std::nullopt, bool dump = true);
  // Ends the station as an operator's SIGTERM does (it writes its dump), and
  // waits for its end.
  bool stop(int timeout_ms);
  pid_t pid() const;
  bool running();
  bool wait_finished(int timeout_ms);
  int exit_code() const { return process_.exitCode(); }
  bool crashed() const { return process_.exitStatus() == QProcess::CrashExit; }
  void kill_now();  // SIGKILL

  std::string stderr_text() const;
  // The "message: ..." lines of standard error that contain `part`.
  std::vector<std::string> messages_with(std::string_view part) const;
  QJsonObject dump() const;  // empty when absent or not JSON
  // VmRSS of the running station in kB, 0 when unknown.
  long rss_kb() const;
  // Processor time the station has used so far (user and system), in seconds.
  double cpu_seconds() const;
  // Bytes the station has read so far (from its port, and from files).
  std::uint64_t bytes_read() const;
  // Waits until the station has read `count` more bytes than `before`. The
  // serial component hands what it reads to the receive path in the same
  // call, before it reads again: once the station has read a byte written
  // after them, every line of these bytes has been handled.
  bool wait_read(std::uint64_t before, std::size_t count, int timeout_ms = kHangMs) const;

 private:
  const StationDir& dir_;
  QProcess process_;
};

// Counts the times a file is opened (by anyone), from the moment it is made:
// the station reads its settings file at each attempt to open its port.
class FileOpens {
 public:
  explicit FileOpens(const std::string& path);
  ~FileOpens();
  FileOpens(const FileOpens&) = delete;
  FileOpens& operator=(const FileOpens&) = delete;
  bool ok() const { return watch_ >= 0; }
  std::size_t count();  // the opens seen so far

 private:
  int fd_ = -1, watch_ = -1;
  std::size_t count_ = 0;
};

// The whole of one journal file, taken apart.
struct Journal {
  std::string header;
  std::vector<std::string> times;  // "hh:mm:ss"
  std::vector<std::string> lines;
  std::string problem;  // empty when every record is a whole "hh:mm:ss line" CR LF record
};
using vorn::testing::read_file;
Journal parse_journal(const std::string& bytes);

// Counts the records of a journal that is still growing, reading only what
// was added since the last call.
class JournalFollower {
 public:
  explicit JournalFollower(std::string path) : path_(std::move(path)) {}
  std::size_t records();  // lines after the header

 private:
  std::string path_;
  std::uint64_t offset_ = 0;
  std::size_t line_ends_ = 0;
};

// A flight's downlink: every second a GGA sentence and a telemetry frame,
// every tenth second an APRS report too, and now and then a line of noise
// with bytes of 128 to 255, in that order. Deterministic for a seed.
struct DownlinkCounts {
  long telemetry = 0, gga = 0, aprs = 0, other = 0;
};
std::vector<std::string> flight_lines(std::size_t count, unsigned seed = 1, std::size_t first_second = 0);
DownlinkCounts count_kinds(const std::vector<std::string>& lines, std::size_t from = 0,
                           std::size_t to = SIZE_MAX);
// The lines, each ended by a carriage return.
std::string wire_bytes(const std::vector<std::string>& lines, std::size_t from = 0, std::size_t to = SIZE_MAX);

// Keeps writing `bytes` to the master as fast as the station reads them,
// from its own thread; stops early when `stop` is set.
class StreamWriter {
 public:
  StreamWriter(Pty& pty, std::string bytes);
  ~StreamWriter();
  void start();
  void stop_and_join();
  std::size_t written() const { return written_.load(); }
  bool finished() const { return finished_.load(); }
  bool failed() const { return failed_.load(); }

 private:
  Pty& pty_;
  std::string bytes_;
  std::atomic<std::size_t> written_{0};
  std::atomic<bool> stop_{false}, finished_{false}, failed_{false};
  std::optional<std::thread> thread_;
};

}  // namespace faults
