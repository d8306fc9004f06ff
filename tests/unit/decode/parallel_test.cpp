// vorn-decode on several threads: every output the same, byte for byte, as on
// one thread (the station core line after line), whatever the chunks'
// size, on the golden corpus and on random journals cut at every awkward
// place; --each; the options' errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "decode_run_fixture.h"

namespace {

namespace fs = std::filesystem;

class Parallel : public vorn::testing::DecodeRun {
 protected:
  struct Result {
    int status;
    std::string out, err;
  };
  Result decode(std::vector<std::string> args) {
    const int status = run(args);
    return {status, out_.str(), err_.str()};
  }
  // Runs `args` on one thread, then on several with chunks of every size
  // given, and expects the same outputs and status.
  void expect_same(const std::vector<std::string>& args, const std::string& what) {
    std::vector<std::string> one = args;
    one.insert(one.begin(), {"--jobs", "1"});
    const Result reference = decode(one);
    for (const char* jobs : {"2", "5"}) {
      for (const char* chunk : {"1", "2", "3", "7", "61", "4096", "1000000"}) {
        std::vector<std::string> many = args;
        many.insert(many.begin(), {"--jobs", jobs, "--chunk-bytes", chunk});
        const Result r = decode(many);
        EXPECT_EQ(r.status, reference.status) << what << ", jobs " << jobs << ", chunks of " << chunk;
        EXPECT_TRUE(r.out == reference.out) << what << ", jobs " << jobs << ", chunks of " << chunk
                                            << ": the output differs";
        EXPECT_EQ(r.err, reference.err) << what << ", jobs " << jobs << ", chunks of " << chunk;
      }
    }
  }
};

const std::vector<std::vector<std::string>> kOutputs = {
    {}, {"--format", "jsonl"}, {"--format", "gpx", "--date", "2026-12-22"}, {"--format", "kml", "--date", "2026-12-22"},
    {"--summary"}, {"--events"},
};

std::vector<std::string> corpus() {
  std::vector<std::string> journals;
  for (const auto& e : fs::directory_iterator(fs::path(VORN_TEST_SOURCE_DIR) / "tests/replay"))
    if (e.path().extension() == ".1") journals.push_back(e.path().string());
  std::sort(journals.begin(), journals.end());
  return journals;
}

TEST_F(Parallel, TheGoldenCorpusGivesTheSameOutputsOnOneThreadAndOnSeveral) {
  const std::vector<std::string> journals = corpus();
  ASSERT_GE(journals.size(), 5u);
  for (const auto& format : kOutputs) {
    std::vector<std::string> args = format;
    args.insert(args.end(), journals.begin(), journals.end());  // one flight
    std::string what = "corpus";
    for (const auto& a : format) what += " " + a;
    expect_same(args, what);
    args.insert(args.begin(), "--each");
    expect_same(args, what + " --each");
  }
}

// A journal of real frames whose line ends and line starts are the awkward
// ones: CR alone, CR LF, CR CR, blanks and controls at a line start, a byte
// 26 inside a line and at its start, lines longer than a chunk, a last line
// without its CR.
std::string awkward_journal(std::mt19937& rng) {
  static const std::vector<std::string> kLines = {
      "Fichier de telemesure  station sol VORN",
      "10:00:01 {{A0 000  1FF  3FE  5FD  7FC  9FB  BFA  DF9 K0",
      "10:00:02 {{A1 025  224  423  622  821  A20  C1F  E1E O,\"",
      "10:00:03 {{A1 0Z5  224  423  622  821  A20  C1F  E1E OK",
      "10:00:01 $GPGGA,101531.00,4851.0123,N,00221.5871,E,1,07,1.2,140.2,M,47.3,M,,*6A",
      "10:00:02 $GPGGA,101532.00,4851.0246,N,00221.6042,E,1,08,1.2,145.4,M,47.3,M,,*6E",
      "10:00:03 $GPGGA,101533.00,4851.0369,S,00221.6213,W,1,09,1.2,x,M,47.3,M,,*62",
      "10:00:04 $GPGGA,101534.00,4851.0369,N,00221.6213,E,0,09,1.2,150.6,M,47.3,M,,*62",
      "10:00:05 $GPGGA,101535.00,4851.0369,N,00221.6213,E,2,09,1.2,151.6,M,47.3,M,,*62",
      "10:00:06 $GPGGA,1015",
      "10:00:30 !4512.34N/00123.45EO045/012/A=001234",
      "10:00:31 !0000.000/00123.45EO045/012/A=001234",
      "10:00:32 !4512.34N/00123.45EO0x5/012/A=001234",
      "no frame at all",
      std::string("10:00:07 {{A0 000  1FF  3FE  5FD  7FC  9FB  BFA  DF9 \x1a") + "K",
      "10:01:00 " + std::string(300, 'x') + "$GPGGA,101536.00,4851.0400,N,00221.6300,E,1,09,1.2,160.6,M,47.3,M,,*62",
  };
  static const std::vector<std::string> kEnds = {"\r", "\r\n", "\r\r", "\r\n\r\n", "\r \t", "\r\x1a", "\r\x01\x20",
                                                 "\r\n\n"};
  std::string j;
  const int n = 20 + static_cast<int>(rng() % 60);
  for (int i = 0; i < n; ++i) {
    j += kLines[rng() % kLines.size()];
    j += kEnds[rng() % kEnds.size()];
  }
  if (rng() % 2) j += kLines[rng() % kLines.size()];  // no CR at the end
  return j;
}

TEST_F(Parallel, RandomJournalsCutAtEveryAwkwardPlaceGiveTheSameOutputs) {
  std::mt19937 rng(1717);
  for (int round = 0; round < 6; ++round) {
    const std::string a = file("a,\"" + std::to_string(round) + ".1", awkward_journal(rng));
    const std::string b = file("b" + std::to_string(round) + ".1", awkward_journal(rng));
    const std::string empty = file("empty" + std::to_string(round) + ".1", "");
    for (const auto& format : kOutputs) {
      std::vector<std::string> args = format;
      args.insert(args.end(), {a, empty, b});
      expect_same(args, "round " + std::to_string(round));
    }
  }
}

// A regular file is read by the workers at their chunks' offsets; a pipe is
// read in order by one thread and cut as it comes: both give the same.
TEST_F(Parallel, AJournalInAPipeGivesTheSameOutputsAsInAFile) {
  std::mt19937 rng(99);
  const std::string bytes = awkward_journal(rng) + awkward_journal(rng);
  // The same name in two folders: the outputs name the journal as given.
  fs::create_directories(dir_ / "file");
  fs::create_directories(dir_ / "pipe");
  file("file/j.1", bytes);
  ASSERT_EQ(::mkfifo((dir_ / "pipe/j.1").c_str(), 0600), 0);
  const fs::path here = fs::current_path();
  for (const auto& format : {std::vector<std::string>{}, std::vector<std::string>{"--format", "kml", "--date", "2026-12-22"}}) {
    std::vector<std::string> args = format;
    args.insert(args.begin(), {"--jobs", "1"});
    args.push_back("j.1");
    fs::current_path(dir_ / "file");
    const Result reference = decode(args);
    fs::current_path(dir_ / "pipe");
    for (const char* chunk : {"1", "7", "61", "4096"}) {
      std::thread writer([&] { std::ofstream(dir_ / "pipe/j.1", std::ios::binary) << bytes; });
      std::vector<std::string> many = format;
      many.insert(many.begin(), {"--jobs", "3", "--chunk-bytes", chunk});
      many.push_back("j.1");
      const Result r = decode(many);
      writer.join();
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(r.out == reference.out) << "chunks of " << chunk << ": the output differs";
    }
    fs::current_path(here);
  }
}

// A file of /proc tells a size of 0 and holds bytes all the same: it is read
// in order, not by offsets up to its size.
TEST_F(Parallel, AFileWhoseSizeIsZeroIsReadAllTheSame) {
  if (!fs::exists("/proc/version")) GTEST_SKIP() << "no /proc/version";
  const Result one = decode({"--jobs", "1", "/proc/version"});
  const Result many = decode({"--jobs", "3", "/proc/version"});
  EXPECT_NE(one.err.find("1 lines read"), std::string::npos) << one.err;
  EXPECT_EQ(many.err, one.err);
  EXPECT_EQ(many.out, one.out);
}

TEST_F(Parallel, ACorpusJournalOnSeveralThreadsGivesTheGoldenCsv) {
  // The golden CSV names the journal as given, from its folder.
  const fs::path dir = fs::path(VORN_TEST_SOURCE_DIR) / "tests/replay";
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  const Result r = decode({"-q", "--jobs", "4", "--chunk-bytes", "5", "mixed_flight.1"});
  fs::current_path(here);
  std::ifstream golden(dir / "mixed_flight.1.csv", std::ios::binary);
  std::ostringstream g;
  g << golden.rdbuf();
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == g.str());
}

TEST_F(Parallel, EachJournalAFlightOfItsOwn) {
  const std::string j1 = file("1.1",
                              "10:00:00 $GPGGA,100000.00,4851.0000,N,00221.5700,E,1,06,1.2,135.0,M,47.3,M,,*63\r"
                              "10:00:10 $GPGGA,100010.00,4851.0100,N,00221.5700,E,1,06,1.2,185.0,M,47.3,M,,*63\r");
  const std::string j2 = file("2.1", "11:00:00 $GPGGA,110000.00,4851.0200,N,00221.5700,E,1,06,1.2,235.0,M,47.3,M,,*63\r");
  for (const char* jobs : {"1", "3"}) {
    // One flight: the second journal's elapsed time counts from the first's start.
    Result r = decode({"-q", "--jobs", jobs, j1, j2});
    EXPECT_NE(r.out.find(",3600,"), std::string::npos) << r.out;
    // --each: from its own first fix.
    r = decode({"-q", "--jobs", jobs, "--each", j1, j2});
    EXPECT_EQ(r.out.find(",3600,"), std::string::npos) << r.out;
    // --summary: one report a flight.
    r = decode({"-q", "--jobs", jobs, "--each", "--summary", j1, j2});
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    r = decode({"-q", "--jobs", jobs, "--summary", j1, j2});
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
}

TEST_F(Parallel, WrongOptionsAreNamed) {
  const std::string j = file("j.1", "x\r");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--jobs", "0", j}, "--jobs wants a number of threads from 1 to 1024, not '0'"},
      {{"--jobs", "many", j}, "not 'many'"},
      {{"--jobs"}, "--jobs: 1 required TEXT missing"},
      {{"--chunk-bytes", "-3", j}, "--chunk-bytes wants a number of bytes"},
      {{"--split", (dir_ / "s").string(), "--format", "jsonl", j}, "--split writes CSV files by kind"},
      {{"--split", (dir_ / "s").string(), "--summary", j}, "--split writes CSV files by kind"},
      {{"--split", (dir_ / "s").string(), "-o", (dir_ / "x").string(), j}, "no -o with it"},
      {{"--format", "sqlite", j}, "--format sqlite needs -o FILE"},
      {{"--format", "sql", j}, "unknown format 'sql' (csv, jsonl, gpx, kml or sqlite)"},
  };
  for (const Case& c : cases) {
    const Result r = decode(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  EXPECT_FALSE(fs::exists(dir_ / "s")) << "nothing made for a wrong command line";
}

}  // namespace
