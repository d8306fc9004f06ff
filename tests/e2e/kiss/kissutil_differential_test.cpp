// The station against direwolf's own KISS client, kissutil, as the reference
// decoder: the same KISS bytes (random valid UI frames, with information
// fields of any bytes) go to kissutil on one pseudo-terminal and to the
// station program, in KISS mode, on another; the station's journal holds one
// line per frame, and that line is the one kissutil prints.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "direwolf_harness.h"
#include "tests/e2e/pty/pty_pair.h"

namespace kisstest {
namespace {

// One AX.25 address subfield: the call shifted left and blank-padded, then
// the SSID byte with bit 7 (C bit of destination and source, H bit of a
// digipeater) and the extension bit on the last address.
std::string address(const std::string& call, int ssid, bool bit7, bool last) {
  std::string out;
  for (std::size_t i = 0; i < 6; ++i) out.push_back(char((i < call.size() ? call[i] : ' ') << 1));
  out.push_back(char(0x60 | (ssid << 1) | (bit7 ? 0x80 : 0) | (last ? 1 : 0)));
  return out;
}

// A KISS data frame of port 0: FEND, the type byte 0x00, the frame escaped, FEND.
std::string kiss_data_frame(const std::string& frame) {
  std::string out("\xc0\x00", 2);
  for (char c : frame) {
    if (c == '\xc0') out += "\xdb\xdc";
    else if (c == '\xdb') out += "\xdb\xdd";
    else out.push_back(c);
  }
  return out + "\xc0";
}

// Random valid UI frames as KISS data frames of port 0.
class RandomFrames {
 public:
  explicit RandomFrames(unsigned seed) : gen_(seed) {}

  std::string next() {
    const std::size_t digis = std::size_t(pick(0, 8));
    // Digipeaters repeat in order: the first `repeated` have their H bit set.
    const std::size_t repeated = std::size_t(pick(0, int(digis)));
    // The C bits of a command (destination set, source clear) or a response.
    const bool command = pick(0, 1) == 1;
    std::string ax = address(call(), pick(0, 15), command, false) + address(call(), pick(0, 15), !command, digis == 0);
    for (std::size_t i = 0; i < digis; ++i) ax += address(call(), pick(0, 15), i < repeated, i + 1 == digis);
    ax += pick(0, 3) == 0 ? "\x13\xf0" : "\x03\xf0";  // UI, sometimes with the P/F bit
    return kiss_data_frame(ax + info());
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }

  std::string call() {
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string c;
    for (int n = pick(1, 6); n > 0; --n) c.push_back(chars[pick(0, 35)]);
    return c;
  }

  // Any bytes, 0 to 256 of them; the bytes that KISS escapes and those the
  // two notations differ on come often, and some fields end with CR or LF
  // as a tracker's do.
  std::string info() {
    static const char special[] = {'\xc0', '\xdb', '\xdc', '\xdd', '\r', '\n', '\x7f', '\xfe', '\xff', '\0', '\b'};
    std::string s;
    for (int n = pick(0, 256); n > 0; --n)
      s.push_back(pick(0, 7) == 0 ? special[pick(0, int(sizeof special) - 1)] : char(pick(0, 255)));
    static const char* const endings[] = {"\r", "\n", "\r\n", "\n\r\r"};
    if (pick(0, 5) == 0) {
      const std::string end = endings[pick(0, 3)];
      s = s.substr(0, 256 - end.size()) + end;
    }
    return s;
  }

  std::mt19937 gen_;
};

// The differences of notation between the two lines, and nothing else:
// - the station removes the information's trailing CR and LF, kissutil
//   writes them as <0x0d> and <0x0a>;
// - kissutil also writes 0x7f, 0xfe and 0xff as <0xNN>, and a blank that
//   ends the information or comes before a NUL byte as <0x20>; the station
//   passes these bytes as they came.
// kissutil's line is brought to the station's notation: those trailing
// <0x0d> and <0x0a> removed, those four notations turned back into their
// byte. (Information that held these six characters as text would be misread;
// the frames of the fixed seed below hold none.) Everything else must be
// equal byte for byte.
std::string in_station_notation(std::string line) {
  while (line.size() >= 6 && (line.ends_with("<0x0d>") || line.ends_with("<0x0a>"))) line.resize(line.size() - 6);
  std::string out;
  for (std::size_t at = 0; at < line.size();) {
    static const std::pair<const char*, char> notations[] = {
        {"<0x20>", ' '}, {"<0x7f>", '\x7f'}, {"<0xfe>", '\xfe'}, {"<0xff>", '\xff'}};
    bool found = false;
    for (const auto& [text, byte] : notations)
      if (line.compare(at, 6, text) == 0) {
        out.push_back(byte);
        at += 6;
        found = true;
        break;
      }
    if (!found) out.push_back(line[at++]);
  }
  return out;
}

// kissutil's lines of port 0, without their "[0] ".
std::vector<std::string> kissutil_lines(const QString& path) {
  QFile f(path);
  std::vector<std::string> out;
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith("[0] ")) out.push_back(l.mid(4).toStdString());
  return out;
}

QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString journal_of(const QString& dir, const QJsonObject& dump) {
  return dir + QStringLiteral("/") +
         dump[QStringLiteral("state")].toObject()[QStringLiteral("nom_fichier_TLM")].toString();
}

TEST(KissutilDifferential, AThousandRandomUiFramesGiveKissutilsLinesInTheJournal) {
  constexpr std::size_t kFrames = 1000;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  pty_test::Pty to_kissutil, to_station;
  ASSERT_TRUE(to_kissutil.ok() && to_station.ok());

  // kissutil needs an open standard input (it sends what it reads there)
  // and prints a line per frame; a file takes its output, so that it never
  // waits for the test to read.
  QProcess kissutil;
  kissutil.setStandardOutputFile(dir.filePath(QStringLiteral("kissutil.out")));
  kissutil.setStandardErrorFile(dir.filePath(QStringLiteral("kissutil.err")));
  kissutil.start(QStringLiteral("stdbuf"), {QStringLiteral("-oL"), QStringLiteral("kissutil"), QStringLiteral("-p"),
                                            QString::fromStdString(to_kissutil.slave_path()), QStringLiteral("-s"),
                                            QStringLiteral("9600")});
  ASSERT_TRUE(kissutil.waitForStarted(kHangMs));
  ASSERT_TRUE(to_kissutil.wait_until_opened(kHangMs)) << "kissutil did not open " << to_kissutil.slave_path();

  Station station(dir.path());
  QFile cfg(dir.filePath(QStringLiteral("RS232.cfg")));
  ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
  cfg.write("1\r\n9600\r\nN\r\n8\r\n1\r\n");
  cfg.close();
  station.settings("[ports]\nCOM1=" + to_station.slave_path() + "\n[link]\nmode=kiss\n");
  station.start({QStringLiteral("--open-link"), QStringLiteral("--dump"), QStringLiteral("live.json"),
                 QStringLiteral("--quit-after"), QStringLiteral("3600000")});  // ended by stop()
  ASSERT_TRUE(to_station.wait_until_opened(kHangMs)) << "the station did not open " << to_station.slave_path();

  // The same bytes to both, a frame at a time.
  RandomFrames frames(15);
  const auto start = std::chrono::steady_clock::now();
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < kFrames; ++i) {
    const std::string f = frames.next();
    bytes += f.size();
    ASSERT_TRUE(to_kissutil.write_all(f, kHangMs)) << "kissutil stopped reading at frame " << i;
    ASSERT_TRUE(to_station.write_all(f, kHangMs)) << "the station stopped reading at frame " << i;
  }
  std::vector<std::string> reference;
  QElapsedTimer waited;
  waited.start();
  while ((reference = kissutil_lines(dir.filePath(QStringLiteral("kissutil.out")))).size() < kFrames &&
         waited.elapsed() < kHangMs)
    QThread::msleep(25);
  std::printf("%zu frames, %zu bytes written to both in %lld ms\n", kFrames, bytes,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count()));
  kissutil.kill();
  kissutil.waitForFinished(kHangMs);
  ASSERT_EQ(reference.size(), kFrames) << "kissutil printed too few frames: "
                                       << read_all(dir.filePath(QStringLiteral("kissutil.err"))).left(2000).constData();
  for (std::string& l : reference) l = in_station_notation(l);

  const QString journal_file = the_journal(dir.path());
  ASSERT_FALSE(journal_file.isEmpty());
  EXPECT_TRUE(wait_for_journal(journal_file, kFrames));
  QByteArray err;
  ASSERT_TRUE(station.stop(kHangMs, err)) << err.constData();
  QFile dump_file(dir.filePath(QStringLiteral("live.json")));
  ASSERT_TRUE(dump_file.open(QIODevice::ReadOnly));
  const QJsonObject dump = QJsonDocument::fromJson(dump_file.readAll()).object();
  const QJsonObject link = dump[QStringLiteral("link")].toObject();
  EXPECT_EQ(link[QStringLiteral("frames")].toInt(), int(kFrames));
  EXPECT_EQ(link[QStringLiteral("bad_frames")].toInt(), 0);
  EXPECT_EQ(link[QStringLiteral("noise_bytes")].toInt(), 0);

  // Every frame once, each its own record, in order.
  std::vector<std::string> journal = journal_lines(journal_of(dir.path(), dump));
  ASSERT_EQ(journal.size(), kFrames) << "records in the journal";
  EXPECT_EQ(first_difference(journal, reference), "");
}

}  // namespace
}  // namespace kisstest
