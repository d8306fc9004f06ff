// The account of a difference points at the right line and field.
#include <gtest/gtest.h>

#include "tests/replay/corpus_compare.h"

namespace {

using vorn::replay_corpus::first_difference;
using vorn::replay_corpus::Layout;

const std::string kDump =
    "{\n"
    "    \"labels\": {\n"
    "        \"Label_Lat\": \"Lat: 48\xC2\xB0" "N51.2345mn\",\n"
    "        \"Label_Long\": \"Long: 002\xC2\xB0" "E21.5678mn\"\n"
    "    },\n"
    "    \"series\": {\n"
    "        \"Series3\": {\n"
    "            \"labels\": [\n"
    "                \"1\",\n"
    "                \"2\"\n"
    "            ],\n"
    "            \"y\": [\n"
    "                90,\n"
    "                91.6,\n"
    "                null\n"
    "            ]\n"
    "        }\n"
    "    },\n"
    "    \"status\": [\n"
    "    ]\n"
    "}\n";

// Changes the first occurrence only, in a copy. `from` has to occur in the text: otherwise find
// gives npos and replace throws std::out_of_range.
std::string changed(std::string s, const std::string& from, const std::string& to) {
  return s.replace(s.find(from), from.size(), to);
}

TEST(CorpusCompare, NamesTheJsonPathOfTheFirstChangedValue) {
  // Array indexes count from 0, so the second label is labels[1]. The newline closing each path
  // makes sure that nothing follows it in the account.
  const struct {
    const char* from;
    const char* to;
    const char* path;
  } cases[] = {
      {"51.2345mn", "51.2346mn", "line 3, labels.Label_Lat\n"},
      {"E21.5678", "E21.5679", "line 4, labels.Label_Long\n"},
      {"\"2\"", "\"3\"", "line 10, series.Series3.labels[1]\n"},
      {"91.6", "91.5", "line 14, series.Series3.y[1]\n"},
      {"null", "0", "line 15, series.Series3.y[2]\n"},
  };
  for (const auto& c : cases) {
    const std::string d = first_difference("a.1.dump.json", kDump, changed(kDump, c.from, c.to), Layout::Json);
    EXPECT_NE(d.find(c.path), std::string::npos) << c.path << d;
    EXPECT_NE(d.find(c.to), std::string::npos) << d;
  }
  EXPECT_EQ(first_difference("a.1.dump.json", kDump, kDump, Layout::Json), "");
  const std::string two_changes = changed(changed(kDump, "91.6", "91.5"), "E21.5678", "E21.5679");
  EXPECT_NE(first_difference("a.1.dump.json", kDump, two_changes, Layout::Json).find("2 lines differ in all"),
            std::string::npos);
}

TEST(CorpusCompare, NamesTheCsvColumnAndJournalLine) {
  const std::string csv =
      "journal,line,kind,journal_time,status,altitude_m\n"
      "a.1,2,TLM,10:00:00,\"\"\",\",\n"
      "a.1,5,GGA,10:00:01,,135.6\n";
  std::string d = first_difference("a.1.csv", csv, changed(csv, "135.6", "135.7"), Layout::Csv);
  EXPECT_NE(d.find("line 3, journal line 5 (GGA), column altitude_m: expected \"135.6\", now \"135.7\""),
            std::string::npos)
      << d;
  // A quoted field with a quote and a comma is one field.
  d = first_difference("a.1.csv", csv, changed(csv, "\"\"\",\"", "\"\"\";\""), Layout::Csv);
  // The raw field \"\"\",\" holds a quote and a comma; the account shows it decoded, with the
  // inner quote no longer doubled.
  EXPECT_NE(d.find("column status: expected \"\",\", now \"\";\""), std::string::npos) << d;
  // Bytes that are not UTF-8 are shown as \xHH.
  d = first_difference("a.1.csv", csv, changed(csv, "135.6", "13\xE9"), Layout::Csv);
  EXPECT_NE(d.find("now \"13\\xE9\""), std::string::npos) << d;
}

TEST(CorpusCompare, SaysWhichSideHasMoreLines) {
  const std::string two = "a\nb\n";
  EXPECT_NE(first_difference("f", two, "a\n", Layout::Csv).find("now ends after line 1"), std::string::npos);
  EXPECT_NE(first_difference("f", "a\n", two, Layout::Csv).find("now goes on after line 1"), std::string::npos);
  // Both sides hold the lines a and b, but the bytes differ, here by the last newline and below by
  // CRLF, so the account must not be empty.
  EXPECT_NE(first_difference("f", two, "a\nb", Layout::Csv).find("not the same line ends"), std::string::npos);
  EXPECT_NE(first_difference("f", "a\r\nb\r\n", two, Layout::Csv).find("not the same line ends"), std::string::npos);
}

}  // namespace
