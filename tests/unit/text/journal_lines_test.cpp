// The block cutter of journals against the journal's own reader: the same
// lines from random bytes, whatever the places the bytes are cut at.
#include "text/journal_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/text_file.h"

namespace {

std::vector<std::string> reader_lines(const std::string& bytes) {
  vcl::TextReader r = vcl::TextReader::from_bytes(bytes, vcl::kJournalRules);
  std::vector<std::string> lines;
  while (!r.seek_eof()) lines.push_back(r.read_line());
  return lines;
}

// The bytes cut at `cuts` (each just past a CR, as a reader of chunks cuts
// them), each block's lines in turn.
std::vector<std::string> block_lines(const std::string& bytes, std::size_t chunk) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t to = std::min(bytes.size(), from + chunk);
    if (to < bytes.size()) {
      // Past the last CR of the block, or on to the next CR (a long line).
      std::size_t cut = vcl::journal_cut(std::string_view(bytes).substr(from, to - from));
      if (cut == 0) {
        const std::size_t cr = bytes.find('\r', to);
        to = cr == std::string::npos ? bytes.size() : cr + 1;
      } else {
        to = from + cut;
      }
    }
    vcl::for_each_journal_line(std::string_view(bytes).substr(from, to - from),
                               [&](std::string_view l) { lines.emplace_back(l); });
    from = to;
  }
  return lines;
}

TEST(JournalLines, TheReadersLinesFromRandomBytesCutAnywhere) {
  // Line ends, blanks and controls at line starts, a byte 26, bytes above 127.
  const std::string alphabet = std::string("\r\r\r\n\n \t\x1a\x01\x00\x20\x21\x7f\xff", 14) + "ab{$!,";
  std::mt19937 rng(17);
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const int n = static_cast<int>(rng() % 120);
    for (int i = 0; i < n; ++i) bytes.push_back(alphabet[rng() % alphabet.size()]);
    const std::vector<std::string> expected = reader_lines(bytes);
    for (std::size_t chunk : {1, 2, 3, 5, 17, 1000}) {
      EXPECT_EQ(block_lines(bytes, chunk), expected) << "round " << round << ", chunks of " << chunk;
    }
  }
}

TEST(JournalLines, WhereABlockMayBeCut) {
  EXPECT_EQ(vcl::journal_cut("abc"), 0u);
  EXPECT_EQ(vcl::journal_cut("a\rb\rc"), 4u);
  EXPECT_EQ(vcl::journal_cut("a\r"), 2u);
  EXPECT_EQ(vcl::journal_cut(""), 0u);
}

}  // namespace
