// The replay's text in status panel 4: the share from the bytes read, capped
// at 99 % until the end, the lines so far, and the lines that gave way.
#include "app/replay_progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/case_print.h"
#include "text/ansi.h"

namespace vorn {
namespace {

// Feeds scripted line lengths to a ProgressionRejoue and compares the text it builds with the
// wording expected. Each row goes through debut, fichier, one ligne per length, then texte, which
// takes the end flag and both drop counts as arguments. A last test reuses one object to check
// that debut forgets the earlier replay.
struct ProgressCase {
  const char* name;
  std::uintmax_t size;             // the file's bytes; 0 unknown
  std::vector<std::size_t> lines;  // each line's bytes, without its end
  bool done;
  long long dropped, dropped_merged;
  std::u8string text;
};
void PrintTo(const ProgressCase& c, std::ostream* os) { vorn::testing::CasePrint(os, c.name); }

class ReplayProgressText : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ReplayProgressText, SaysHowFarAndWhatGaveWay) {
  const ProgressCase& c = GetParam();
  ProgressionRejoue p;
  p.debut();
  p.fichier(c.size);
  for (std::size_t n : c.lines) p.ligne(n);
  // The end is told by the argument alone, as au_bout is not called here. The expected text is
  // UTF-8 and needs converting, or the accented drop messages would not match.
  EXPECT_EQ(p.texte("rejoue: ", c.done, c.dropped, c.dropped_merged), vcl::ansi(c.text));
}

// Each line counts two bytes more than its length, for CR LF: 8 + 2 = 10 of 20 gives 50 %. In a
// file with LF ends this overshoots, 20 bytes counted of 10, hence the cap. With size 0 no
// percentage appears, even at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayProgressText,
    ::testing::Values(
        ProgressCase{"half of a journal", 20, {8}, false, 0, 0, u8"rejoue: 50 % (1 lignes)"},
        ProgressCase{"the whole file is 99 % until the end", 10, {8}, false, 0, 0, u8"rejoue: 99 % (1 lignes)"},
        ProgressCase{"more bytes than the size (LF ends) stay at 99 %", 10, {8, 8}, false, 0, 0,
                     u8"rejoue: 99 % (2 lignes)"},
        ProgressCase{"the end says 100 %", 30, {8}, true, 0, 0, u8"rejoue: 100 % (1 lignes)"},
        ProgressCase{"an unknown size shows only the lines", 0, {8, 1}, false, 0, 0, u8"rejoue: (2 lignes)"},
        ProgressCase{"lines of the link that gave way", 0, {}, true, 7, 0,
                     u8"rejoue: (0 lignes) - 7 ligne(s) reçue(s) non affichée(s), voir le journal"},
        ProgressCase{"merged lines that gave way", 0, {}, true, 0, 3,
                     u8"rejoue: (0 lignes) - 3 ligne(s) du flux fusionné non décodée(s), voir le journal fusionné"},
        ProgressCase{"both", 0, {}, true, 1, 2,
                     u8"rejoue: (0 lignes) - 1 ligne(s) reçue(s) non affichée(s), voir le journal - 2 ligne(s) du flux "
                     u8"fusionné non décodée(s), voir le journal fusionné"}));

TEST(ReplayProgress, ANewReplayStartsFromNothing) {
  ProgressionRejoue p;
  p.fichier(100);
  p.ligne(48);
  p.au_bout();
  // No fichier call follows, so a size of 100 left over would bring a percentage back into the
  // text below.
  p.debut();
  EXPECT_EQ(p.lignes(), 0);
  EXPECT_FALSE(p.est_au_bout());
  EXPECT_EQ(p.texte("rejoue: ", false, 0, 0), "rejoue: (0 lignes)") << "the size is that of the new file";
}

}  // namespace
}  // namespace vorn
