// The station program under faults of the radio link, of the disk and of the
// process itself: it keeps decoding, tells the operator, and loses no line it
// has completed.
#include "tests/e2e/faults/station_harness.h"
#include "tests/support/exact_eq.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include <cstdio>
#include <string>
#include <vector>

namespace faults {
namespace {

// ---------------------------------------------------------------- the dump

std::string latin1(const QString& s) { return s.toLatin1().toStdString(); }

std::string status_panel(const QJsonObject& d, int i) {
  return latin1(d[QStringLiteral("status")].toArray()[i].toString());
}
std::string label(const QJsonObject& d, const char* name) {
  return latin1(d[QStringLiteral("labels")].toObject()[QString::fromLatin1(name)].toString());
}
double counter(const QJsonObject& d, const char* name) {
  return d[QStringLiteral("state")].toObject()[QString::fromLatin1(name)].toDouble(-1);
}
std::vector<std::string> memo_rows(const QJsonObject& d) {
  std::vector<std::string> rows;
  for (const auto& v : d[QStringLiteral("memos")].toObject()[QStringLiteral("Memo_RX")].toArray())
    rows.push_back(latin1(v.toString()));
  return rows;
}

// What the GGA decoder shows for the time of `sentence`: "Heure GPS:10H15mn30.25s".
std::string gps_time_label(const std::string& sentence) {
  return "Heure GPS:" + sentence.substr(7, 2) + "H" + sentence.substr(9, 2) + "mn" + sentence.substr(11, 2) + "." +
         sentence.substr(14, 2) + "s";
}
const std::string& last_gga(const std::vector<std::string>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("$GPGGA", 0) == 0) return *it;
  static const std::string none;
  return none;
}

// Every line sent was decoded: the counters of the session and the last fix.
// `cut`: the part of a line that a lost link cut short, ended as a line of
// its own (a GGA sentence's start is counted as received, and decodes to nothing).
void expect_all_decoded(const QJsonObject& d, const std::vector<std::string>& sent, const std::string& cut = {}) {
  const DownlinkCounts c = count_kinds(sent);
  const int cut_gga = cut.rfind("$GPGGA", 0) == 0 ? 1 : 0;
  ASSERT_GT(c.telemetry, 0);
  ASSERT_GT(c.gga, 0);
  ASSERT_GT(c.aprs, 0);
  EXPECT_EXACT_EQ(counter(d, "nb_trames_TLM"), double(c.telemetry));
  EXPECT_EXACT_EQ(counter(d, "nb_trames_GPGGA_recues"), double(c.gga + cut_gga));
  EXPECT_EXACT_EQ(counter(d, "nb_trames_GPGGA_valides"), double(c.gga));
  EXPECT_EXACT_EQ(counter(d, "nb_trames_APRS"), double(c.aprs));
  EXPECT_EQ(label(d, "Label_heure_GPS"), gps_time_label(last_gga(sent)));
}

std::vector<std::string> slice(const std::vector<std::string>& v, std::size_t from, std::size_t to) {
  return {v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(std::min(to, v.size()))};
}
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// "" when the journal's lines are `expected`, else where they part.
std::string difference(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
  for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
    if (got[i] != expected[i])
      return "record " + std::to_string(i + 1) + " is \"" + got[i] + "\", the line sent was \"" + expected[i] + "\"";
  if (got.size() != expected.size())
    return std::to_string(got.size()) + " records for " + std::to_string(expected.size()) + " lines sent";
  return {};
}
std::size_t record_size(const std::string& line) { return 8 + 1 + line.size() + 2; }

// ---------------------------------------------------------------- radio link

// The device is a stable link to the slave of the pseudo-terminal of the
// moment; the far side closes in the middle of a line.
class LinkLoss : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    ASSERT_TRUE(first_->ok());
    ASSERT_TRUE(point_link_to(link_, first_->slave_path()));
    dir_.map_com1(link_);
  }
  // Starts the station, sends `lines` and half of `cut`, waits until every
  // whole line is journalled and the station has read the half line, closes
  // the far side and waits until the station has ended the half line in its
  // journal, as it does when it handles the loss.
  void lose_link_in_a_line(Station& station, const std::vector<std::string>& lines, const std::string& cut) {
    ASSERT_TRUE(station.start());
    ASSERT_TRUE(first_->wait_until_opened(kHangMs)) << station.stderr_text();
    ASSERT_EQ(dir_.journals().size(), 1u);
    journal_ = dir_.file(dir_.journals()[0]);
    ASSERT_TRUE(first_->write_all(wire_bytes(lines), kHangMs));
    JournalFollower follower(journal_);
    ASSERT_TRUE(wait_until([&] { return follower.records() >= lines.size(); }, kHangMs)) << follower.records();
    const std::uint64_t read = station.bytes_read();
    ASSERT_TRUE(first_->write_all(cut, kHangMs));
    ASSERT_TRUE(station.wait_read(read, cut.size()));
    first_->close_master();
    ASSERT_TRUE(wait_until([&] { return follower.records() >= lines.size() + 1; }, kHangMs)) << follower.records();
  }

  StationDir dir_;
  std::string link_ = dir_.file("ttyVORN");
  std::unique_ptr<Pty> first_ = std::make_unique<Pty>();
  std::string journal_;
};

TEST_F(LinkLoss, TheStationSaysSoAndKeepsEveryCompletedLine) {
  const std::vector<std::string> all = flight_lines(251, 3);
  const std::vector<std::string> lines = slice(all, 0, 250);
  const std::string cut = all[250].substr(0, all[250].size() / 2);
  Station station(dir_);
  lose_link_in_a_line(station, lines, cut);
  ::unlink(link_.c_str());  // the device's name goes with it
  ASSERT_TRUE(station.stop(kHangMs));
  ASSERT_FALSE(station.crashed()) << station.stderr_text();
  EXPECT_EQ(station.exit_code(), 0);

  const QJsonObject d = station.dump();
  ASSERT_FALSE(d.isEmpty());
  EXPECT_EQ(status_panel(d, 1), "ferm\xE9");
  const std::string reason = status_panel(d, 2);
  EXPECT_EQ(reason.rfind("Port perdu: ", 0), 0u) << reason;
  EXPECT_NE(reason.find("COM1"), std::string::npos) << reason;
  EXPECT_NE(reason.find(link_), std::string::npos) << reason;

  // Journal: every whole line, once, in order, then what the loss cut short,
  // ended there as a line of its own: every byte received is kept.
  const Journal j = parse_journal(read_file(journal_));
  ASSERT_EQ(j.problem, "");
  EXPECT_EQ(difference(j.lines, joined(lines, {cut})), "");
  EXPECT_EQ(dir_.journals().size(), 1u);

  // Displays: every line decoded; the memo (emptied after each hundred lines)
  // shows the last fifty and the cut line, ended.
  expect_all_decoded(d, lines, cut);
  EXPECT_EQ(memo_rows(d), joined(slice(lines, 200, 250), {cut, ""}));
}

TEST_F(LinkLoss, TheStationOpensTheDeviceAgainAndGoesOnWithTheSameJournal) {
  const std::vector<std::string> all = flight_lines(321, 4);
  const std::vector<std::string> before = slice(all, 0, 120);
  const std::string cut = all[120].substr(0, 30);
  const std::vector<std::string> after = slice(all, 121, 321);
  Station station(dir_);
  FileOpens attempts(dir_.file("vorn-station.ini"));  // read again at each attempt to open the port
  ASSERT_TRUE(attempts.ok());
  lose_link_in_a_line(station, before, cut);
  ::unlink(link_.c_str());
  // The device stays away past an attempt to open it again (every 2 s).
  const std::size_t at_loss = attempts.count();
  ASSERT_TRUE(wait_until([&] { return attempts.count() > at_loss; }, kHangMs));
  ASSERT_TRUE(station.running());

  Pty second;
  ASSERT_TRUE(second.ok());
  ASSERT_TRUE(point_link_to(link_, second.slave_path()));
  const auto back_at = Clock::now();
  ASSERT_TRUE(second.wait_until_opened(kHangMs)) << "the station did not open the device again";
  const double reopened_after = ms_since(back_at);
  ASSERT_TRUE(second.write_all(wire_bytes(after), kHangMs));
  JournalFollower follower(journal_);
  EXPECT_TRUE(wait_until([&] { return follower.records() >= before.size() + 1 + after.size(); }, kHangMs))
      << follower.records();
  ASSERT_TRUE(station.running()) << station.stderr_text();
  ASSERT_TRUE(station.stop(kHangMs));
  ASSERT_FALSE(station.crashed()) << station.stderr_text();

  const QJsonObject d = station.dump();
  ASSERT_FALSE(d.isEmpty());
  EXPECT_EQ(status_panel(d, 1), "ouvert");
  EXPECT_EQ(status_panel(d, 2), "");  // the text of before the loss (RS232.cfg was read)

  // One journal, no second header, the lines of both sides of the loss in
  // order; the part of the line that the loss cut short is kept as a line of
  // its own, not glued to the first line after.
  EXPECT_EQ(dir_.journals().size(), 1u);
  const Journal j = parse_journal(read_file(journal_));
  ASSERT_EQ(j.problem, "");
  EXPECT_EQ(difference(j.lines, joined(joined(before, {cut}), after)), "");
  EXPECT_EQ(latin1(d[QStringLiteral("state")].toObject()[QStringLiteral("nom_fichier_TLM")].toString()),
            dir_.journals()[0]);

  // No reset: the counters run over both sides of the loss.
  expect_all_decoded(d, joined(before, after), cut);
  const std::vector<std::string> rows = memo_rows(d);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), "");
  std::printf("device back: opened again %.0f ms after it reappeared\n", reopened_after);
}

// ---------------------------------------------------------------- the disk

// The time of day now, as the station (in UTC) stamps its records.
std::string utc_time_of_day() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}
void wait_for_next_second() {
  const std::string now = utc_time_of_day();
  while (utc_time_of_day() == now) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Sends lines [from, to) and waits until the station has read them.
void send(Station& station, Pty& pty, const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  const std::uint64_t read = station.bytes_read();
  const std::string bytes = wire_bytes(lines, from, to);
  ASSERT_TRUE(pty.write_all(bytes, kHangMs));
  ASSERT_TRUE(station.wait_read(read, bytes.size()));
}

// A journal that cannot be written (a file size limit as `ulimit -f` gives
// or a full disk; a read-only file system) that can be written again: the
// part of a record cut short is taken back, the lines received meanwhile
// wait in memory with the time they came at, decoding goes on, and they are
// all written in order once the journal can be written again.
struct Unwritable {
  std::string what;
  std::function<bool()> fall;  // true when the fault is in place
  std::function<bool()> lift;
};

void expect_every_line_journalled_after(Station& station, StationDir& dir, Pty& pty,
                                        const std::function<Unwritable(Station&, const std::string&,
                                                                       const std::vector<std::string>&)>& make) {
  ASSERT_TRUE(station.start());
  ASSERT_TRUE(pty.wait_until_opened(kHangMs)) << station.stderr_text();
  ASSERT_EQ(dir.journals().size(), 1u);
  const std::string name = dir.journals()[0];
  const std::string journal = dir.file(name);
  const std::vector<std::string> lines = flight_lines(70, 5);
  Unwritable fault = make(station, journal, lines);
  SCOPED_TRACE(fault.what);
  ASSERT_TRUE(fault.fall());

  // Into the fault: (with a file size limit, 13 to 20 fail).
  send(station, pty, lines, 0, 20);
  ASSERT_TRUE(wait_until([&] { return !station.messages_with("journal").empty(); }, kHangMs)) << station.stderr_text();
  // Still failing: 21 to 45, a second later. The first byte of line 46 read
  // after them says that the station has handled them (each line is stamped
  // at its carriage return, so line 46 keeps the time of its end).
  wait_for_next_second();
  send(station, pty, lines, 20, 45);
  const std::string rest = wire_bytes(lines, 45, 70);
  const std::uint64_t read = station.bytes_read();
  ASSERT_TRUE(pty.write_all(rest.substr(0, 1), kHangMs));
  ASSERT_TRUE(station.wait_read(read, 1));
  const std::size_t size_while_failing = std::size_t(std::filesystem::file_size(journal));
  const std::string last_failing_second = utc_time_of_day();
  wait_for_next_second();
  // Lifted: 46 to 70 are written, after all that waited.
  ASSERT_TRUE(fault.lift());
  ASSERT_TRUE(pty.write_all(rest.substr(1), kHangMs));
  JournalFollower follower(journal);
  EXPECT_TRUE(wait_until([&] { return follower.records() >= 70; }, kHangMs)) << follower.records();
  ASSERT_TRUE(station.running()) << station.stderr_text();
  ASSERT_TRUE(station.stop(kHangMs));
  ASSERT_FALSE(station.crashed()) << station.stderr_text();

  const Journal j = parse_journal(read_file(journal));
  EXPECT_EQ(j.problem, "");
  EXPECT_EQ(difference(j.lines, lines), "");
  ASSERT_EQ(j.times.size(), 70u);
  std::size_t boundary = j.header.size() + 2;
  for (std::size_t i = 0; boundary < size_while_failing && i < j.lines.size(); ++i) boundary += record_size(j.lines[i]);
  EXPECT_EQ(boundary, size_while_failing) << "nothing but whole records while failing";
  for (std::size_t i = 0; i < 45; ++i) EXPECT_LE(j.times[i], last_failing_second) << "record " << i + 1 << " keeps its time";
  for (std::size_t i = 45; i < 70; ++i) EXPECT_GT(j.times[i], last_failing_second) << "record " << i + 1;
  for (std::size_t i = 1; i < 70; ++i) EXPECT_LE(j.times[i - 1], j.times[i]) << "record " << i + 1;

  const auto told = station.messages_with("journal");
  ASSERT_EQ(told.size(), 1u) << station.stderr_text();
  EXPECT_EQ(told[0].rfind("message: Le journal ne peut plus ", 0), 0u) << told[0];
  std::printf("%s: %s\n", fault.what.c_str(), told[0].c_str());
  const QJsonObject d = station.dump();
  ASSERT_FALSE(d.isEmpty());
  EXPECT_EQ(status_panel(d, 3), " fichier d'enregistrement: " + name) << "nothing lost, nothing failing";
  expect_all_decoded(d, lines);
  EXPECT_EQ(memo_rows(d), joined(lines, {""}));
}

TEST(JournalFaults, UnderAFileSizeLimitLinesWaitInMemoryAndAreAllWrittenWhenItIsLifted) {
  StationDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  dir.map_com1(pty.slave_path());
  Station station(dir);
  expect_every_line_journalled_after(station, dir, pty, [](Station& s, const std::string& journal,
                                                           const std::vector<std::string>& lines) {
    // Room for the header, 12 records and half of the 13th.
    std::size_t limit = std::size_t(std::filesystem::file_size(journal));
    for (std::size_t i = 0; i < 12; ++i) limit += record_size(lines[i]);
    limit += record_size(lines[12]) / 2;
    return Unwritable{"file size limit", [&s, limit] { return s.limit_file_size(limit); },
                      [&s] { return s.lift_file_size_limit(); }};
  });
}

// The journal's file made read-only by a read-only bind mount over it, in a
// mount namespace of this test's own (so nothing shows outside it).
TEST(JournalFaults, OnAReadOnlyFileSystemLinesWaitInMemoryAndAreAllWrittenWhenItIsWritableAgain) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace of our own here: " << std::strerror(errno);
  StationDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  dir.map_com1(pty.slave_path());
  Station station(dir);
  std::string mounted;
  expect_every_line_journalled_after(station, dir, pty, [&mounted](Station&, const std::string& journal,
                                                                   const std::vector<std::string>&) {
    return Unwritable{"read-only mount",
                      [&mounted, journal] {
                        if (::mount(journal.c_str(), journal.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
                        mounted = journal;
                        return ::mount(nullptr, journal.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
                      },
                      [&mounted, journal] {
                        mounted.clear();
                        return ::umount(journal.c_str()) == 0;
                      }};
  });
  if (!mounted.empty()) ::umount(mounted.c_str());
}

// The journal's name stops leading to the file the station created during a
// session: deleted or moved away, it is created again under its name; when
// something else took its place (a directory, a link to a device or to a
// file elsewhere), the station goes on in the day's next free journal and
// leaves what took the place alone. No line is lost, nothing fails.
TEST(JournalFaults, AJournalDeletedMovedOrReplacedWhileOpenLosesNoLine) {
  QTemporaryDir outside;
  ASSERT_TRUE(outside.isValid());
  const std::string target = outside.path().toStdString() + "/target";
  struct Case {
    const char* fault;
    bool next_journal;
  };
  const Case cases[] = {
      {"deleted", false},
      {"moved", false},
      {"directory", true},
      {"link to a full device", true},
      {"link to a file elsewhere", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const std::string fault = c.fault;
    {
      std::ofstream(target, std::ios::binary) << "target\n";
    }
    StationDir dir;
    Pty pty;
    ASSERT_TRUE(pty.ok());
    dir.map_com1(pty.slave_path());
    Station station(dir);
    ASSERT_TRUE(station.start());
    ASSERT_TRUE(pty.wait_until_opened(kHangMs)) << station.stderr_text();
    ASSERT_EQ(dir.journals().size(), 1u);
    const std::string name = dir.journals()[0];
    const std::string journal = dir.file(name);
    const std::string kept = dir.file("kept");
    const std::vector<std::string> lines = flight_lines(60, 6);

    ASSERT_TRUE(pty.write_all(wire_bytes(lines, 0, 15), kHangMs));
    JournalFollower follower(journal);
    ASSERT_TRUE(wait_until([&] { return follower.records() >= 15; }, kHangMs));

    const std::string header = parse_journal(read_file(journal)).header;
    const int moved = fault == "deleted" ? ::unlink(journal.c_str()) : ::rename(journal.c_str(), kept.c_str());
    ASSERT_EQ(moved, 0);
    int put = 0;
    if (fault == "directory") put = ::mkdir(journal.c_str(), 0755);
    if (fault == "link to a full device") put = ::symlink("/dev/full", journal.c_str());
    if (fault == "link to a file elsewhere") put = ::symlink(target.c_str(), journal.c_str());
    ASSERT_EQ(put, 0);
    const std::string next = c.next_journal ? name.substr(0, name.size() - 1) + "2" : name;
    send(station, pty, lines, 15, 60);
    JournalFollower again(dir.file(next));
    EXPECT_TRUE(wait_until([&] { return again.records() >= 45; }, kHangMs)) << again.records();
    ASSERT_TRUE(station.running()) << station.stderr_text();
    ASSERT_TRUE(station.stop(kHangMs));
    ASSERT_FALSE(station.crashed()) << station.stderr_text();

    if (fault != "deleted") {
      const Journal before = parse_journal(read_file(kept));
      EXPECT_EQ(before.problem, "");
      EXPECT_EQ(difference(before.lines, slice(lines, 0, 15)), "");
    }
    const Journal after = parse_journal(read_file(dir.file(next)));
    EXPECT_EQ(after.problem, "");
    EXPECT_EQ(after.header, header);
    EXPECT_EQ(difference(after.lines, slice(lines, 15, 60)), "");
    EXPECT_EQ(read_file(target), "target\n");
    EXPECT_TRUE(station.messages_with("journal").empty()) << station.stderr_text();

    const QJsonObject d = station.dump();
    ASSERT_FALSE(d.isEmpty());
    const std::string panel = status_panel(d, 3);
    const std::string told = c.next_journal ? " - suite de " + name + ", remplac\xE9 par un autre fichier"
                                            : std::string(" - recr\xE9\xE9 apr\xE8s sa disparition");
    EXPECT_EQ(panel, " fichier d'enregistrement: " + next + told);
    EXPECT_EQ(latin1(d[QStringLiteral("state")].toObject()[QStringLiteral("nom_fichier_TLM")].toString()), next);
    expect_all_decoded(d, lines);
    EXPECT_EQ(memo_rows(d), joined(lines, {""}));
  }
}

// ---------------------------------------------------------------- the process

// The station is killed in the middle of a fast stream: every line it had
// completed is in the journal, whole; a station started again afterwards
// leaves that journal alone and starts the next one.
TEST(ProcessKilled, TheJournalHoldsEveryLineCompletedBeforeTheKillEachWhole) {
  const std::vector<std::string> lines = flight_lines(200000, 7);
  const std::string bytes = wire_bytes(lines);
  for (std::size_t kill_at : {500u, 30000u}) {
    SCOPED_TRACE("killed after " + std::to_string(kill_at) + " records");
    StationDir dir;
    Pty pty;
    ASSERT_TRUE(pty.ok());
    dir.map_com1(pty.slave_path());
    Station station(dir);
    ASSERT_TRUE(station.start(std::nullopt, false));
    ASSERT_TRUE(pty.wait_until_opened(kHangMs)) << station.stderr_text();
    ASSERT_EQ(dir.journals().size(), 1u);
    const std::string journal = dir.file(dir.journals()[0]);

    StreamWriter writer(pty, bytes);
    writer.start();
    JournalFollower follower(journal);
    ASSERT_TRUE(wait_until([&] { return follower.records() >= kill_at; }, kHangMs, 1)) << follower.records();
    const std::size_t seen = follower.records();
    station.kill_now();
    ASSERT_TRUE(station.crashed());
    writer.stop_and_join();

    const std::string on_disk = read_file(journal);
    const Journal j = parse_journal(on_disk);
    EXPECT_EQ(j.problem, "");
    EXPECT_GE(j.lines.size(), seen);
    ASSERT_LT(j.lines.size(), lines.size()) << "the stream ended before the kill";
    for (std::size_t i = 0; i < j.lines.size(); ++i)
      ASSERT_EQ(j.lines[i], lines[i]) << "record " << i + 1;
    std::printf("killed after %zu records seen: %zu on disk, %zu of %zu bytes written to the link\n", seen,
                j.lines.size(), writer.written(), bytes.size());

    Station next(dir);
    ASSERT_TRUE(next.start(0));
    ASSERT_TRUE(next.wait_finished(kHangMs));
    const std::vector<std::string> journals = dir.journals();
    ASSERT_EQ(journals.size(), 2u);
    EXPECT_EQ(journals[0].substr(journals[0].size() - 2), ".1");
    EXPECT_EQ(journals[1], journals[0].substr(0, journals[0].size() - 1) + "2");
    EXPECT_TRUE(read_file(journal) == on_disk);
  }
}

}  // namespace
}  // namespace faults
