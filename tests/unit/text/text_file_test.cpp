#include "platform/vcl/text/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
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
