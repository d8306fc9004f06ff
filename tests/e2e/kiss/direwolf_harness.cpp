/*
 * Runs direwolf, gen_packets, the simulator and the station as child processes, and turns what
 * they print or write into lists of lines that tests compare. For direwolf, audio_of() makes the
 * sound, feed() pushes it into standard input, and decoded() or transmitted() picks frames out of
 * the output. These queries share one log that grows until the next start() and is searched again
 * from its beginning, so asking twice loses nothing. The station is judged by its exit status and
 * by its journal, read back from disk. The waits block or poll, so no event loop has to run.
 */
#include "direwolf_harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include "tests/support/loopback_port.h"
#include "tests/support/station_process.h"

namespace kisstest {
namespace {

// Replaces the whole content. The file is closed, and so flushed, on return: a program started
// next reads all of it.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// direwolf writes a byte it does not print as <0xNN>; the station leaves the
// info's trailing CR and LF out.
std::string station_notation(std::string line) {
  // Repeats until a pass removes nothing, so the two endings go in whatever order and number:
  // "x<0x0a><0x0d>" loses <0x0d> in the first pass and <0x0a> in the second.
  for (bool again = true; again;) {
    again = false;
    for (const char* end : {"<0x0a>", "<0x0d>"})
      if (line.size() >= 6 && line.compare(line.size() - 6, 6, end) == 0) {
        line.resize(line.size() - 6);
        again = true;
      }
  }
  return line;
}

}  // namespace

int free_port() { return vorn::testing::free_loopback_port(); }

Direwolf::Direwolf(const QString& dir, int kiss_port, bool debug_kiss) : dir_(dir) {
  // The rate must agree in three places: here, in the -r option below and in audio_of()'s call of
  // gen_packets.
  QByteArray conf =
      "ADEVICE stdin null\nARATE 22050\nCHANNEL 0\nMYCALL N0CALL\nMODEM 1200\nAGWPORT 0\nKISSPORT " +
      QByteArray::number(kiss_port) + "\n";
  write(dir + QStringLiteral("/dw.conf"), conf);
  // stdbuf makes the output line-buffered: into a pipe it would otherwise come in large blocks,
  // and start() would wait for a line already printed. "-t 0" turns colours off, so that log lines
  // begin with "[0" and not with an escape sequence.
  args_ << QStringLiteral("-oL") << QStringLiteral("direwolf") << QStringLiteral("-c") << dir + QStringLiteral("/dw.conf")
        << QStringLiteral("-r") << QStringLiteral("22050") << QStringLiteral("-t") << QStringLiteral("0")
        << QStringLiteral("-p");
  if (debug_kiss) args_ << QStringLiteral("-d") << QStringLiteral("k");
  args_ << QStringLiteral("-");
  // Error output goes into the same log, so start() can report it.
  p_.setProcessChannelMode(QProcess::MergedChannels);
  p_.setWorkingDirectory(dir);
}

Direwolf::~Direwolf() { stop(); }

bool Direwolf::start(std::string& error) {
  log_.clear();
  pty_.clear();
  p_.start(QStringLiteral("stdbuf"), args_);
  if (!p_.waitForStarted(kHangMs)) {
    error = "direwolf does not start";
    return false;
  }
  static const QRegularExpression line(QStringLiteral("Virtual KISS TNC is available on (\\S+)"));
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < kHangMs) {
    read_log();
    const auto m = line.match(QString::fromLatin1(log_));
    if (m.hasMatch()) {
      pty_ = m.captured(1).toStdString();
      return true;
    }
    // Tested after the log is read, so the last words of a direwolf that ended early are in the
    // error.
    if (p_.state() == QProcess::NotRunning) break;
    p_.waitForReadyRead(100);
  }
  error = "no pseudo-terminal from direwolf: " + log_.toStdString();
  return false;
}

// Returns once the bytes are in the pipe, not once they are decoded; wait_for_end_of_audio() tells
// that. Output is collected between writes.
void Direwolf::feed(const QByteArray& audio) {
  p_.write(audio);
  while (p_.bytesToWrite() > 0 && p_.state() == QProcess::Running) {
    p_.waitForBytesWritten(1000);
    read_log();
  }
}

void Direwolf::read_log() {
  // A process that has ended may still have left output in the buffer, hence the second condition.
  if (p_.state() != QProcess::NotRunning || p_.bytesAvailable() > 0) log_ += p_.readAll();
}

const QByteArray& Direwolf::log() {
  read_log();
  return log_;
}

// Text logged before the call counts too, and the log is looked at once even when `ms` is 0.
bool Direwolf::wait_for(const QByteArray& text, int ms) {
  QElapsedTimer t;
  t.start();
  do {
    read_log();
    if (log_.contains(text)) return true;
    p_.waitForReadyRead(50);
  } while (t.elapsed() < ms);
  return false;
}

// Meant for one audio per start(): after a second feed(), the first audio's end frame may still be
// the last one decoded and would satisfy it at once.
bool Direwolf::wait_for_end_of_audio(int ms) {
  QElapsedTimer t;
  t.start();
  do {
    const std::vector<std::string> frames = decoded();
    // direwolf decodes its input in order: every frame before the last one
    // is decoded (or lost) once the last one is.
    if (!frames.empty() && frames.back() == kEndOfAudio) return true;
    p_.waitForReadyRead(50);
  } while (t.elapsed() < ms && p_.state() == QProcess::Running);
  return false;
}

// Takes "[0] " and "[0.3] " but not "[0L] ", which is transmitted()'s. Latin-1 gives one character
// per byte, so the matched length is also the byte offset: "[0.3] A>B:hi<0x0d>" is cut at 6 and
// gives "A>B:hi".
std::vector<std::string> Direwolf::decoded() {
  read_log();
  std::vector<std::string> out;
  for (const QByteArray& l : log_.split('\n')) {
    static const QRegularExpression frame(QStringLiteral("^\\[0(\\.\\d+)?\\] "));
    const auto m = frame.match(QString::fromLatin1(l));
    if (m.hasMatch()) out.push_back(station_notation(l.mid(m.capturedLength()).toStdString()));
  }
  return out;
}

std::vector<std::string> Direwolf::transmitted() {
  read_log();
  std::vector<std::string> out;
  for (const QByteArray& l : log_.split('\n'))
    if (l.startsWith("[0L] ")) out.push_back(l.mid(5).toStdString());
  return out;
}

void Direwolf::stop() {
  if (p_.state() == QProcess::NotRunning) return;
  p_.terminate();
  if (!p_.waitForFinished(kHangMs)) {
    p_.kill();
    p_.waitForFinished(kHangMs);
  }
  // Keeps the final output, so the log can still be queried after the end.
  read_log();
}

std::vector<std::string> flight_lines(int seconds) {
  QProcess sim;
  sim.start(QStringLiteral(VORN_SIM_BINARY), {QStringLiteral("--speed"), QStringLiteral("0"), QStringLiteral("--utc"),
                                               QStringLiteral("100000"), QStringLiteral("--duration"),
                                               QString::number(seconds), QStringLiteral("-")});
  sim.waitForFinished(kHangMs);
  std::vector<std::string> out;
  static const QRegularExpression tnc2(QStringLiteral("^[A-Z0-9-]+>[^:]+:"));
  for (QByteArray l : sim.readAllStandardOutput().split('\n')) {
    l = l.trimmed();
    if (l.isEmpty()) continue;
    // A line without a "CALL>DEST:" head gets one, since gen_packets is given whole packets.
    if (!tnc2.match(QString::fromLatin1(l)).hasMatch()) l = "N0CALL-11>APRS:" + l;
    out.push_back(l.toStdString());
  }
  return out;
}

// Uses fixed file names, so a second call in the same folder replaces the first one's files. The
// result is the whole WAV file, header included, or empty if it cannot be opened.
QByteArray audio_of(const QString& dir, const std::vector<std::string>& lines) {
  QByteArray text;
  for (const std::string& l : lines) text += QByteArray::fromStdString(l) + "\n";
  text += QByteArray(kEndOfAudio) + "\n";
  write(dir + QStringLiteral("/packets.txt"), text);
  QProcess gen;
  gen.start(QStringLiteral("gen_packets"), {QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-o"),
                                            dir + QStringLiteral("/packets.wav"), dir + QStringLiteral("/packets.txt")});
  gen.waitForFinished(kHangMs);
  QFile wav(dir + QStringLiteral("/packets.wav"));
  return wav.open(QIODevice::ReadOnly) ? wav.readAll() : QByteArray();
}

Station::Station(const QString& dir) : dir_(dir) {
  // QFile::copy() does not overwrite: an Equation.txt already in the folder stays.
  QFile::copy(QStringLiteral(VORN_TEST_SOURCE_DIR) + QStringLiteral("/tests/data/Equation.txt"),
              dir + QStringLiteral("/Equation.txt"));
  p_.setProcessEnvironment(vorn::testing::station_environment(dir));
  p_.setWorkingDirectory(dir);
}

Station::~Station() {
  if (p_.state() != QProcess::NotRunning) {
    p_.kill();
    p_.waitForFinished(kHangMs);
  }
}

void Station::settings(const std::string& ini) {
  write(dir_ + QStringLiteral("/vorn-station.ini"), QByteArray::fromStdString(ini));
}

void Station::start(const QStringList& args) { p_.start(QStringLiteral(VORN_STATION_BINARY), args); }

bool Station::wait_until_open(const std::string& path, int ms) {
  const QString fds = QStringLiteral("/proc/") + QString::number(p_.processId()) + QStringLiteral("/fd");
  // The kernel lists the resolved name, so a link must be followed first. The path has to exist at
  // the call, as it is resolved only once.
  const QString target = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
  QElapsedTimer t;
  t.start();
  do {
    // QDir::System is needed to list links to devices, such as a pseudo-terminal.
    for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
      if (fd.symLinkTarget() == target) return true;
    QThread::msleep(20);
  } while (t.elapsed() < ms);
  return false;
}

bool Station::stop(int ms, QByteArray& err) {
  if (p_.state() != QProcess::NotRunning) p_.terminate();
  return finish(ms, err);
}

QString the_journal(const QString& dir) {
  const QStringList names = QDir(dir).entryList({QStringLiteral("??????.1")}, QDir::Files);
  // Several matches also give an empty name, rather than a guess between them.
  return names.size() == 1 ? dir + QStringLiteral("/") + names[0] : QString();
}

bool wait_for_journal(const QString& path, std::size_t count, int ms) {
  QElapsedTimer t;
  t.start();
  do {
    if (journal_lines(path).size() >= count) return true;
    QThread::msleep(20);
  } while (t.elapsed() < ms);
  return false;
}

// Call it once per run: waitForFinished() is also false for a process already known to have ended.
// Death by a signal counts as failure, so the station must handle SIGTERM and exit with 0.
bool Station::finish(int ms, QByteArray& err) {
  const bool ended = p_.waitForFinished(ms);
  err = p_.readAllStandardError();
  return ended && p_.exitStatus() == QProcess::NormalExit && p_.exitCode() == 0;
}

std::vector<std::string> journal_lines(const QString& path) {
  QFile f(path);
  std::vector<std::string> out;
  if (!f.open(QIODevice::ReadOnly)) return out;
  const QByteArray all = f.readAll();
  // `at` stays on the CR LF before the next record. With "H\r\n10:00:00 ab\r\n", at is 1 and end
  // is 14, so the record is the 11 bytes from 3, and "ab" is left after the 9 of the stamp.
  qsizetype at = all.indexOf("\r\n");  // the header
  while (at >= 0 && at + 2 < all.size()) {
    const qsizetype end = all.indexOf("\r\n", at + 2);
    // A record without its CR LF yet is still being written and is not counted.
    if (end < 0) break;
    const QByteArray record = all.mid(at + 2, end - at - 2);
    // A record with nothing after its stamp gives an empty line, so that the count still matches
    // the records.
    out.push_back(record.size() > 9 ? record.mid(9).toStdString() : std::string());
    at = end;
  }
  return out;
}

void write_journal(const QString& path, const std::vector<std::string>& lines) {
  QByteArray bytes = "Fichier de telemesure  station sol VORN\r\n";
  for (const std::string& l : lines) bytes += "10:00:00 " + QByteArray::fromStdString(l) + "\r\n";
  write(path, bytes);
}

// Lengths are compared only when the common part is equal: {"a"} and {"a", "b"} give "1 lines
// against 2".
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) return "line " + std::to_string(i) + ": \"" + a[i] + "\" against \"" + b[i] + "\"";
  if (a.size() != b.size()) return std::to_string(a.size()) + " lines against " + std::to_string(b.size());
  return {};
}

}  // namespace kisstest
