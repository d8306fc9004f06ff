// The station program under faults of the radio link, of the disk and of the
// process itself: it keeps decoding, tells the operator, and loses no line it
// has completed.
#include "tests/e2e/faults/station_harness.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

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
  EXPECT_EQ(counter(d, "nb_trames_TLM"), double(c.telemetry));
  EXPECT_EQ(counter(d, "nb_trames_GPGGA_recues"), double(c.gga + cut_gga));
  EXPECT_EQ(counter(d, "nb_trames_GPGGA_valides"), double(c.gga));
  EXPECT_EQ(counter(d, "nb_trames_APRS"), double(c.aprs));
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
  // whole line is journalled, then closes the far side.
  void lose_link_in_a_line(Station& station, int quit_after_ms, const std::vector<std::string>& lines,
                           const std::string& cut) {
    ASSERT_TRUE(station.start(quit_after_ms));
    ASSERT_TRUE(first_->wait_until_opened(10000)) << station.stderr_text();
    ASSERT_EQ(dir_.journals().size(), 1u);
    journal_ = dir_.file(dir_.journals()[0]);
    ASSERT_TRUE(first_->write_all(wire_bytes(lines) + cut));
    JournalFollower follower(journal_);
    ASSERT_TRUE(wait_until([&] { return follower.records() >= lines.size(); }, 10000)) << follower.records();
    // Give the half line a poll to arrive, so that the station holds it when the link goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    first_->close_master();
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
  lose_link_in_a_line(station, 3000, lines, cut);
  ::unlink(link_.c_str());  // the device's name goes with it
  ASSERT_TRUE(station.wait_finished(20000));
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
  lose_link_in_a_line(station, 9000, before, cut);
  ::unlink(link_.c_str());
  // The device stays away past one attempt to open it again (every 2 s).
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_TRUE(station.running());

  Pty second;
  ASSERT_TRUE(second.ok());
  ASSERT_TRUE(point_link_to(link_, second.slave_path()));
  const auto back_at = Clock::now();
  ASSERT_TRUE(second.wait_until_opened(5000)) << "the station did not open the device again";
  const double reopened_after = ms_since(back_at);
  ASSERT_TRUE(second.write_all(wire_bytes(after)));
  JournalFollower follower(journal_);
  EXPECT_TRUE(wait_until([&] { return follower.records() >= before.size() + after.size(); }, 10000))
      << follower.records();
  ASSERT_TRUE(station.running()) << "the session ended before the test did; raise --quit-after";
  ASSERT_TRUE(station.wait_finished(20000));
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

// A file size limit (as `ulimit -f` gives, or a full disk) falls in the
// middle of a record: the part written is taken back, the lines that cannot
// be written are counted, decoding goes on, and when the limit is lifted the
// journal resumes by itself.
TEST(JournalFaults, AFileSizeLimitCutsNoRecordAndJournallingResumesWhenItIsLifted) {
  StationDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  dir.map_com1(pty.slave_path());
  Station station(dir);
  ASSERT_TRUE(station.start(6000));
  ASSERT_TRUE(pty.wait_until_opened(10000)) << station.stderr_text();
  ASSERT_EQ(dir.journals().size(), 1u);
  const std::string journal = dir.file(dir.journals()[0]);
  const std::vector<std::string> lines = flight_lines(70, 5);

  // Room for the header, 12 records and half of the 13th.
  struct stat st {};
  ASSERT_EQ(::stat(journal.c_str(), &st), 0);
  std::size_t limit = std::size_t(st.st_size);
  for (std::size_t i = 0; i < 12; ++i) limit += record_size(lines[i]);
  limit += record_size(lines[12]) / 2;
  ASSERT_TRUE(station.limit_file_size(limit));

  // Past the limit: 13 to 20 fail.
  std::uint64_t read = station.bytes_read();
  ASSERT_TRUE(pty.write_all(wire_bytes(lines, 0, 20)));
  ASSERT_TRUE(station.wait_read(read, wire_bytes(lines, 0, 20).size(), 10000));
  ASSERT_TRUE(wait_until([&] { return !station.messages_with("journal").empty(); }, 5000)) << station.stderr_text();
  // Still failing: 21 to 45.
  read = station.bytes_read();
  ASSERT_TRUE(pty.write_all(wire_bytes(lines, 20, 45)));
  ASSERT_TRUE(station.wait_read(read, wire_bytes(lines, 20, 45).size(), 10000));
  EXPECT_EQ(::stat(journal.c_str(), &st), 0);
  EXPECT_LE(std::size_t(st.st_size), limit);
  // Lifted: 46 to 70 are journalled again.
  ASSERT_TRUE(station.lift_file_size_limit());
  ASSERT_TRUE(pty.write_all(wire_bytes(lines, 45, 70)));
  JournalFollower follower(journal);
  EXPECT_TRUE(wait_until([&] { return follower.records() >= 12 + 25; }, 10000)) << follower.records();
  ASSERT_TRUE(station.running()) << "the session ended before the test did; raise --quit-after";
  ASSERT_TRUE(station.wait_finished(20000));
  ASSERT_FALSE(station.crashed()) << station.stderr_text();

  const Journal j = parse_journal(read_file(journal));
  EXPECT_EQ(j.problem, "");
  EXPECT_EQ(difference(j.lines, joined(slice(lines, 0, 12), slice(lines, 45, 70))), "");

  const auto told = station.messages_with("journal");
  ASSERT_EQ(told.size(), 1u) << station.stderr_text();
  EXPECT_EQ(told[0].rfind("message: Le journal ne peut plus ", 0), 0u) << told[0];
  const QJsonObject d = station.dump();
  ASSERT_FALSE(d.isEmpty());
  const std::string panel = status_panel(d, 3);
  EXPECT_NE(panel.find(dir.journals()[0]), std::string::npos) << panel;
  EXPECT_NE(panel.find(" 33 ligne(s) non enregistr"), std::string::npos) << panel;
  EXPECT_EQ(panel.find("CHEC"), std::string::npos) << panel;  // no longer failing
  expect_all_decoded(d, lines);
  const std::vector<std::string> rows = memo_rows(d);
  EXPECT_EQ(rows, joined(lines, {""}));
}

// The journal's name stops leading to a writable file during a session: a
// directory takes its place (the open fails) or it leads to a full device
// (the write fails). The operator may put the file back, or not.
TEST(JournalFaults, AJournalThatCannotBeWrittenDoesNotStopDecodingAndResumesWhenPutBack) {
  struct Case {
    const char* fault;
    bool put_back;
  };
  const Case cases[] = {
      {"directory", true},
      {"full device", true},
      {"directory", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + (c.put_back ? ", put back" : ", left"));
    StationDir dir;
    Pty pty;
    ASSERT_TRUE(pty.ok());
    dir.map_com1(pty.slave_path());
    Station station(dir);
    ASSERT_TRUE(station.start(5000));
    ASSERT_TRUE(pty.wait_until_opened(10000)) << station.stderr_text();
    ASSERT_EQ(dir.journals().size(), 1u);
    const std::string name = dir.journals()[0];
    const std::string journal = dir.file(name);
    const std::string kept = dir.file("kept");
    const std::vector<std::string> lines = flight_lines(60, 6);

    ASSERT_TRUE(pty.write_all(wire_bytes(lines, 0, 15)));
    JournalFollower follower(journal);
    ASSERT_TRUE(wait_until([&] { return follower.records() >= 15; }, 10000));

    ASSERT_EQ(::rename(journal.c_str(), kept.c_str()), 0);
    if (std::string(c.fault) == "directory")
      ASSERT_EQ(::mkdir(journal.c_str(), 0755), 0);
    else
      ASSERT_EQ(::symlink("/dev/full", journal.c_str()), 0);
    const std::uint64_t read = station.bytes_read();
    ASSERT_TRUE(pty.write_all(wire_bytes(lines, 15, 40)));
    ASSERT_TRUE(station.wait_read(read, wire_bytes(lines, 15, 40).size(), 10000));
    EXPECT_TRUE(wait_until([&] { return !station.messages_with("journal").empty(); }, 5000));

    if (c.put_back) {
      ASSERT_EQ(std::string(c.fault) == "directory" ? ::rmdir(journal.c_str()) : ::unlink(journal.c_str()), 0);
      ASSERT_EQ(::rename(kept.c_str(), journal.c_str()), 0);
    }
    ASSERT_TRUE(pty.write_all(wire_bytes(lines, 40, 60)));
    if (c.put_back) {
      JournalFollower again(journal);
      EXPECT_TRUE(wait_until([&] { return again.records() >= 15 + 20; }, 10000)) << again.records();
    } else {
      ASSERT_TRUE(station.wait_read(read, wire_bytes(lines, 15, 60).size(), 10000));
    }
    ASSERT_TRUE(station.running()) << "the session ended before the test did; raise --quit-after";
    ASSERT_TRUE(station.wait_finished(20000));
    ASSERT_FALSE(station.crashed()) << station.stderr_text();

    const Journal j = parse_journal(read_file(c.put_back ? journal : kept));
    EXPECT_EQ(j.problem, "");
    EXPECT_EQ(difference(j.lines, c.put_back ? joined(slice(lines, 0, 15), slice(lines, 40, 60)) : slice(lines, 0, 15)), "");
    const auto told = station.messages_with("journal");
    EXPECT_EQ(told.size(), 1u) << station.stderr_text();

    const QJsonObject d = station.dump();
    ASSERT_FALSE(d.isEmpty());
    const std::string panel = status_panel(d, 3);
    EXPECT_NE(panel.find(name), std::string::npos) << panel;
    const std::string missed = c.put_back ? " 25 ligne(s) non enregistr" : " 45 ligne(s) non enregistr";
    EXPECT_NE(panel.find(missed), std::string::npos) << panel;
    EXPECT_EQ(panel.find("\xC9" "CHEC") != std::string::npos, !c.put_back) << panel;  // still failing?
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
    ASSERT_TRUE(station.start(120000, false));
    ASSERT_TRUE(pty.wait_until_opened(10000)) << station.stderr_text();
    ASSERT_EQ(dir.journals().size(), 1u);
    const std::string journal = dir.file(dir.journals()[0]);

    StreamWriter writer(pty, bytes);
    writer.start();
    JournalFollower follower(journal);
    ASSERT_TRUE(wait_until([&] { return follower.records() >= kill_at; }, 60000, 1)) << follower.records();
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
    ASSERT_TRUE(next.wait_finished(20000));
    const std::vector<std::string> journals = dir.journals();
    ASSERT_EQ(journals.size(), 2u);
    EXPECT_EQ(journals[0].substr(journals[0].size() - 2), ".1");
    EXPECT_EQ(journals[1], journals[0].substr(0, journals[0].size() - 1) + "2");
    EXPECT_TRUE(read_file(journal) == on_disk);
  }
}

}  // namespace
}  // namespace faults
