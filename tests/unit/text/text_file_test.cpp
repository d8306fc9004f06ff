#include "text/text_file.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> all_lines(std::string bytes) {
  auto r = vcl::TextReader::from_bytes(std::move(bytes));
  std::vector<std::string> lines;
  while (!r.eof()) lines.push_back(r.read_line());
  return lines;
}

TEST(TextReader, LineEnds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(all_lines("a\r\nb\rc"), (V{"a", "b", "c"}));
  EXPECT_EQ(all_lines("a\nb\r\n"), (V{"a\nb"}));  // a lone LF is an ordinary character
  EXPECT_EQ(all_lines("a\r\r\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(all_lines("ab\x1A" "cd\r\nef"), (V{"ab"}));  // byte 26 ends the file
  EXPECT_EQ(all_lines(""), V{});
  EXPECT_EQ(all_lines(std::string("\xE9\xFF\x00x", 4)), (V{std::string("\xE9\xFF\x00x", 4)}));
}

TEST(TextReader, PastTheEndLinesAreEmptyAndIntegersZero) {
  auto r = vcl::TextReader::from_bytes("only\r\n");
  EXPECT_EQ(r.read_line(), "only");
  EXPECT_EQ(r.read_line(), "");
  EXPECT_EQ(r.read_integer_line(), 0);
  EXPECT_TRUE(r.eof());
}

TEST(TextReader, IntegerSkipsBlanksAndTheRestOfItsLine) {
  auto r = vcl::TextReader::from_bytes("\r\n  \t 42 words here\r\n-7\r\n+3\tx\r\nnext");
  EXPECT_EQ(r.read_integer_line(), 42);
  EXPECT_EQ(r.read_integer_line(), -7);
  EXPECT_EQ(r.read_integer_line(), 3);
  EXPECT_EQ(r.read_line(), "next");
}

TEST(TextReader, NonNumbersRaiseTheInputError) {
  for (const char* bad : {"abc\r\n", "12a\r\n", "-\r\n", "99999999999\r\n", "1.5\r\n"}) {
    auto r = vcl::TextReader::from_bytes(bad);
    try {
      r.read_integer_line();
      ADD_FAILURE() << "no error for " << bad;
    } catch (const vcl::EInOutError& e) {
      EXPECT_STREQ(e.what(), vcl::kInvalidNumericInput);
    }
  }
}

TEST(TextReader, FirstCharacterOfALine) {
  auto r = vcl::TextReader::from_bytes("Even\r\n\r\nX");
  EXPECT_EQ(r.read_char_line(), 'E');
  EXPECT_EQ(r.read_char_line(), '\r');
  EXPECT_EQ(r.read_char_line(), 'X');
  EXPECT_EQ(r.read_char_line(), 0);
}

TEST(TextReader, SeekEofSkipsControlBytesBeforeALine) {
  auto r = vcl::TextReader::from_bytes("\r\n\r\n   x y\r\n\t\r\n");
  ASSERT_FALSE(r.seek_eof());
  EXPECT_EQ(r.read_line(), "x y");
  EXPECT_TRUE(r.seek_eof());
}

TEST(TextReader, StreamsLinesLongerThanItsBuffer) {
  std::string path = testing::TempDir() + "long_line.txt";
  std::string big(300000, 'z');
  { std::ofstream(path, std::ios::binary) << big << "\r\nend"; }
  vcl::TextReader r(path);
  EXPECT_EQ(r.read_line().size(), big.size());
  EXPECT_EQ(r.read_line(), "end");
  std::remove(path.c_str());
}

// A journal keeps every byte as received: under its rules a byte 26 is an
// ordinary byte of its line (and a control byte skipped before a line).
TEST(TextReader, JournalRulesReadAByte26AsAByteOfItsLine) {
  auto lines_of = [](std::string bytes) {
    auto r = vcl::TextReader::from_bytes(std::move(bytes), vcl::kJournalRules);
    std::vector<std::string> lines;
    while (!r.seek_eof()) lines.push_back(r.read_line());
    return lines;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(lines_of("ab\x1A" "cd\r\nef"), (V{"ab\x1A" "cd", "ef"}));
  EXPECT_EQ(lines_of("\x1A\x1A\r\n\x1A" "x\x1A"), (V{"x\x1A"}));
  EXPECT_EQ(lines_of(std::string(70000, 'a') + "\x1A" + std::string(70000, 'b') + "\r\nz"),
            (V{std::string(70000, 'a') + "\x1A" + std::string(70000, 'b'), "z"}));
}

class TextFileDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/text-file-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The reason the reader refuses `path` under `rules`, with its message.
  static std::optional<vcl::EFileRefused> refusal(const std::string& path, vcl::TextRules rules) {
    try {
      vcl::TextReader r(path, rules);
      while (!r.eof()) r.read_integer_line();
    } catch (const vcl::EFileRefused& e) {
      return e;
    }
    return std::nullopt;
  }
  std::string dir_;
};

TEST_F(TextFileDir, LinesAndFilesOverTheirBoundsAreInputErrors) {
  using Why = vcl::EFileRefused::Why;
  const vcl::TextRules rules{.max_line_bytes = 4096, .max_file_bytes = 1 << 20};
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<Why> why;
  };
  const std::string line_4096 = "1" + std::string(4095, ' ');
  const std::vector<Case> cases = {
      {"lines of 4096 bytes", line_4096 + "\r\n" + line_4096 + "\r\n", std::nullopt},
      {"a line of 4097 bytes", "1\r\n" + line_4096 + " \r\n2\r\n", Why::LineTooLong},
      {"a line past the reader's buffer", "7 " + std::string(200000, 'x'), Why::LineTooLong},
      {"a file of 1 MiB", std::string((1 << 20) - 3, '\r') + "12\r", std::nullopt},
      {"a file over 1 MiB", std::string(1 << 20, '\r') + "12\r", Why::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write("RS232.cfg", c.bytes);
    const auto e = refusal(path, rules);
    ASSERT_EQ(e.has_value(), c.why.has_value()) << (e ? e->what() : "");
    if (!e) continue;
    EXPECT_EQ(e->why, *c.why);
    EXPECT_NE(std::string(e->what()).find("\"" + path + "\""), std::string::npos) << e->what();
  }
  // Bytes held in memory obey the same bound.
  EXPECT_THROW(vcl::TextReader::from_bytes(std::string(100, 'x'), {.max_file_bytes = 99}), vcl::EFileRefused);
}

// A reader reads regular files only, and opening anything else never waits:
// a FIFO without a writer, a device, a directory are refused at once. A
// tool's input may be a pipe (its opening waits for the writer), and its
// standard input anything.
TEST_F(TextFileDir, WhatEachKindOfReaderAccepts) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = dir_ + "/zero";
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  const std::string regular = write("regular", "line\r\n");
  ::alarm(30);  // ends the test program if an open waits all the same
  for (const std::string& path : {fifo, zero, dir_}) {
    SCOPED_TRACE(path);
    const auto e = refusal(path, {});
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->why, vcl::EFileRefused::Why::NotRegular);
    EXPECT_EQ(std::string(e->what()), "Impossible de lire \"" + path + "\": ce n'est pas un fichier ordinaire");
    EXPECT_THROW(vcl::TextReader::try_open(path), vcl::EFileRefused);
  }
  EXPECT_EQ(vcl::TextReader(regular).read_line(), "line");
  EXPECT_THROW(vcl::TextReader(zero, {.kinds = vcl::FileKinds::RegularOrPipe}), vcl::EFileRefused);
  ::alarm(0);

  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "from\x1A the pipe\r\n"; });
  vcl::TextReader piped(fifo, {.byte26_ends_file = false, .kinds = vcl::FileKinds::RegularOrPipe});
  EXPECT_EQ(piped.read_line(), "from\x1A the pipe");
  EXPECT_TRUE(piped.eof());
  writer.join();

  vcl::TextReader device(zero, {.kinds = vcl::FileKinds::Any});
  EXPECT_FALSE(device.eof()) << "a device is read when the rules take anything";
}

TEST(TextFiles, WritesCrLfAndNeverTruncatesInCreateNewMode) {
  std::string path = testing::TempDir() + "journal_test.1";
  std::remove(path.c_str());
  vcl::write_lines(path, vcl::WriteMode::CreateNew, {"header"});
  vcl::write_lines(path, vcl::WriteMode::Append, {std::string("12:00:00 \x80\xFF", 11)});
  EXPECT_THROW(vcl::write_lines(path, vcl::WriteMode::CreateNew, {"other"}), vcl::EInOutError);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), std::string("header\r\n12:00:00 \x80\xFF\r\n", 21));
  EXPECT_TRUE(vcl::file_exists(path));
  std::remove(path.c_str());
  EXPECT_THROW(vcl::write_lines(path, vcl::WriteMode::Append, {"x"}), vcl::EInOutError);
  EXPECT_THROW(vcl::TextReader r(path), vcl::EInOutError);
}

}  // namespace

// read_next_line, the replay's loop in one call (and next_line_view, the same
// with the lines left in place), against seek_eof() then read_line() over the
// same bytes: random lines of the bytes that matter (CR,
// LF, byte 26, blanks and control bytes at a line start, long lines), read
// from memory, from a file (lines across the 64 KiB reads) and from a pipe
// written in pieces of random sizes (line ends at every place of a read).
namespace {

std::string awkward_bytes(unsigned seed, std::size_t size) {
  static const char kBytes[] = {'\r', '\n', '\x1A', ' ', '\t', '\x01', 'a', 'b', '{', '$', '\xE9', '\0'};
  std::string s;
  unsigned x = seed * 2654435761u + 1;
  while (s.size() < size) {
    x = x * 1103515245u + 12345u;
    const unsigned r = (x >> 16) % 100;
    if (r < 2) s.append(70000 + x % 5000, 'L');  // longer than a read
    else if (r < 60) s.append(1 + x % 80, static_cast<char>('A' + x % 26));
    else s.push_back(kBytes[(x >> 8) % sizeof kBytes]);
  }
  return s;
}

std::vector<std::string> lines_by_two_calls(vcl::TextReader r) {
  std::vector<std::string> lines;
  while (!r.seek_eof()) lines.push_back(r.read_line());
  return lines;
}

std::vector<std::string> lines_by_one_call(vcl::TextReader r) {
  std::vector<std::string> lines;
  std::string line = "left over";
  while (r.read_next_line(line)) lines.push_back(line);
  EXPECT_EQ(line, "");
  EXPECT_TRUE(r.seek_eof());
  return lines;
}

// next_line_view's lines, each copied before the next call (the view is
// valid until then).
std::vector<std::string> lines_by_views(vcl::TextReader r) {
  std::vector<std::string> lines;
  std::string_view line = "left over";
  while (r.next_line_view(line)) lines.emplace_back(line);
  EXPECT_TRUE(line.empty());
  EXPECT_TRUE(r.seek_eof());
  return lines;
}

}  // namespace

TEST(TextReader, ReadNextLineReadsAsSeekEofThenReadLine) {
  char tmpl[] = "/tmp/text-next-line-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string path = std::string(tmpl) + "/bytes";
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const std::string bytes = awkward_bytes(seed, seed % 3 == 0 ? 400000 : 3000);
    for (const vcl::TextRules rules : {vcl::TextRules{}, vcl::kJournalRules}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (rules.byte26_ends_file ? ", classic rules" : ", journal rules"));
      const auto want = lines_by_two_calls(vcl::TextReader::from_bytes(bytes, rules));
      EXPECT_EQ(lines_by_one_call(vcl::TextReader::from_bytes(bytes, rules)), want) << "from memory";
      {
        std::ofstream(path, std::ios::binary) << bytes;
      }
      EXPECT_EQ(lines_by_one_call(vcl::TextReader(path, rules)), want) << "from a file";
      EXPECT_EQ(lines_by_views(vcl::TextReader::from_bytes(bytes, rules)), want) << "views, from memory";
      EXPECT_EQ(lines_by_views(vcl::TextReader(path, rules)), want) << "views, from a file";
      // Short reads from a pipe leave line ends at every place of the buffer.
      for (auto* lines_of : {&lines_by_one_call, &lines_by_views}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::thread writer([&bytes, fd = fds[1], seed] {
          // Under the classic rules the reader stops at a byte 26 and closes
          // the pipe: the write then fails instead of raising SIGPIPE.
          sigset_t pipe_signal;
          sigemptyset(&pipe_signal);
          sigaddset(&pipe_signal, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
          unsigned x = seed;
          for (std::size_t done = 0; done < bytes.size();) {
            x = x * 1103515245u + 12345u;
            const std::size_t n = std::min<std::size_t>(bytes.size() - done, 1 + (x >> 16) % 300);
            const ssize_t w = ::write(fd, bytes.data() + done, n);
            if (w <= 0) break;
            done += static_cast<std::size_t>(w);
          }
          ::close(fd);
        });
        vcl::TextRules piped = rules;
        piped.kinds = vcl::FileKinds::Any;
        EXPECT_EQ(lines_of(vcl::TextReader("/dev/fd/" + std::to_string(fds[0]), piped)), want)
            << (lines_of == lines_by_views ? "views, from a pipe" : "from a pipe");
        ::close(fds[0]);
        writer.join();
      }
    }
  }
  std::filesystem::remove_all(tmpl);
}
