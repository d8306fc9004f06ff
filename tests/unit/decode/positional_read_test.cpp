// A journal read in chunks at their offsets by the workers: the chunks' lines
// are the journal's lines, whatever the chunks' size and wherever the CRs,
// LFs, bytes 26 and blanks fall; a read error ends the journal after whole
// lines, and the journals after it are still decoded.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "station/consumer.h"
#include "text/errors.h"
#include "text/journal_lines.h"
#include "tools/vorn-decode/parallel_decode.h"
#include "tools/vorn-decode/positional_read.h"

namespace {

using vorn::decode::ChunkBytes;

// Bytes held in memory; every read that reaches byte `bad` or past it fails,
// as a disk's bad block does.
class MemorySource : public vorn::decode::PositionalSource {
 public:
  explicit MemorySource(std::string bytes, std::uint64_t bad = UINT64_MAX) : bytes_(std::move(bytes)), bad_(bad) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t read_at(char* to, std::size_t n, std::uint64_t offset) override {
    if (offset >= bytes_.size()) return 0;
    n = std::min<std::size_t>(n, bytes_.size() - offset);
    if (offset + n > bad_) throw vcl::EInOutError("Erreur de lecture: bad block", 5);
    bytes_.copy(to, n, offset);
    return n;
  }

 private:
  std::string bytes_;
  std::uint64_t bad_;
};

std::vector<std::string> lines_of(std::string_view bytes) {
  std::vector<std::string> lines;
  vcl::for_each_journal_line(bytes, [&](std::string_view l) { lines.emplace_back(l); });
  return lines;
}

// Lines of every length (some longer than a chunk) with the awkward bytes
// at their ends and starts: CR alone, CR LF, CR CR, LF alone inside a line,
// blanks and controls at a line start, bytes 26 anywhere.
std::string awkward_bytes(std::mt19937& rng, std::size_t size) {
  static const std::string kAlphabet = std::string("\r\r\r\n\n \t\x1a\x01\x7f\xff") + "abcdefgh,$!{";
  std::string s;
  while (s.size() < size) {
    if (rng() % 16 == 0) {
      s.append(rng() % 300, 'x');  // a long line's body
    } else {
      s += kAlphabet[rng() % kAlphabet.size()];
    }
  }
  return s;
}

const std::size_t kChunkSizes[] = {1, 2, 3, 5, 7, 16, 61, 500, 4096, 100000};

TEST(PositionalRead, TheChunksGiveTheJournalsLinesInOrder) {
  std::mt19937 rng(17);
  for (int round = 0; round < 40; ++round) {
    std::string journal = awkward_bytes(rng, rng() % 3000);
    if (round == 0) journal.clear();
    if (round == 1) journal = "\r";
    if (round == 2) journal = std::string(5000, 'y');  // one line, no CR
    const std::vector<std::string> whole = lines_of(journal);
    MemorySource source(journal);
    for (const std::size_t chunk : kChunkSizes) {
      const std::uint64_t n = vorn::decode::positional_chunks(journal.size(), chunk);
      std::vector<std::string> lines;
      std::string bytes;
      ChunkBytes b;
      for (std::uint64_t k = 0; k < n; ++k) {
        vorn::decode::read_chunk(source, chunk, k, b);
        const std::string_view v = b;
        // A chunk ends right after a CR, or at the end of the journal.
        if (!v.empty() && v.back() != '\r') {
          EXPECT_EQ(bytes.size() + v.size(), journal.size()) << "round " << round << ", chunk " << k << " of " << chunk;
        }
        const std::vector<std::string> more = lines_of(v);
        lines.insert(lines.end(), more.begin(), more.end());
        bytes += v;
      }
      EXPECT_EQ(lines, whole) << "round " << round << ", chunks of " << chunk;
      // Each byte in one chunk, in order.
      EXPECT_TRUE(bytes == journal) << "round " << round << ", chunks of " << chunk;
    }
  }
}

TEST(PositionalRead, AReadErrorEndsTheChunkAfterItsWholeLines) {
  std::mt19937 rng(26);
  for (int round = 0; round < 30; ++round) {
    const std::string journal = awkward_bytes(rng, 2000 + rng() % 2000);
    const std::uint64_t bad = rng() % journal.size();
    const std::size_t whole_before_bad = lines_of(journal.substr(0, vcl::journal_cut(journal.substr(0, bad)))).size();
    MemorySource good(journal), failing(journal, bad);
    for (const std::size_t chunk : kChunkSizes) {
      const std::string what = "round " + std::to_string(round) + ", chunks of " + std::to_string(chunk);
      const std::uint64_t n = vorn::decode::positional_chunks(journal.size(), chunk);
      std::size_t lines = 0;
      bool failed = false;
      ChunkBytes b, g;
      for (std::uint64_t k = 0; k < n && !failed; ++k) {
        vorn::decode::read_chunk(good, chunk, k, g);
        const std::vector<std::string> expected = lines_of(g);
        try {
          vorn::decode::read_chunk(failing, chunk, k, b);
          // Read whole, every line of it.
          EXPECT_EQ(lines_of(b), expected) << what << ", chunk " << k;
        } catch (const vcl::EInOutError& e) {
          failed = true;
          EXPECT_EQ(e.error_code, 5);
          // The chunk's first lines, each whole.
          const std::vector<std::string> kept = lines_of(b);
          if (b.size() != 0) {
            EXPECT_EQ(std::string_view(b).back(), '\r') << what << ": whole lines only";
          }
          ASSERT_LE(kept.size(), expected.size()) << what;
          EXPECT_TRUE(std::equal(kept.begin(), kept.end(), expected.begin())) << what << ", chunk " << k;
          lines += kept.size();
          break;
        }
        lines += expected.size();
      }
      EXPECT_TRUE(failed) << what;
      EXPECT_LE(lines, whole_before_bad) << what << ": no line from past the error";
    }
  }
}

// The lines handed to the output, in order.
class LineList : public vorn::decode::ChunkOutput, public vorn::station::Consumer {
 public:
  void write(vorn::decode::DecodedChunk& c) override {
    vorn::station::Consumer* const me[] = {this};
    vorn::decode::deliver(c, me);
  }
  void on_line(const vorn::station::LineRecord& r) override { lines.emplace_back(r.line); }
  std::vector<std::string> lines;
};

TEST(PositionalRead, AJournalWithAReadErrorEndsThereAndTheNextOneIsDecoded) {
  std::mt19937 rng(5);
  for (int round = 0; round < 20; ++round) {
    std::string first;
    for (int i = 0; i < 400; ++i) first += "line " + std::to_string(i) + (i % 3 ? "\r\n" : "\r");
    const std::uint64_t bad = 100 + rng() % (first.size() - 100);
    const std::string second = "after\rthe error\r";
    for (const std::size_t chunk : {7, 64, 1000}) {
      LineList output;
      MemorySource a(first, bad), b(second);
      bool raised = false;
      {
        vorn::decode::ParallelDecoder decoder(output, {.jobs = 4, .chunk_bytes = chunk});
        try {
          decoder.decode(a, {0, "a", 0});
        } catch (const vcl::EInOutError&) {
          raised = true;
        }
        decoder.decode(b, {1, "b", 0});
        decoder.finish();
      }
      const std::string what = "round " + std::to_string(round) + ", chunks of " + std::to_string(chunk);
      EXPECT_TRUE(raised) << what;
      const std::vector<std::string> whole = lines_of(first);
      ASSERT_GE(output.lines.size(), 2u) << what;
      const std::size_t kept = output.lines.size() - 2;
      ASSERT_LE(kept, whole.size()) << what;
      EXPECT_TRUE(std::equal(output.lines.begin(), output.lines.begin() + kept, whole.begin())) << what;
      EXPECT_LE(kept, lines_of(first.substr(0, bad)).size()) << what;
      EXPECT_EQ(output.lines[kept], "after") << what;
      EXPECT_EQ(output.lines[kept + 1], "the error") << what;
    }
  }
}

}  // namespace
