#pragma once
// A software TNC of the test's own for the KISS end-to-end tests: direwolf
// fed with audio on its standard input (kept open, so that it does not end),
// its KISS pseudo-terminal read from its log (never the shared "kisstnc"
// link), KISS over TCP on a free loopback port when asked, no AGW port. And
// what goes with it: audio made by gen_packets, a simulated flight, the
// station started as a program, its journal read back.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace kisstest {

// A TCP port free on 127.0.0.1 that no other test takes (loopback_port.h).
int free_port();

class Direwolf {
 public:
  // `kiss_port` 0: no KISS over TCP. `debug_kiss`: "-d k" (what a client sends is logged).
  Direwolf(const QString& dir, int kiss_port = 0, bool debug_kiss = false);
  ~Direwolf();
  // Starts it and waits for its pseudo-terminal; false with its log in `error`.
  bool start(std::string& error);
  const std::string& pty() const { return pty_; }
  void feed(const QByteArray& audio);
  // Waits until the log holds `text`; false after `ms`.
  bool wait_for(const QByteArray& text, int ms);
  // Waits until the last frame of audio_of()'s audio is decoded: the frames
  // before it are then all decoded or lost; false after `ms` or once
  // direwolf has ended.
  bool wait_for_end_of_audio(int ms);
  // The frames it decoded so far, as the station writes their lines (the
  // trailing CR and LF of the info left out).
  std::vector<std::string> decoded();
  // The frames a KISS client gave it to send ("[0L] ..." of "-d k").
  std::vector<std::string> transmitted();
  const QByteArray& log();
  void stop();

 private:
  void read_log();
  QString dir_;
  QStringList args_;
  QProcess p_;
  QByteArray log_;
  std::string pty_;
};

// The lines of a flight of `seconds` from vorn-sim, each a TNC2 line (the
// lines that are not APRS reports sent from N0CALL-11).
std::vector<std::string> flight_lines(int seconds);
// The frame that audio_of() puts after the lines, which tells that the
// audio before it is done (the station journals it as any other).
constexpr const char* kEndOfAudio = "N0CALL-11>APRS:>end of audio";
// gen_packets' audio (22 050 Hz) of the lines, one packet each, and
// kEndOfAudio's last.
QByteArray audio_of(const QString& dir, const std::vector<std::string>& lines);

// A station program in `dir` (Equation.txt and RS232.cfg put there).
class Station {
 public:
  explicit Station(const QString& dir);
  ~Station();
  void settings(const std::string& ini);
  void start(const QStringList& args);
  // Waits until the program has `path` open; false after `ms`.
  bool wait_until_open(const std::string& path, int ms);
  // Ends it as an operator's SIGTERM does (it writes its dump), waits for
  // its end; its standard error.
  bool stop(int ms, QByteArray& err);
  // Waits for its end; its standard error.
  bool finish(int ms, QByteArray& err);
  QProcess& process() { return p_; }

 private:
  QString dir_;
  QProcess p_;
};

// A bound on a wait for an event that only a hang reaches.
constexpr int kHangMs = 300000;

// The one journal of a station's folder ("" while there is none).
QString the_journal(const QString& dir);
// Waits until the journal at `path` holds `count` records; false after `ms`.
bool wait_for_journal(const QString& path, std::size_t count, int ms = kHangMs);

// The records of a journal without their time stamps.
std::vector<std::string> journal_lines(const QString& path);
// A journal holding `lines` (for --replay).
void write_journal(const QString& path, const std::vector<std::string>& lines);

// The first line where two sequences differ ("" when equal).
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b);

}  // namespace kisstest
