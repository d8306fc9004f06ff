// The journal: one record per received line, byte for byte, and a journal
// that cannot be written never stops the decoding.
#include <QDir>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

#include "link_session.h"
#include "platform/vcl/text/ansi.h"
#include "platform/vcl/text/errors.h"
#include "platform/vcl/widgets/regional.h"

namespace vorn::testing {
namespace {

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

// Swaps the journal for a directory of the same name while alive, so that
// every append fails; gives the file back at the end.
class JournalBlocked {
 public:
  explicit JournalBlocked(std::string name) : name_(std::move(name)) {
    fs::rename(name_, name_ + ".aside");
    fs::create_directory(name_);
  }
  void lift() {
    if (lifted_) return;
    lifted_ = true;
    fs::remove(name_);
    fs::rename(name_ + ".aside", name_);
  }
  ~JournalBlocked() { lift(); }

 private:
  std::string name_;
  bool lifted_ = false;
};

TEST_F(JournalTest, FailingJournalNeverStopsTheDecoding) {
  TForm1& f = open_link();
  receive("before\r");
  const std::string name = f.etat.nom_fichier_TLM;
  const std::string ok_panel = panel3();
  {
    JournalBlocked blocked(name);
    receive(std::string(kTelemetry) + "\rsecond\r" + kTelemetry + "\rpart");
    // The block went on past the failing lines: both frames decoded, the
    // partial line kept.
    EXPECT_EQ(f.etat.nb_trames_TLM, 2);
    EXPECT_EQ(f.etat.trame, kTelemetry);
    EXPECT_EQ(f.Memo_RX->Lines().back(), "part");
    EXPECT_TRUE(dialogs->messages.empty()) << "the message waits until the receive event has ended";
    EXPECT_NE(panel3().find(vcl::ansi(u8"ÉCHEC")), std::string::npos) << panel3();
    EXPECT_NE(panel3().find(vcl::ansi(u8" 3 ligne(s) non enregistrée(s)")), std::string::npos) << panel3();
    EXPECT_NE(panel3().find(name), std::string::npos);
    pump();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].type, vcl::MsgDlgType::Error);
    EXPECT_NE(dialogs->messages[0].text.find(name), std::string::npos) << dialogs->messages[0].text;

    receive("ial\rmore\r");
    pump();
    EXPECT_EQ(dialogs->messages.size(), 1u) << "one message when the failure starts, not one per line";
    EXPECT_NE(panel3().find(vcl::ansi(u8" 5 ligne(s) non enregistrée(s)")), std::string::npos) << panel3();
    EXPECT_EQ(f.etat.trame, "more");
  }
  // The file can be written again: journalling resumes by itself.
  receive("after\r");
  EXPECT_EQ(record_lines(journal()), (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(panel3().find(vcl::ansi(u8"ÉCHEC")), std::string::npos) << panel3();
  EXPECT_NE(panel3().find(vcl::ansi(u8"5 ligne(s) non enregistrée(s)")), std::string::npos)
      << "the lines missed stay told: " << panel3();
  EXPECT_EQ(panel3().rfind(ok_panel, 0), 0u);
  pump();
  EXPECT_EQ(dialogs->messages.size(), 1u);

  // A new failure is told again.
  {
    JournalBlocked blocked(name);
    receive("lost\r");
    pump();
    EXPECT_EQ(dialogs->messages.size(), 2u);
    EXPECT_NE(panel3().find(vcl::ansi(u8" 6 ligne(s) non enregistrée(s)")), std::string::npos) << panel3();
  }
  // A new connection starts a new journal with a clean count.
  f.Button_ouverture_port_serieClick();
  receive("new\r");
  EXPECT_EQ(panel3(), vcl::ansi(u8" fichier d'enregistrement: ") + f.etat.nom_fichier_TLM);
}

// Limits the size of files this process writes, with the signal that the
// limit raises ignored, so that a write past it fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit l = old_;
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

// A record cut short by a full disk is taken back: the file never holds
// half a record, and the next record starts on a line of its own.
TEST_F(JournalTest, FullDiskLeavesNoHalfRecord) {
  TForm1& f = open_link();
  receive("first\r");
  const std::string whole = journal();
  {
    FileSizeLimit limit(whole.size() + 12);  // room for the stamp and a few bytes
    receive(std::string(kTelemetry) + "\r");
    EXPECT_EQ(f.etat.nb_trames_TLM, 1);
    EXPECT_NE(panel3().find(vcl::ansi(u8" 1 ligne(s) non enregistrée(s)")), std::string::npos) << panel3();
  }
  EXPECT_EQ(journal(), whole);
  receive("third\r");
  EXPECT_EQ(record_lines(journal()), (std::vector<std::string>{"first", "third"}));
  pump();
  EXPECT_EQ(dialogs->messages.size(), 1u);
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
  EXPECT_EQ(j.missed_lines(), 2);
  fs::rename(saved, dir);
  EXPECT_EQ(j.append("10:00:04", "d"), Journal::Outcome::Resumed);
  EXPECT_FALSE(j.failing());
  EXPECT_EQ(j.append("10:00:05", ""), Journal::Outcome::Written);
  EXPECT_EQ(j.missed_lines(), 2);
  std::ifstream in(dir + "/" + name, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "Fichier de telemesure  test\r\n10:00:01 a\r\n10:00:04 d\r\n10:00:05 \r\n");
  // A missing journal is not created again by an append: only the opening
  // of a connection creates journals.
  fs::remove(dir + "/" + name);
  EXPECT_EQ(j.append("10:00:06", "e"), Journal::Outcome::FailureStarted);
  EXPECT_FALSE(fs::exists(dir + "/" + name));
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
