// Start-up: the creation handler's labels and the measure names file, as the
// operator sees them when the window opens.
#include <QLabel>

#include "platform/vcl/widgets/regional.h"
#include "platform/vcl/widgets/repaint.h"
#include "station_fixture.h"

namespace vorn::testing {
namespace {

using StartupNamesTest = StationTest;

// Builds one record as four lines: the name, a formula, then two numbers. With the defaults,
// record("A") gives A, the formula, 0 and 0, with CR LF after every line. The eol parameter exists
// for the LF-only case, and n1 and n2 let a test put words or letters where a number belongs.
std::string record(const std::string& name, const std::string& n1 = "0", const std::string& n2 = "0",
                   const std::string& eol = "\r\n") {
  return name + eol + "y = a.x + b" + eol + n1 + eol + n2 + eol;
}

// Record k carries k and -k as its two numbers, so record 3 holds "capteur 3", the formula, 3 and
// -3, and the load meets negative numbers too.
std::string sixteen_records() {
  std::string file;
  for (int k = 1; k <= 16; ++k) file += record("capteur " + std::to_string(k), std::to_string(k), "-" + std::to_string(k));
  return file;
}

// Chart titles as they stand before a names file replaces them; index 0 belongs to Chart_mesure1.
// Many are empty, so an empty title alone does not tell whether the load reached a chart.
const char* const kDesignTitles[16] = {"TChart", "mesure capteur 2", "", "", "", "", "", "", "",
                                       "", "", "", "", "", "", "Pression MPX2100"};

// Checks that the load has written no label and no title. The ten summary labels tell the two
// states apart: the design caption is "Mesure 1:" with nothing after the colon, while a loaded
// name ends in a colon and a space.
void expect_design_captions(const TForm1& f) {
  for (int k = 1; k <= 10; ++k)
    EXPECT_EQ(f.Label_mesure_resume[static_cast<std::size_t>(k - 1)]->Caption(), "Mesure " + std::to_string(k) + ":");
  for (std::size_t k = 0; k < 16; ++k)
    EXPECT_EQ(f.Chart_mesure[k]->TitleLines(), std::vector<std::string>{kDesignTitles[k]}) << "Chart_mesure" << k + 1;
}

// The scratch directory starts without Equation.txt, so creating the window is enough to meet the
// missing file.
TEST_F(StartupNamesTest, WithoutTheFileOneWarningAndTheDesignCaptions) {
  TForm1& f = form();
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].type, vcl::MsgDlgType::Warning);
  EXPECT_EQ(dialogs->messages[0].caption, "Avertissement");
  EXPECT_EQ(dialogs->messages[0].text, "fichier\"Equation.txt\" Introuvable");
  EXPECT_EQ(f.Label1->Caption(), "test");
  EXPECT_EQ(f.Label_date->Caption(), "Nous sommes le: " + vcl::DateToStr());
  expect_design_captions(f);
  for (const std::string& name : f.etat.nom_mesure) EXPECT_EQ(name, "");
  EXPECT_EQ(f.label_mesure[0]->Caption(), "mesure1");
}

// The file must be written before form(), because the names are read while the window is created.
// Sixteen names go to sixteen charts, but the summary labels stop at ten.
TEST_F(StartupNamesTest, SixteenRecordsNameTheSummaryLabelsAndAllCharts) {
  write_file("Equation.txt", sixteen_records());
  TForm1& f = form();
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_EQ(f.Label1->Caption(), "test");
  for (std::size_t k = 0; k < 16; ++k) {
    const std::string name = "capteur " + std::to_string(k + 1);
    EXPECT_EQ(f.etat.nom_mesure[k], name);
    EXPECT_EQ(f.Chart_mesure[k]->TitleLines(), std::vector<std::string>{name});
    if (k < 10) {
      EXPECT_EQ(f.Label_mesure_resume[k]->Caption(), name + ": ");
    }
  }
  EXPECT_EQ(f.Label_mesure_resume[9]->Caption(), "capteur 10: ");
  // The group box labels are not the load's.
  EXPECT_EQ(f.label_mesure[0]->Caption(), "mesure1");
  EXPECT_EQ(f.label_mesure[9]->Caption(), "mesure10");
}

// Tolerated deviations. Blank lines before a number are skipped, and text after a number is
// ignored. LF does not end a line, so the LF-only file is one long name holding both records. Byte
// 26 ends this file, so B after it is not read, unlike in a replayed journal.
TEST_F(StartupNamesTest, ShortAndOddFilesAreAcceptedWithoutAMessage) {
  struct {
    const char* why;
    std::string file;
    std::vector<std::string> names;  // the first names; the rest are empty
  } cases[] = {
      {"three records", record("A") + record("B") + record("C"), {"A", "B", "C"}},
      {"number followed by words", record("A", "  12 volts", "-3 x") + record("B"), {"A", "B"}},
      {"blank lines before a number", "A\r\nf\r\n\r\n\r\n 7\r\n8\r\nB\r\nf\r\n1\r\n2\r\n", {"A", "B"}},
      {"LF-only line ends", record("A", "1", "2", "\n") + record("B", "1", "2", "\n"),
       {record("A", "1", "2", "\n") + record("B", "1", "2", "\n")}},
      {"no line end at all", "A", {"A"}},
      {"Ctrl-Z ends the file", record("A") + "\x1A" + record("B"), {"A"}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    write_file("Equation.txt", c.file);
    // form() builds a window just when there is none, so without this reset the later cases would
    // look at the names loaded by the first one.
    window.reset();
    dialogs->messages.clear();
    TForm1& f = form();
    EXPECT_TRUE(dialogs->messages.empty());
    for (std::size_t k = 0; k < 16; ++k) {
      // Names past the end of the file are empty and are still written out: the empty file turns
      // "Mesure 1:" into ": " and clears the title "TChart".
      const std::string name = k < c.names.size() ? c.names[k] : "";
      EXPECT_EQ(f.etat.nom_mesure[k], name) << "name " << k + 1;
      EXPECT_EQ(f.Chart_mesure[k]->TitleLines(), std::vector<std::string>{name}) << "Chart_mesure" << k + 1;
      if (k < 10) {
      EXPECT_EQ(f.Label_mesure_resume[k]->Caption(), name + ": ");
    }
    }
  }
}

// A name is stored before its numbers are read, so "second" is kept although "abc" stops the load
// right after it, and "troisieme" is not reached. Labels and titles keep their design text, even
// for "premier", whose record was complete.
TEST_F(StartupNamesTest, LettersWhereANumberBelongsStopTheLoadWithAnErrorBox) {
  std::string file = record("premier") + record("second", "abc") + record("troisieme");
  for (int k = 4; k <= 16; ++k) file += record("n" + std::to_string(k));
  write_file("Equation.txt", file);
  TForm1& f = form();
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].type, vcl::MsgDlgType::Error);
  EXPECT_EQ(dialogs->messages[0].caption, "vorn-station") << "the application title";
  EXPECT_EQ(dialogs->messages[0].text, "Saisie num\xE9rique incorrecte.");
  EXPECT_EQ(f.etat.nom_mesure[0], "premier");
  EXPECT_EQ(f.etat.nom_mesure[1], "second");
  EXPECT_EQ(f.etat.nom_mesure[2], "");
  expect_design_captions(f);
  EXPECT_EQ(f.Label1->Caption(), "test") << "the steps before the load ran";
  EXPECT_TRUE(f.Label_date->Caption().starts_with("Nous sommes le: "));
  // The station works on: a frame shows the names that were stored.
  receive("{{A1 000  000  000  000  000  000  000  000 OK\r");
  // Raw 000 gives -231.0 for measure 2 and -228.8 for measure 3; the third name was not stored, so
  // its text starts at the colon.
  EXPECT_EQ(f.Label_mesure_resume[1]->Caption(), "second: -231.0");
  EXPECT_EQ(f.Label_mesure_resume[2]->Caption(), ": -228.8");
}

TEST_F(StartupNamesTest, NamesAreShownWholeAndAsLatin1Characters) {
  // The 128 bytes from 128 to 255 in order, so byte 233 (0xE9) stands at index 233 - 128 = 105.
  std::string high;
  for (int b = 128; b <= 255; ++b) high.push_back(static_cast<char>(b));
  const std::string long_name(10000, 'L');
  const std::string markup = "<b>gras</b> &amp;";
  write_file("Equation.txt", record(high) + record(long_name) + record(markup));
  TForm1& f = form();
  EXPECT_TRUE(dialogs->messages.empty());
  // The checks through label() read the Qt widget rather than Caption(), so waiting updates are
  // flushed first.
  vcl::flush_all();
  EXPECT_EQ(f.Label_mesure_resume[0]->label()->text(), QString::fromLatin1(high.data(), 128) + QStringLiteral(": "));
  EXPECT_EQ(f.Label_mesure_resume[0]->label()->text().at(105), QChar(0xE9)) << "byte 233 is e acute";
  EXPECT_EQ(f.Chart_mesure[0]->TitleLines(), std::vector<std::string>{high});
  EXPECT_EQ(f.Label_mesure_resume[1]->Caption(), long_name + ": ");
  // 10000 letters plus the colon and the space: the name is not cut.
  EXPECT_EQ(f.Label_mesure_resume[1]->label()->text().size(), 10002);
  EXPECT_EQ(f.Chart_mesure[1]->TitleLines(), std::vector<std::string>{long_name});
  EXPECT_EQ(f.Label_mesure_resume[2]->label()->text(), QString::fromLatin1(markup.data(), static_cast<qsizetype>(markup.size())) + QStringLiteral(": "));
  // With Qt's default AutoText the tags in this name could be taken for rich text and vanish from
  // the screen.
  EXPECT_EQ(f.Label_mesure_resume[2]->label()->textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace vorn::testing
