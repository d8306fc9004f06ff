// The journal: one record per received line, byte for byte, and a journal
// that cannot be written never stops the decoding.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <functional>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

#include "file_size_limit.h"
#include "link_session.h"
#include "text/ansi.h"
#include "text/errors.h"
#include "platform/vcl/widgets/regional.h"

namespace vorn::testing {
namespace {

constexpr int kHangMs = 300000;  // a bound on a wait for an event that only a hang reaches

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* kTelemetry = "{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK";

class JournalTest : public LinkedStationTest {
 protected:
  std::string journal() { return read_file(form().etat.nom_fichier_TLM); }
  std::string panel3() { return form().StatusBar->Text(3); }
};

TEST_F(JournalTest, RecordsByteForByte) {
  TForm1& f = open_link();
  const std::string before = read_file(f.etat.nom_fichier_TLM);
  std::string every_byte;
  for (int c = 0; c < 256; ++c)
    if (c != 8 && c != 10 && c != 13) every_byte.push_back(static_cast<char>(c));
  const std::string t0 = vcl::TimeToStr();
  receive("abc\r" + every_byte + "\r\r  two blanks  \r");
  const std::string t1 = vcl::TimeToStr();

  std::string header;
  std::vector<JournalRecord> records = journal_records(journal(), &header);
  EXPECT_EQ(before, header + "\r\n") << "the header is left as it was";
  EXPECT_EQ(header.rfind("Fichier de telemesure  ", 0), 0u);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].line, "abc");
  EXPECT_EQ(records[1].line, every_byte);
  EXPECT_EQ(records[2].line, "");
  EXPECT_EQ(records[3].line, "  two blanks  ");
  for (const auto& r : records) {
    EXPECT_GE(r.stamp, t0);
    EXPECT_LE(r.stamp, t1);
  }
  EXPECT_EQ(records[3].stamp, f.etat.heure_trame);
  // Whole file, byte for byte.
  std::string expected = header + "\r\n";
  for (const auto& r : records) expected += r.stamp + " " + r.line + "\r\n";
  EXPECT_EQ(journal(), expected);
  const std::string tail = records[2].stamp + " \r\n" + records[3].stamp + "   two blanks  \r\n";
  EXPECT_EQ(journal().substr(journal().size() - tail.size()), tail) << "an empty line is its stamp and one blank";
}

// A line is journalled before any decoder sees it, also a line no decoder
// takes; a replay journals nothing.
TEST_F(JournalTest, EveryLineJournalledDecodedOrNot) {
  TForm1& f = open_link();
  receive("{{not a frame\r$GPGGA,junk\r!\r"s + kTelemetry + "\r");
  EXPECT_EQ(record_lines(journal()),
            (std::vector<std::string>{"{{not a frame", "$GPGGA,junk", "!", kTelemetry}));
  EXPECT_EQ(f.etat.nb_trames_TLM, 1);
  const std::string after_live = journal();
  write_file("old.1", "Fichier de telemesure  x\r\n11:15:30 "s + kTelemetry + "\r\n");
  replay("old.1");
  EXPECT_EQ(journal(), after_live);
}

// Waits until the clock's second has changed from `stamp` ("hh:mm:ss").
void wait_for_next_second(const std::string& stamp) {
  while (vcl::TimeToStr() == stamp) QTest::qWait(20);
}

// The journal cannot grow (a full disk): the lines wait in memory, with the
// time they were received, and are written in order before the next line
// once it can grow again; the decoding never stops.
TEST_F(JournalTest, LinesWaitWhileTheJournalCannotBeWrittenAndAreWrittenInOrderAfterwards) {
  TForm1& f = open_link();
  receive("before\r");
  const std::string name = f.etat.nom_fichier_TLM;
  const std::string ok_panel = panel3();
  std::vector<std::string> stamps_at_reception;
  {
    FileSizeLimit full(fs::file_size(name));
    receive(std::string(kTelemetry) + "\rsecond\r" + kTelemetry + "\rpart");
    stamps_at_reception.push_back(f.etat.heure_trame);
    // The block went on past the failing lines: both frames decoded, the
    // partial line kept.
    EXPECT_EQ(f.etat.nb_trames_TLM, 2);
    EXPECT_EQ(f.etat.trame, kTelemetry);
    EXPECT_EQ(f.Memo_RX->Lines().back(), "part");
    EXPECT_TRUE(dialogs->messages.empty()) << "the message waits until the receive event has ended";
    EXPECT_NE(panel3().find(vcl::ansi(u8" - ÉCHEC d'écriture, 3 ligne(s) en attente")), std::string::npos) << panel3();
    EXPECT_EQ(panel3().rfind(ok_panel, 0), 0u) << panel3();
    pump();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].type, vcl::MsgDlgType::Error);
    EXPECT_NE(dialogs->messages[0].text.find(name), std::string::npos) << dialogs->messages[0].text;

    // A later second: the lines keep the time they came at.
    wait_for_next_second(f.etat.heure_trame);
    receive("ial\rmore\r");
    stamps_at_reception.push_back(f.etat.heure_trame);
    pump();
    EXPECT_EQ(dialogs->messages.size(), 1u) << "one message when the failure starts, not one per line";
    EXPECT_NE(panel3().find(vcl::ansi(u8" 5 ligne(s) en attente")), std::string::npos) << panel3();
    EXPECT_EQ(f.etat.trame, "more");
    EXPECT_EQ(record_lines(journal()), (std::vector<std::string>{"before"}));
    wait_for_next_second(f.etat.heure_trame);
  }
  // The file can be written again: the waiting lines go first.
  receive("after\r");
  const std::vector<JournalRecord> r = journal_records(journal());
  ASSERT_EQ(r.size(), 7u);
  const std::vector<std::string> in_order{"before", kTelemetry, "second", kTelemetry, "partial", "more", "after"};
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].line, in_order[i]) << i;
  for (std::size_t i : {1, 2, 3}) EXPECT_EQ(r[i].stamp, stamps_at_reception[0]) << i;
  for (std::size_t i : {4, 5}) EXPECT_EQ(r[i].stamp, stamps_at_reception[1]) << i;
  EXPECT_GT(r[6].stamp, stamps_at_reception[1]) << "the written line has the time it came at";
  EXPECT_EQ(panel3(), ok_panel) << "nothing is lost, nothing fails";
  pump();
  EXPECT_EQ(dialogs->messages.size(), 1u);

  // A new failure is told again.
  {
    FileSizeLimit full(fs::file_size(name));
    receive("waits\r");
    pump();
    EXPECT_EQ(dialogs->messages.size(), 2u);
    EXPECT_NE(panel3().find(vcl::ansi(u8" 1 ligne(s) en attente")), std::string::npos) << panel3();
  }
  // A new connection starts a new journal with a clean state; the line that
  // waited goes to the journal it was received for.
  f.Button_ouverture_port_serieClick();
  receive("new\r");
  EXPECT_EQ(panel3(), vcl::ansi(u8" fichier d'enregistrement: ") + f.etat.nom_fichier_TLM);
  EXPECT_EQ(record_lines(journal()), (std::vector<std::string>{"new"}));
  EXPECT_EQ(record_lines(read_file(name)).back(), "waits");
}

// Lines that wait are written even when no further line comes.
TEST_F(JournalTest, WaitingLinesAreWrittenWhenTheLinkIsQuiet) {
  TForm1& f = open_link();
  {
    FileSizeLimit full(fs::file_size(f.etat.nom_fichier_TLM));
    receive("one\rtwo\r");
    pump();
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return record_lines(journal()).size() == 2; }, kHangMs)) << journal();
  EXPECT_EQ(record_lines(journal()), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(panel3(), vcl::ansi(u8" fichier d'enregistrement: ") + f.etat.nom_fichier_TLM);
}

// Past the bound of the memory kept, lines are lost and counted; those
// before it are still written.
TEST_F(JournalTest, PastTheBoundLinesAreCountedAsLost) {
  TForm1& f = open_link();
  const std::string stamp_and_blank = "hh:mm:ss ";
  f.journal.set_waiting_limit(3 * (stamp_and_blank.size() + 2 + 2));  // three records of two characters
  {
    FileSizeLimit full(fs::file_size(f.etat.nom_fichier_TLM));
    receive("l1\rl2\rl3\rl4\rl5\r");
    EXPECT_NE(panel3().find(vcl::ansi(u8" - ÉCHEC d'écriture, 3 ligne(s) en attente, 2 ligne(s) perdue(s)")),
              std::string::npos)
        << panel3();
    EXPECT_EQ(f.journal.waiting_bytes(), 3 * 13u);
  }
  receive("l6\r");
  EXPECT_EQ(record_lines(journal()), (std::vector<std::string>{"l1", "l2", "l3", "l6"}));
  EXPECT_EQ(panel3(), vcl::ansi(u8" fichier d'enregistrement: ") + f.etat.nom_fichier_TLM + " - 2 ligne(s) perdue(s)");
  EXPECT_EQ(f.etat.trame, "l6");
}

// A record cut short by a full disk is taken back: the file never holds
// half a record, and the record is written whole later.
TEST_F(JournalTest, FullDiskLeavesNoHalfRecord) {
  TForm1& f = open_link();
  receive("first\r");
  const std::string whole = journal();
  {
    FileSizeLimit limit(whole.size() + 12);  // room for the stamp and a few bytes
    receive(std::string(kTelemetry) + "\r");
    EXPECT_EQ(f.etat.nb_trames_TLM, 1);
    EXPECT_NE(panel3().find(vcl::ansi(u8" 1 ligne(s) en attente")), std::string::npos) << panel3();
    EXPECT_EQ(journal(), whole);
  }
  receive("third\r");
  EXPECT_EQ(record_lines(journal()), (std::vector<std::string>{"first", kTelemetry, "third"}));
  pump();
  EXPECT_EQ(dialogs->messages.size(), 1u);
}

// The journal's file disappears while the link is open: it is created again
// under its name, with the header it was created with, and panel 3 says so.
TEST_F(JournalTest, ADeletedOrMovedJournalIsCreatedAgainUnderItsName) {
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "deleted");
    TForm1& f = open_link();
    const std::string name = f.etat.nom_fichier_TLM;
    const std::string header = journal();
    receive("kept\r");
    const std::string before = journal();
    if (moved)
      fs::rename(name, "elsewhere");
    else
      fs::remove(name);
    receive("after\rand more\r");
    EXPECT_EQ(f.etat.nom_fichier_TLM, name);
    EXPECT_EQ(journal().rfind(header, 0), 0u) << "the same header line: " << journal();
    EXPECT_EQ(record_lines(journal()), (std::vector<std::string>{"after", "and more"}));
    EXPECT_EQ(panel3(), vcl::ansi(u8" fichier d'enregistrement: ") + name + vcl::ansi(u8" - recréé après sa disparition"));
    if (moved) {
      EXPECT_EQ(read_file("elsewhere"), before) << "the file moved away is left alone";
    }
    pump();
    EXPECT_TRUE(dialogs->messages.empty()) << "nothing failed";
    // Deleted once more: made again once more, nothing lost.
    fs::remove(name);
    receive("third time\r");
    EXPECT_EQ(record_lines(journal()), (std::vector<std::string>{"third time"}));
    fs::remove("elsewhere");
  }
}

// Something else takes the journal's place: a symbolic link to a file
// outside the working directory, a directory, another file, a pipe. The
// journal goes on in the day's next free journal; what took its place is
// never written, truncated or waited on.
TEST_F(JournalTest, AReplacedJournalGoesOnInTheNextFreeJournal) {
  QTemporaryDir outside;
  ASSERT_TRUE(outside.isValid());
  const std::string target = outside.path().toStdString() + "/target";
  const std::string target_bytes = "not a journal\r\n";
  struct Case {
    const char* what;
    std::function<void(const std::string&)> put;
  } cases[] = {
      {"symbolic link outside", [&](const std::string& n) { fs::create_symlink(target, n); }},
      {"symbolic link to the journal moved", [&](const std::string& n) { fs::create_symlink(fs::absolute("aside"), n); }},
      {"directory", [](const std::string& n) { fs::create_directory(n); }},
      {"another file", [](const std::string& n) { std::ofstream(n, std::ios::binary) << "another file\r\n"; }},
      {"pipe", [](const std::string& n) { ASSERT_EQ(::mkfifo(n.c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(target, target_bytes);
    TForm1& f = open_link();
    const std::string name = f.etat.nom_fichier_TLM;
    const std::string header = journal();
    receive("one\r");
    const std::string old_bytes = journal();
    fs::rename(name, "aside");
    c.put(name);
    const fs::file_status put_status = fs::symlink_status(name);
    receive("two\rthree\r");
    const std::string next = f.etat.nom_fichier_TLM;
    EXPECT_NE(next, name);
    EXPECT_EQ(next.substr(0, next.find('.')), name.substr(0, name.find('.')));
    EXPECT_EQ(f.journal.name(), next);
    EXPECT_EQ(journal().rfind(header, 0), 0u) << journal();
    EXPECT_EQ(record_lines(journal()), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(panel3(), vcl::ansi(u8" fichier d'enregistrement: ") + next + vcl::ansi(u8" - suite de ") + name +
                            vcl::ansi(u8", remplacé par un autre fichier"));
    EXPECT_EQ(read_file(target), target_bytes) << "the link's target is untouched";
    EXPECT_EQ(read_file("aside"), old_bytes);
    EXPECT_EQ(fs::symlink_status(name).type(), put_status.type()) << "what took the place stays";
    if (std::string(c.what) == "another file") {
      EXPECT_EQ(read_file(name), "another file\r\n");
    }
    pump();
    EXPECT_TRUE(dialogs->messages.empty());
    fs::remove(name);
    fs::remove("aside");
  }
}

// The journal on its own: the outcome of each append, and a journal whose
// directory went away and came back.
TEST(JournalOutcome, FailsThenResumes) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string dir = tmp.path().toStdString() + "/journals";
  fs::create_directory(dir);
  Journal j;
  EXPECT_EQ(j.append("10:00:00", "nothing open"), Journal::Outcome::NoJournal);
  const std::string name = j.create("21/12/2026", "Fichier de telemesure  test", dir);
  EXPECT_EQ(name, "211220.1");
  EXPECT_EQ(j.append("10:00:01", "a"), Journal::Outcome::Written);
  const std::string saved = dir + "-saved";
  fs::rename(dir, saved);
  EXPECT_EQ(j.append("10:00:02", "b"), Journal::Outcome::FailureStarted);
  EXPECT_TRUE(j.failing());
  EXPECT_FALSE(j.last_error().empty());
  EXPECT_EQ(j.append("10:00:03", "c"), Journal::Outcome::StillFailing);
  EXPECT_EQ(j.waiting_lines(), 2);
  EXPECT_EQ(j.flush(), Journal::Outcome::StillFailing);
  fs::rename(saved, dir);
  EXPECT_EQ(j.append("10:00:04", "d"), Journal::Outcome::Resumed);
  EXPECT_FALSE(j.failing());
  EXPECT_EQ(j.append("10:00:05", ""), Journal::Outcome::Written);
  EXPECT_EQ(j.waiting_lines(), 0);
  EXPECT_EQ(j.lost_lines(), 0);
  EXPECT_FALSE(j.recreated());
  std::ifstream in(dir + "/" + name, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content,
            "Fichier de telemesure  test\r\n10:00:01 a\r\n10:00:02 b\r\n10:00:03 c\r\n10:00:04 d\r\n10:00:05 \r\n");
  // A missing journal is created again by the next append.
  fs::remove(dir + "/" + name);
  EXPECT_EQ(j.append("10:00:06", "e"), Journal::Outcome::Moved);
  EXPECT_TRUE(j.recreated());
  EXPECT_EQ(j.append("10:00:07", "f"), Journal::Outcome::Written);
  std::ifstream again(dir + "/" + name, std::ios::binary);
  content.assign((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "Fichier de telemesure  test\r\n10:00:06 e\r\n10:00:07 f\r\n");
}

// Waiting records written in one go and cut short: the file keeps the whole
// records that fit, the one cut is taken back, the rest waits and follows.
TEST(JournalOutcome, AWaitingBatchCutShortKeepsOnlyWholeRecords) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string dir = tmp.path().toStdString();
  Journal j;
  const std::string name = j.create("21/12/2026", "Fichier de telemesure  test", dir);
  const std::string path = dir + "/" + name;
  const std::size_t header = fs::file_size(path);
  const std::size_t record = std::string("10:00:00 r0\r\n").size();
  FileSizeLimit limit(header);
  for (int i = 0; i < 6; ++i) j.append("10:00:0" + std::to_string(i), "r" + std::to_string(i));
  EXPECT_EQ(j.waiting_lines(), 6);
  EXPECT_EQ(read_file(path).size(), header);
  // Room for two records and a half: two are written, the third taken back.
  limit.set(header + 2 * record + record / 2);
  EXPECT_EQ(j.flush(), Journal::Outcome::StillFailing);
  EXPECT_EQ(read_file(path), "Fichier de telemesure  test\r\n10:00:00 r0\r\n10:00:01 r1\r\n");
  EXPECT_EQ(j.waiting_lines(), 4);
  // Room for three more records and a few bytes: the fourth is cut and taken
  // back, and the new record waits behind it.
  limit.set(header + 5 * record + 3);
  EXPECT_EQ(j.append("10:00:06", "r6"), Journal::Outcome::StillFailing);
  EXPECT_EQ(j.waiting_lines(), 2);
  limit.lift();
  EXPECT_EQ(j.append("10:00:07", "r7"), Journal::Outcome::Resumed);
  std::string expected = "Fichier de telemesure  test\r\n";
  for (int i = 0; i < 8; ++i) expected += "10:00:0" + std::to_string(i) + " r" + std::to_string(i) + "\r\n";
  EXPECT_EQ(read_file(path), expected);
  EXPECT_EQ(j.waiting_lines(), 0);
}

// A journal made again under its name while the disk is full gets its header
// once the disk has room, before the records that waited.
TEST(JournalOutcome, AJournalCreatedAgainOnAFullDiskGetsItsHeaderFirst) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string dir = tmp.path().toStdString();
  Journal j;
  const std::string name = j.create("21/12/2026", "Fichier de telemesure  test", dir);
  const std::string path = dir + "/" + name;
  fs::remove(path);
  {
    FileSizeLimit limit(10);  // not even the header
    EXPECT_EQ(j.append("10:00:00", "a"), Journal::Outcome::FailureStarted);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(read_file(path), "");
    EXPECT_EQ(j.append("10:00:01", "b"), Journal::Outcome::StillFailing);
  }
  EXPECT_EQ(j.append("10:00:02", "c"), Journal::Outcome::Resumed);
  EXPECT_EQ(read_file(path), "Fichier de telemesure  test\r\n10:00:00 a\r\n10:00:01 b\r\n10:00:02 c\r\n");
  EXPECT_TRUE(j.recreated());
}

// Lines of a connection that still wait when the next one starts are written
// to their own journal when it can be written again, never to the new one.
TEST(JournalOutcome, LinesWaitingAtANewConnectionGoToTheirOwnJournal) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string a = tmp.path().toStdString() + "/a", b = tmp.path().toStdString() + "/b";
  fs::create_directory(a);
  fs::create_directory(b);
  Journal j;
  const std::string first = j.create("21/12/2026", "Fichier de telemesure  test", a);
  j.append("10:00:00", "a0");
  fs::rename(a, a + "-away");
  j.append("10:00:01", "a1");
  j.append("10:00:02", "a2");
  const std::string second = j.create("21/12/2026", "Fichier de telemesure  test", b);
  EXPECT_FALSE(j.failing());
  EXPECT_EQ(j.waiting_lines(), 2);
  EXPECT_EQ(j.append("10:00:03", "b0"), Journal::Outcome::Written);
  fs::rename(a + "-away", a);
  EXPECT_EQ(j.append("10:00:04", "b1"), Journal::Outcome::Written);
  EXPECT_EQ(j.waiting_lines(), 0);
  EXPECT_EQ(read_file(a + "/" + first), "Fichier de telemesure  test\r\n10:00:00 a0\r\n10:00:01 a1\r\n10:00:02 a2\r\n");
  EXPECT_EQ(read_file(b + "/" + second), "Fichier de telemesure  test\r\n10:00:03 b0\r\n10:00:04 b1\r\n");
}

TEST(JournalOutcome, NameBaseFromTheShortDate) {
  struct {
    const char* date;
    const char* base;
  } cases[] = {
      {"21/12/2026", "211220"}, {"01/02/2026", "010220"}, {"12/21/26", "122126"}, {"21.12.26", "211226"},
      {"2026-12-21", "206-2-"},
      // Regression: a date written year first put a '/' into the name, and
      // the journal could not be created.
      {"2026/12/21", "261221"},
      {"1/2/26", "1226"},
  };
  for (auto& c : cases) EXPECT_EQ(Journal::name_base(c.date), c.base) << c.date;
}

// Whatever the regional date format, the journal can be created.
TEST(JournalOutcome, CreatedUnderEveryDateFormat) {
  app();
  const QLocale saved;
  for (QLocale l : {QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::French, QLocale::France),
                    QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Swedish, QLocale::Sweden),
                    QLocale(QLocale::Hungarian, QLocale::Hungary), QLocale(QLocale::Chinese, QLocale::China)}) {
    QLocale::setDefault(l);
    const std::string date = vcl::DateToStr(QDate(2026, 12, 21));
    QTemporaryDir tmp;
    Journal j;
    std::string name;
    EXPECT_NO_THROW(name = j.create(date, "Fichier de telemesure  test", tmp.path().toStdString()))
        << l.name().toStdString() << " " << date;
    EXPECT_EQ(name.find('/'), std::string::npos) << date;
    EXPECT_EQ(j.append("10:00:00", "x"), Journal::Outcome::Written) << date;
  }
  QLocale::setDefault(saved);
}

}  // namespace
}  // namespace vorn::testing
