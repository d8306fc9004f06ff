// The receive path: bytes in blocks become lines, the memo shows them, the
// journal and the decoders receive each completed line once.
#include <QPlainTextEdit>
#include <QTest>
#include <random>

#include "link_session.h"
#include "platform/vcl/widgets/repaint.h"
#include "tests/support/case_print.h"

namespace vorn::testing {
namespace {

class ReceiveTest : public LinkedStationTest {
 protected:
  std::vector<std::string> journal_lines() { return record_lines(read_file(form().etat.nom_fichier_TLM)); }
  std::vector<std::string> memo_rows() { return form().Memo_RX->Lines(); }
};

struct CutCase {
  const char* name;
  std::vector<std::string> blocks;   // one receive event each
  std::vector<std::string> lines;    // journalled lines, in order
  std::vector<std::string> memo;     // Memo_RX rows after the last block
  const char* label1;                // Label1 after the last block
};

using namespace std::string_literals;

const CutCase kCutCases[] = {
    {"LineSplitOverTwoBlocks", {"$GPG", "GA,1\r"}, {"$GPGGA,1"}, {"$GPGGA,1", ""}, "nb ligne Memo RX:2"},
    {"LineOverThreeBlocks", {"a", "b", "c\r"}, {"abc"}, {"abc", ""}, "nb ligne Memo RX:2"},
    {"CarriageReturnFirstInBlock", {"abc", "\rdef"}, {"abc"}, {"abc", "def"}, "nb ligne Memo RX:2"},
    {"CrLfDropsTheLineFeed", {"ab\r\ncd\r\n"}, {"ab", "cd"}, {"ab", "cd", ""}, "nb ligne Memo RX:3"},
    {"LineFeedBetweenBlocks", {"ab\r", "\ncd\r"}, {"ab", "cd"}, {"ab", "cd", ""}, "nb ligne Memo RX:3"},
    {"LineFeedsOnlyNeverEndALine", {"ab\ncd\n", "ef\n"}, {}, {"abcdef"}, "nb ligne:"},
    {"LineFeedsThenCarriageReturn", {"ab\ncd\n", "ef\r"}, {"abcdef"}, {"abcdef", ""}, "nb ligne Memo RX:2"},
    {"TwoCarriageReturnsGiveAnEmptyLine", {"ab\r\r"}, {"ab", ""}, {"ab", "", ""}, "nb ligne Memo RX:3"},
    {"CarriageReturnAloneFirst", {"\r"}, {""}, {"", ""}, "nb ligne Memo RX:2"},
    {"BackspaceFirstInBlock", {"abc", "\bd\r"}, {"abd"}, {"abd", ""}, "nb ligne Memo RX:2"},
    {"BackspacesOverSeveralBlocks", {"abcdef", "\b\b\b", "XY\r"}, {"abcXY"}, {"abcXY", ""}, "nb ligne Memo RX:2"},
    {"BackspaceNeverReachesACompletedLine", {"ab\r", "\b\b\bc\r"}, {"ab", "c"}, {"ab", "c", ""},
     "nb ligne Memo RX:3"},
    {"MoreBackspacesThanCharacters", {"ab", "\b\b\b\bxy\r"}, {"xy"}, {"xy", ""}, "nb ligne Memo RX:2"},
    {"BackspaceRightAfterCarriageReturn", {"ab\r\bc\r"}, {"ab", "c"}, {"ab", "c", ""}, "nb ligne Memo RX:3"},
    // The memo's last row always shows the whole working line, also when
    // backspaces have emptied it.
    {"BackspacesEmptyThePartialLine", {"abc", "\b\b\b"}, {}, {""}, "nb ligne:"},
    {"BackspacesEmptyThenNewText", {"abc", "\b\b\b", "x"}, {}, {"x"}, "nb ligne:"},
    // Regression: the memo kept "abc" and showed it in place of "xyz".
    {"BackspacesEmptyThenAsManyNew", {"abc", "\b\b\b", "xyz"}, {}, {"xyz"}, "nb ligne:"},
    {"BackspacesEmptyThenLineEnds", {"abc", "\b\b\b", "xyz\r"}, {"xyz"}, {"xyz", ""}, "nb ligne Memo RX:2"},
    {"BackspacesThenLongerText", {"abcd", "\b\bXYZ", "W"}, {}, {"abXYZW"}, "nb ligne:"},
    {"PartialLineWrittenBackWhole", {"abc", "def"}, {}, {"abcdef"}, "nb ligne:"},
    {"EveryOtherByteUnchanged", {"\x01\x7F\x80\xFF"s + '\0' + "\x1A\x09\x0B\x0C\x1B\r"s},
     {"\x01\x7F\x80\xFF"s + '\0' + "\x1A\x09\x0B\x0C\x1B"s}, {"\x01\x7F\x80\xFF"s + '\0' + "\x1A\x09\x0B\x0C\x1B"s, ""},
     "nb ligne Memo RX:2"},
};

void PrintTo(const CutCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("blocks", c.blocks)("lines", c.lines)("memo", c.memo)("label1", c.label1);
}

class CutTest : public ReceiveTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutTest, LinesMemoAndLabel) {
  const CutCase& c = GetParam();
  TForm1& f = open_link();
  for (const std::string& b : c.blocks) receive(b);
  EXPECT_EQ(journal_lines(), c.lines);
  EXPECT_EQ(memo_rows(), c.memo);
  EXPECT_EQ(f.Label1->Caption(), c.label1);
  if (!c.lines.empty()) {
    EXPECT_EQ(f.etat.trame, c.lines.back());
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, CutTest, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<CutCase>& i) { return std::string(i.param.name); });

TEST_F(ReceiveTest, SplitLineShowsItsFirstPartThenIsJournalledOnce) {
  TForm1& f = open_link();
  receive("{{A1 800  CEE  D53");
  EXPECT_EQ(memo_rows(), std::vector<std::string>{"{{A1 800  CEE  D53"});
  EXPECT_TRUE(journal_lines().empty());
  EXPECT_EQ(f.etat.nb_trames_TLM, 0);
  receive("  8D3  390  261  65C  BD9 OK\r");
  EXPECT_EQ(f.etat.trame, "{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK");
  EXPECT_EQ(journal_lines(), std::vector<std::string>{f.etat.trame});
  EXPECT_EQ(f.etat.nb_trames_TLM, 1) << "the whole frame reached the telemetry decoder";
}

// The displays and the journal do not depend on how the stream is cut into
// blocks: a long mixed stream fed whole, byte by byte and in random blocks
// gives the same journal lines, the same memo and the same dump.
TEST_F(ReceiveTest, AnySplitOfAStreamGivesTheSameResult) {
  std::string stream;
  std::vector<std::string> expected_lines;
  auto add = [&](std::string raw, std::string line, const char* end) {
    stream += raw + end;
    expected_lines.push_back(std::move(line));
  };
  std::vector<std::string> flight = sample_flight_lines();
  ASSERT_GT(flight.size(), 200u);
  for (std::size_t i = 0; i < flight.size(); ++i) {
    add(flight[i], flight[i], i % 3 == 0 ? "\r\n" : "\r");
    if (i % 17 == 0) add("", "", "\r");
    if (i % 29 == 0) add("typo\b\b\bext\ne", "texte", "\r");
    if (i % 41 == 0) add(std::string(3000, '\xE9') + "\x80", std::string(3000, '\xE9') + "\x80", "\r\n");
  }
  stream += "partial at the end\b\bND";

  auto run = [&](const std::vector<std::size_t>& sizes) {
    window.reset();
    TForm1& f = open_link();
    std::size_t pos = 0;
    for (std::size_t k = 0; pos < stream.size(); ++k) {
      std::size_t n = std::min(sizes[k % sizes.size()], stream.size() - pos);
      receive(std::string_view(stream).substr(pos, n));
      pos += n;
    }
    vcl::flush_all();
    // Label1 says what the last event held ("nb ligne:" for an event without
    // carriage return), so it is left out of the comparison.
    QJsonObject dump = comparable_dump(f);
    QJsonObject labels = dump[QStringLiteral("labels")].toObject();
    labels.remove(QStringLiteral("Label1"));
    dump.insert(QStringLiteral("labels"), labels);
    return std::tuple(journal_lines(), memo_rows(), dump, f.etat.trame);
  };

  auto whole = run({stream.size()});
  EXPECT_EQ(first_difference(std::get<0>(whole), expected_lines), "");
  EXPECT_EQ(std::get<1>(whole).back(), "partial at the eND");
  EXPECT_GT(std::get<2>(whole)[QStringLiteral("state")].toObject()[QStringLiteral("nb_trames_TLM")].toInt(), 100);

  std::vector<std::vector<std::size_t>> splits = {{1}, {2048}, {7, 1, 300}};
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> size(1, 2048);
    std::vector<std::size_t> sizes(500);
    for (auto& s : sizes) s = size(rng) % (seed * 200) + 1;
    splits.push_back(sizes);
  }
  for (std::size_t i = 0; i < splits.size(); ++i) {
    SCOPED_TRACE("split " + std::to_string(i));
    auto cut = run(splits[i]);
    EXPECT_EQ(first_difference(std::get<0>(cut), std::get<0>(whole)), "") << "journal";
    EXPECT_EQ(first_difference(std::get<1>(cut), std::get<1>(whole)), "") << "memo";
    EXPECT_EQ(first_difference(std::get<2>(cut), std::get<2>(whole)), "") << "dump";
    EXPECT_TRUE(std::get<3>(cut) == std::get<3>(whole)) << "trame";
  }
}

TEST_F(ReceiveTest, Label1CountsMemoRows) {
  TForm1& f = form();
  receive("first");
  EXPECT_EQ(f.Label1->Caption(), "nb ligne:") << "a block without carriage return";
  receive("\r");
  EXPECT_EQ(f.Label1->Caption(), "nb ligne Memo RX:2") << "the line and the empty row of the next";
  receive("second\rthird");
  EXPECT_EQ(f.Label1->Caption(), "nb ligne Memo RX:3") << "counted after the line, before the partial one";
  receive("x");
  EXPECT_EQ(f.Label1->Caption(), "nb ligne:");
}

TEST_F(ReceiveTest, MemoIsEmptiedRightAfterTheHundredthLine) {
  TForm1& f = open_link();
  for (int i = 1; i <= 99; ++i) receive("line " + std::to_string(i) + "\r");
  EXPECT_EQ(f.Memo_RX->Count(), 100);
  EXPECT_EQ(f.Label1->Caption(), "nb ligne Memo RX:100");
  EXPECT_EQ(f.Memo_RX->Line(98), "line 99");
  receive("line 100\r");
  EXPECT_EQ(f.Memo_RX->Count(), 0);
  EXPECT_EQ(f.Label1->Caption(), "nb ligne Memo RX:0");
  receive("line 101\r");
  EXPECT_EQ(memo_rows(), (std::vector<std::string>{"line 101", ""}));
  EXPECT_EQ(f.Label1->Caption(), "nb ligne Memo RX:2");
  EXPECT_EQ(journal_lines().size(), 101u) << "emptying the memo loses no line";
}

TEST_F(ReceiveTest, RowLimitInsideOneBlock) {
  TForm1& f = open_link();
  std::string block;
  for (int i = 1; i <= 250; ++i) block += "n" + std::to_string(i) + "\r";
  block += "rest";
  receive(block);
  // Emptied after lines 100 and 200; lines 201 to 250 and the partial one remain.
  ASSERT_EQ(f.Memo_RX->Count(), 51);
  EXPECT_EQ(f.Memo_RX->Line(0), "n201");
  EXPECT_EQ(f.Memo_RX->Line(49), "n250");
  EXPECT_EQ(f.Memo_RX->Line(50), "rest");
  EXPECT_EQ(f.Label1->Caption(), "nb ligne Memo RX:51");
  // A partial line right after the emptying is the memo's only row.
  receive("\r");
  for (int i = 252; i <= 300; ++i) receive("m\r");
  receive("after");
  EXPECT_EQ(memo_rows(), std::vector<std::string>{"after"});
  EXPECT_EQ(f.Label1->Caption(), "nb ligne:");
  receive("\r");
  EXPECT_EQ(memo_rows(), (std::vector<std::string>{"after", ""}));
}

// Text the operator types into the memo is not the link's: it never reaches
// the line, the journal or the decoders.
TEST_F(ReceiveTest, TextTypedIntoTheMemoNeverReachesTheLine) {
  TForm1& f = open_link();
  f.show();
  receive("{{A1 8");
  vcl::flush_all();
  QPlainTextEdit* editor = f.Memo_RX->editor();
  editor->setFocus();
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, QStringLiteral("!typed"));
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClicks(editor, QStringLiteral("$GPGGA"));
  ASSERT_TRUE(editor->toPlainText().contains(QStringLiteral("typed"))) << "the keys reached the widget";
  receive("00  CEE  D53  8D3  390  261  65C  BD9 OK\r");
  EXPECT_EQ(f.etat.trame, "{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK");
  EXPECT_EQ(journal_lines(), std::vector<std::string>{f.etat.trame});
  EXPECT_EQ(f.etat.flag_APRS, 0);
  EXPECT_EQ(f.etat.flag_GPGGA, 0);
  vcl::flush_all();
  EXPECT_FALSE(editor->toPlainText().contains(QStringLiteral("typed"))) << "the memo shows the link's rows";
}

// After a replay the memo's last row holds the last replayed line; the next
// received line starts from an empty working line all the same.
TEST_F(ReceiveTest, ReplayedLastRowNeverReachesTheLine) {
  TForm1& f = open_link();
  write_file("old.1", "Fichier de telemesure  x\r\n11:15:30 {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\r\n");
  replay("old.1");
  ASSERT_EQ(f.Memo_RX->Lines().back(), "11:15:30 {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK");
  const int tlm_after_replay = f.etat.nb_trames_TLM;
  receive("live");
  receive(" line\r");
  EXPECT_EQ(f.etat.trame, "live line");
  EXPECT_EQ(journal_lines(), std::vector<std::string>{"live line"}) << "the replay itself is not journalled";
  EXPECT_EQ(f.etat.flag_TLM, 0);
  EXPECT_EQ(f.etat.nb_trames_TLM, tlm_after_replay);
  EXPECT_EQ(f.Memo_RX->Lines()[f.Memo_RX->Count() - 3], "11:15:30 {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK");
  EXPECT_EQ(f.Memo_RX->Lines()[f.Memo_RX->Count() - 2], "live line");
}

// A flood without carriage return (a wrong speed, a stuck transmitter): the
// text kept of the line stays bounded however long it runs, the memo's rows
// too, and the journal holds every byte, in order, in records of the longest
// line each.
TEST_F(ReceiveTest, EndlessLineKeepsBoundedTextAndJournalsEveryByte) {
  TForm1& f = open_link();
  constexpr std::size_t kLongest = station::LineCutter::kLongestLine;
  constexpr std::size_t kBlock = 64 * 1024 + 7;  // never a multiple of the longest line
  constexpr std::size_t kFed = std::size_t{256} << 20;
  // Byte i of the stream; no CR, LF or backspace among them.
  auto byte_at = [](std::size_t i) { return static_cast<char>(' ' + i % 91); };
  std::string block(kBlock, '\0');
  std::size_t fed = 0;
  std::size_t most_kept = 0, most_memo = 0;
  while (fed < kFed) {
    for (std::size_t k = 0; k < kBlock; ++k) block[k] = byte_at(fed + k);
    receive(block);
    fed += kBlock;
    most_kept = std::max(most_kept, f.ligne_en_cours().capacity());
    std::size_t memo = 0;
    for (int r = 0; r < f.Memo_RX->Count(); ++r) memo += f.Memo_RX->Line(r).capacity();
    most_memo = std::max(most_memo, memo);
  }
  EXPECT_LE(most_kept, 2 * kLongest) << "the working line's storage";
  EXPECT_LE(most_memo, 101 * 2 * kLongest) << "the memo's rows";
  EXPECT_LT(f.ligne_en_cours().size(), kLongest);

  const std::vector<std::string> lines = journal_lines();
  std::size_t pos = 0;
  bool in_order = true;
  for (const std::string& l : lines) {
    EXPECT_EQ(l.size(), kLongest);
    for (std::size_t k = 0; k < l.size() && in_order; ++k) in_order = l[k] == byte_at(pos + k);
    pos += l.size();
  }
  EXPECT_TRUE(in_order) << "the journal holds the stream's bytes in order";
  EXPECT_EQ(pos + f.ligne_en_cours().size(), fed) << "every byte fed is journalled or in the working line";

  // A carriage return then ends the rest as one line, and a backspace never
  // reaches into a piece already handed on.
  const std::string rest = f.ligne_en_cours();
  receive("\r");
  EXPECT_EQ(journal_lines().back(), rest);
  receive(std::string(kLongest, 'x') + "\b\by\r");
  const std::vector<std::string> after = journal_lines();
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[after.size() - 2], std::string(kLongest, 'x'));
  EXPECT_EQ(after.back(), "y");
}

// The memo is repainted once per receive event, not once per line.
TEST_F(ReceiveTest, OneRepaintPerEventAtMost) {
  TForm1& f = open_link();
  f.show();
  pump(60);
  std::string block;
  for (int i = 0; i < 50; ++i) block += "{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\r";
  const long before = vcl::real_paint_count();
  receive(block);
  EXPECT_LE(vcl::real_paint_count() - before, 1);
  EXPECT_EQ(f.etat.nb_trames_TLM, 50);
}

}  // namespace
}  // namespace vorn::testing
