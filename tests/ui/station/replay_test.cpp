// The replay of a file through the classifier and the decoders: the reading
// rules, the memo and its row limit, Label1, the resets, the dialog, and the
// journal left alone.

#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "text/ansi.h"
#include "station_fixture.h"
#include "tests/support/case_print.h"
#include "tests/support/exact_eq.h"

namespace vorn::testing {
namespace {

const std::string kGga = "$GPGGA,101530.00,4851.2345,N,00221.5678,E,1,08,1.1,140.7,M,47.3,M,,*65";
const std::string kTelemetry = "{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK";
const std::string kAprs = "F6XYZ-11>APRS:!4851.35N/00221.78EO050/012/A=000545";

class ReplayTest : public StationTest {
 protected:
  TForm1& window() {
    if (!made_) {
      form();
      dialogs->messages.clear();  // start-up warning of the missing names file
      made_ = true;
    }
    return *StationTest::window;
  }
  // Replays `bytes` from a file of the working directory.
  void replay_bytes(std::string_view bytes, const std::string& file = "replayed.1") {
    write_file(file, bytes);
    window();
    replay(file);
  }
  std::vector<std::string> rows() { return window().Memo_RX->Lines(); }
  bool made_ = false;
};

// The rows a file gives, by the reading rules said another way: it is cut at
// every CR; each piece loses its leading bytes of code 32 or less, and pieces
// left empty give no line (a byte 26 is a byte like the others: a journal
// keeps every byte as received). Then the memo is emptied before every line
// that finds more than 100 rows in it.
std::vector<std::string> expected_rows(std::string_view file) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= file.size()) {
    std::size_t end = file.find('\r', at);
    if (end == std::string_view::npos) end = file.size();
    std::string_view piece = file.substr(at, end - at);
    while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= 32) piece.remove_prefix(1);
    if (!piece.empty()) lines.emplace_back(piece);
    at = end + 1;
  }
  std::vector<std::string> memo;
  for (const std::string& l : lines) {
    if (memo.size() > 100) memo.clear();
    memo.push_back(l);
  }
  return memo;
}

struct ReadCase {
  const char* name;
  std::string file;
  std::vector<std::string> rows;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("file", c.file)("rows", c.rows);
}


class ReadingRulesTest : public ReplayTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadingRulesTest, RowsOfTheMemo) {
  const ReadCase& c = GetParam();
  replay_bytes(c.file);
  EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front().text;
  EXPECT_EQ(rows(), c.rows);
  EXPECT_EQ(rows(), expected_rows(c.file)) << "the reference reading disagrees with the table";
  const std::string label1 = window().Label1->Caption();
  if (c.rows.empty())
    EXPECT_EQ(label1, "nb ligne:");
  else
    EXPECT_EQ(label1, "nb ligne Memo RX:" + std::to_string(c.rows.size() - 1));
}

using Rows = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Files, ReadingRulesTest,
    ::testing::Values(
        ReadCase{"Empty", "", {}},
        ReadCase{"OnlyBlanksAndLineEnds", " \t\r\n\r\n\x01\x1F \r", {}},
        ReadCase{"CrLf", "a\r\nb\r\n", Rows{"a", "b"}},
        ReadCase{"CrOnly", "a\rb\rc", Rows{"a", "b", "c"}},
        // A line feed alone ends no line: the whole file is one line.
        ReadCase{"LfOnly", "a\nb\nc\n", Rows{"a\nb\nc\n"}},
        ReadCase{"Mixed", "a\r\nb\rc\n\rd\n\ne", Rows{"a", "b", "c\n", "d\n\ne"}},
        ReadCase{"CrCrLf", "a\r\r\nb", Rows{"a", "b"}},
        ReadCase{"BlanksAndControlsBeforeLines", "  \t\x01" "abc  \r\n\r\n\r\n\x7F def\r", Rows{"abc  ", "\x7F def"}},
        ReadCase{"BlankLinesBetween", "one\r\n\r\n   \r\n\ttwo\r\n", Rows{"one", "two"}},
        ReadCase{"NulBytes", std::string("a\0b\r\n\0\0c\r\n", 10), Rows{std::string("a\0b", 3), "c"}},
        // A byte 26 (radio noise) is an ordinary byte of its line, and the
        // lines after it are replayed; before a line it is a control byte, skipped.
        ReadCase{"ByteTwentySixInARecord", "abc\r\nde\x1A" "fg\r\nhij\r\n", Rows{"abc", "de\x1A" "fg", "hij"}},
        ReadCase{"ByteTwentySixFirst", "\x1A" "abc\r\n\x1A", Rows{"abc"}},
        ReadCase{"ByteTwentySixAtTheEnd", "abc\x1A", Rows{"abc\x1A"}},
        ReadCase{"HighBytes", "\xE9t\xE9\r\n\xFF\xFE\r\n", Rows{"\xE9t\xE9", "\xFF\xFE"}},
        ReadCase{"NoFinalLineEnd", "last", Rows{"last"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplayTest, RandomBytesReplayLikeTheReadingRulesSay) {
  std::mt19937 gen(2026);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 4; ++round) {
    std::string file(64 * 1024, '\0');
    for (char& c : file) c = char(byte(gen));
    if (round % 2 == 1) file[file.size() / 2] = '\x1A';
    replay_bytes(file);
    SCOPED_TRACE(round);
    EXPECT_EQ(rows(), expected_rows(file));
  }
}

TEST_F(ReplayTest, TheMemoIsEmptiedBeforeLines102And203) {
  struct {
    int lines;
    std::size_t rows_left;
    int first_left;
  } cases[] = {{100, 100, 1}, {101, 101, 1}, {102, 1, 102}, {202, 101, 102}, {203, 1, 203}, {250, 48, 203}};
  for (const auto& c : cases) {
    std::string file;
    for (int i = 1; i <= c.lines; ++i) file += "line " + std::to_string(i) + "\r\n";
    replay_bytes(file);
    SCOPED_TRACE(c.lines);
    ASSERT_EQ(window().Memo_RX->Count(), int(c.rows_left));
    EXPECT_EQ(rows().front(), "line " + std::to_string(c.first_left));
    EXPECT_EQ(rows().back(), "line " + std::to_string(c.lines));
    EXPECT_EQ(window().Label1->Caption(), "nb ligne Memo RX:" + std::to_string(c.rows_left - 1));
  }
}

TEST_F(ReplayTest, ATenMegabyteLineWithoutLineEnd) {
  std::string file(10 << 20, 'A');
  for (std::size_t i = 0; i < file.size(); i += 997) file[i] = char('B' + i % 20);
  file.replace(file.size() / 2, kTelemetry.size(), kTelemetry);
  replay_bytes(file);
  ASSERT_EQ(window().Memo_RX->Count(), 1);
  EXPECT_EQ(window().Memo_RX->Line(0), file) << "the row keeps the whole line";
  EXPECT_EQ(window().etat.nb_trames_TLM, 1);
  EXPECT_EQ(window().Label1->Caption(), "nb ligne Memo RX:0");
  pump(0);  // the memo shows it
}

TEST_F(ReplayTest, FramesAreDecodedWhereverTheyStandAndNothingIsJournalled) {
  TForm1& f = window();
  f.Button_ouverture_port_serie->Click();  // a connection is open meanwhile
  dialogs->messages.clear();
  receive("live\r");
  const std::string journal = f.etat.nom_fichier_TLM;
  const std::string before = read_file(journal);
  const std::string heure = f.etat.heure_trame;
  replay_bytes("Fichier de telemesure  station sol VORN\r\n"
               "11:15:30 " + kGga + "\r\n" +
               "   \t" + kGga + "\r\n" +  // leading blanks dropped: the sentence starts the line
               "11:15:30 " + kTelemetry + "\r\n" +
               "11:15:35 " + kAprs + "\r\n" +
               "11:15:36 \x1A\x1A" + kTelemetry + "\x1A\r\n" + kAprs + "\r\n");
  EXPECT_EQ(f.etat.nb_trames_GPGGA_valides, 2);
  EXPECT_EQ(f.etat.nb_trames_TLM, 2) << "a record with bytes 26 of noise around its frame still decodes";
  EXPECT_EQ(f.etat.nb_trames_APRS, 2) << "the record after the bytes 26 is replayed";
  EXPECT_EQ(f.etat.flag_TLM + f.etat.flag_GPGGA + f.etat.flag_APRS, 0) << "flags cleared after every line";
  ASSERT_EQ(f.Memo_RX->Count(), 7);
  EXPECT_EQ(f.Memo_RX->Line(2), kGga);
  EXPECT_EQ(f.Memo_RX->Line(5), "11:15:36 \x1A\x1A" + kTelemetry + "\x1A");
  EXPECT_EQ(f.Memo_RX->Line(6), kAprs);
  EXPECT_EQ(read_file(journal), before) << "replayed lines are not journalled";
  EXPECT_EQ(f.etat.nom_fichier_TLM, journal);
  EXPECT_EQ(f.etat.heure_trame, heure);
  // The link goes on into its journal after the replay.
  receive("after\r");
  EXPECT_EQ(f.etat.trame, "after");
  EXPECT_NE(read_file(journal).find(" after\r\n"), std::string::npos);
}

TEST_F(ReplayTest, CancellingTheDialogStillResets) {
  TForm1& f = window();
  receive("a line\rpartial");
  f.etat.nb_trames_TLM = 3;
  f.etat.nb_trames_GPGGA_valides = 4;
  f.etat.nb_trames_APRS = 5;
  f.etat.distance_totale_parcourue = 6.5;
  f.etat.flag_TLM = f.etat.flag_GPGGA = f.etat.flag_APRS = 1;
  f.Label_nb_trames_APRS->SetCaption("Nb trames APRS: 5");
  f.series(1)->AddY(1.0, "1", teechart::clRed);
  f.Label1->SetCaption("test");
  const std::string panel3 = f.StatusBar->Text(3);
  dialogs->file_answers.push_back({false, ""});
  f.Button_start->Click();

  ASSERT_EQ(dialogs->file_requests_seen.size(), 1u);
  const vcl::OpenFileRequest& r = dialogs->file_requests_seen[0];
  EXPECT_EQ(r.title, vcl::ansi(u8"fichier de données"));
  EXPECT_EQ(r.filters, (std::vector<std::pair<std::string, std::string>>{
                           {"data.1", "*.1;*.2;*.3;*.4;*.5;*.6;*.7;*.8;*.9"}, {"data.1X", "*.10;*.11;*.12"}}));
  EXPECT_EQ(r.filter_index, 1);
  EXPECT_FALSE(r.must_exist);

  EXPECT_EQ(f.Label1->Caption(), "nb ligne:");
  EXPECT_EQ(f.Memo_RX->Count(), 0);
  EXPECT_EQ(f.series(1)->Count(), 0u);
  EXPECT_EQ(f.Label_nb_trames_APRS->Caption(), "Nb trames APRS: ");
  EXPECT_EQ(f.etat.nb_trames_TLM, 0);
  EXPECT_EQ(f.etat.nb_trames_GPGGA_valides, 0);
  EXPECT_EQ(f.etat.nb_trames_APRS, 0);
  EXPECT_EXACT_EQ(f.etat.distance_totale_parcourue, 0.0);
  EXPECT_EQ(f.etat.flag_TLM + f.etat.flag_GPGGA + f.etat.flag_APRS, 0);
  EXPECT_EQ(f.StatusBar->Text(3), panel3);
  EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(ReplayTest, ReplayingTwiceGivesTheSameCounts) {
  TForm1& f = window();
  const std::string path = source_path("tests/data/flight_short.1");
  struct Counts {
    int tlm, gga, aprs;
    std::vector<std::string> memo;
    bool operator==(const Counts&) const = default;
  };
  std::vector<Counts> seen;
  for (int i = 0; i < 2; ++i) {
    replay(path);
    seen.push_back({f.etat.nb_trames_TLM, f.etat.nb_trames_GPGGA_valides, f.etat.nb_trames_APRS, rows()});
    EXPECT_EQ(f.StatusBar->Text(3), "rejoue fichier :" + path);
  }
  EXPECT_EQ(seen[0].tlm, 120);
  EXPECT_EQ(seen[0].gga, 120);
  EXPECT_EQ(seen[0].aprs, 4);
  EXPECT_TRUE(seen[0] == seen[1]);
  EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(ReplayTest, AFileThatCannotBeOpenedEndsWithTheInputError) {
  TForm1& f = window();
  const std::string missing = QDir::currentPath().toStdString() + "/no_such.3";
  replay(missing);
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].type, vcl::MsgDlgType::Error);
  EXPECT_NE(dialogs->messages[0].text.find(missing), std::string::npos) << dialogs->messages[0].text;
  EXPECT_EQ(f.StatusBar->Text(3), "rejoue fichier :" + missing) << "the name is shown before the file is opened";
  EXPECT_EQ(f.Memo_RX->Count(), 0);
  EXPECT_EQ(f.Label1->Caption(), "nb ligne:");
}

// A replay reads regular files only: a FIFO (whose opening would wait for a
// writer for ever), a device that never ends, a directory are refused at
// once, with a message that names the file. An alarm ends the test program
// if the window waits all the same.
TEST_F(ReplayTest, AFifoADeviceOrADirectoryIsRefusedAtOnce) {
  TForm1& f = window();
  const std::string here = QDir::currentPath().toStdString();
  const std::string fifo = here + "/fifo.1", zero = here + "/zero.1", directory = here + "/directory.1";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
  for (const std::string& name : {fifo, zero, directory}) {
    SCOPED_TRACE(name);
    dialogs->messages.clear();
    ::alarm(30);
    replay(name);
    ::alarm(0);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].type, vcl::MsgDlgType::Error);
    EXPECT_NE(dialogs->messages[0].text.find("\"" + name + "\": ce n'est pas un fichier ordinaire"), std::string::npos)
        << dialogs->messages[0].text;
    EXPECT_EQ(f.StatusBar->Text(3), "rejoue fichier :" + name);
    EXPECT_EQ(f.Memo_RX->Count(), 0);
  }
}

}  // namespace
}  // namespace vorn::testing
