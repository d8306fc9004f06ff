/*
 * Checks the reading of the measure names file, in which each record is a name, a formula line
 * that is not interpreted and two integer lines. The cases build such files in memory, read them
 * through a TextReader into a MeasureNames array and compare every entry, as well as whether a bad
 * integer raised EInOutError. They also pin what happens with other line ends, short files and a
 * read that fails halfway.
 */
#include "decoders/measure_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/errors.h"
#include "tests/support/case_print.h"

namespace {

// One record of the file: name, a second text line, two integer lines.
std::string record(std::string_view name, std::string_view first = "12", std::string_view second = "-3",
                   std::string_view eol = "\r\n") {
  std::string s;
  // The line end follows each of the four lines, the last included, so records can be joined
  // directly.
  for (auto line : {name, std::string_view("y = a.x + b"), first, second}) {
    s += line;
    s += eol;
  }
  return s;
}

std::string records(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += record("Mesure " + std::to_string(k));
  return s;
}

std::string high_bytes() {
  std::string s;
  for (int b = 128; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

struct NamesCase {
  std::string name;
  std::string file;
  std::vector<std::string> names;  // names 1, 2, ...; the others stay empty
  // When true, names still lists the failing record's name, because the name is stored before its
  // integers are read.
  bool error;                      // the input error of a bad integer line
};
void PrintTo(const NamesCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("file", c.file)("names", c.names)("error", c.error);
}


std::vector<NamesCase> names_cases() {
  std::vector<std::string> sixteen;
  for (int k = 1; k <= 16; ++k) sixteen.push_back("Mesure " + std::to_string(k));
  // The whole text is expected back as the first name, line feeds included, and the reads past the
  // end of the file must not raise an error.
  const std::string lf_only = record("Pression", "1", "2", "\n") + record("Temp", "3", "4", "\n");
  // An integer line may start with blanks and go on after a space, as in "42 mV par bit", but "2x"
  // fails. Values must fit 32 signed bits, so 2147483647 passes and 2147483648 does not. In
  // blank_number_line_then_a_number the two reads take 5 and 42, which leaves B as the next name.
  return {
      {"sixteen_records", records(16), sixteen, false},
      {"lines_after_the_last_record_ignored", records(16) + record("dix-septieme") + "abc\r\n", sixteen, false},
      {"cr_only_line_ends", record("Pression", "1", "2", "\r") + record("Temp", "3", "4", "\r"), {"Pression", "Temp"},
       false},
      {"three_records", records(3), {"Mesure 1", "Mesure 2", "Mesure 3"}, false},
      {"last_line_without_end", record("A") + "B\r\nformule\r\n7\r\n8", {"A", "B"}, false},
      {"empty_file", "", {}, false},
      // Without a CR there is a single line, the whole file.
      {"lf_only_line_ends", lf_only, {lf_only}, false},
      {"ctrl_z_ends_the_file", record("A") + record("B") + "\x1A" + record("C"), {"A", "B"}, false},
      {"names_kept_as_they_stand", record("  Temp\t ext ") + record("") + record("x"), {"  Temp\t ext ", "", "x"},
       false},
      {"number_line_with_words", record("A", "  \t 42 mV par bit", "-7 fin") + record("B"), {"A", "B"}, false},
      {"signed_numbers", record("A", "+5", "-2147483648") + record("B", "2147483647", "0"), {"A", "B"}, false},
      {"letters_in_a_number_line", record("A") + record("B", "abc") + record("C"), {"A", "B"}, true},
      {"second_number_bad", record("A", "1", "2x"), {"A"}, true},
      {"number_too_large", record("A", "2147483648"), {"A"}, true},
      // A blank first number line: the second integer read takes the next
      // record's name, which fails unless it is a number.
      {"blank_number_line_then_a_name", record("A", "", "5") + record("B"), {"A"}, true},
      {"blank_number_line_then_a_number",
       record("A", "", "5") + "42\r\nB\r\nformule\r\n1\r\n2\r\n" + record("C"),
       {"A", "B", "C"},
       false},
      {"long_name", record(std::string(10000, 'n')) + record("B"), {std::string(10000, 'n'), "B"}, false},
      {"bytes_128_to_255", record(high_bytes()) + record("T\xB0" "C"), {high_bytes(), "T\xB0" "C"}, false},
  };
}

class MeasureNamesFile : public testing::TestWithParam<NamesCase> {};

TEST_P(MeasureNamesFile, Reads) {
  const auto& c = GetParam();
  auto in = vcl::TextReader::from_bytes(c.file);
  vorn::MeasureNames names;
  std::optional<std::string> error;
  // Only the input error is caught; any other exception fails the test.
  try {
    vorn::read_measure_names(in, names);
  } catch (const vcl::EInOutError& e) {
    error = e.what();
  }
  if (c.error) {
    ASSERT_TRUE(error) << "no input error";
    EXPECT_EQ(*error, vcl::kInvalidNumericInput);
  } else {
    // The message is evaluated only if the check fails, that is when error holds a text, so the
    // dereference never meets an empty optional.
    EXPECT_FALSE(error) << *error;
  }
  // Goes through all the entries, so a name stored where none is expected also fails.
  for (std::size_t k = 0; k < names.size(); ++k) {
    std::string want = k < c.names.size() ? c.names[k] : std::string();
    EXPECT_EQ(names[k], want) << "name " << k + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, MeasureNamesFile, testing::ValuesIn(names_cases()),
                         [](const auto& info) { return info.param.name; });

// The names are stored in place as they are read: entries after a failing
// record keep what they held.
TEST(MeasureNames, AFailingReadLeavesLaterEntriesAlone) {
  vorn::MeasureNames names;
  names.fill("old");
  // The second record fails on its first integer, after its name has gone into entry 1. Entries
  // from 2 on must therefore still hold "old".
  auto in = vcl::TextReader::from_bytes(record("A") + record("B", "douze"));
  EXPECT_THROW(vorn::read_measure_names(in, names), vcl::EInOutError);
  EXPECT_EQ(names[0], "A");
  EXPECT_EQ(names[1], "B");
  for (std::size_t k = 2; k < names.size(); ++k) EXPECT_EQ(names[k], "old") << "name " << k + 1;
}

TEST(MeasureNames, CaptionsAndWarning) {
  EXPECT_EQ(vorn::measure_name_caption("Pression"), "Pression: ");
  EXPECT_EQ(vorn::measure_name_caption(""), ": ");
  EXPECT_EQ(vorn::kMeasureNamesFile, "Equation.txt");
  EXPECT_EQ(vorn::kMeasureNamesMissing, "fichier\"Equation.txt\" Introuvable");
}

}  // namespace
