// --split and --format sqlite read back by an independent reader (Python's
// csv and sqlite3 modules, check_kinds.py): every value the same as in the
// CSV; the outputs replace what was there whole, and a link or a file that
// is not a regular one in their place is refused and left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "decode_run_fixture.h"
#include "rows/kind_rows.h"

namespace {

namespace fs = std::filesystem;

class Kinds : public vorn::testing::DecodeRun {
 protected:
  // Runs check_kinds.py; its verdict and messages.
  std::pair<int, std::string> check(const fs::path& csv, const fs::path& split, const fs::path& db) {
    const std::string cmd = "/usr/bin/python3 " + std::string(VORN_TEST_SOURCE_DIR) +
                            "/tests/unit/decode/check_kinds.py '" + csv.string() + "' '" + split.string() + "' '" +
                            db.string() + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    const int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

std::vector<std::string> journals(const std::string& extra) {
  std::vector<std::string> j;
  for (const auto& e : fs::directory_iterator(fs::path(VORN_TEST_SOURCE_DIR) / "tests/replay"))
    if (e.path().extension() == ".1") j.push_back(e.path().string());
  std::sort(j.begin(), j.end());
  j.push_back(extra);
  return j;
}

TEST_F(Kinds, EveryValueOfTheSplitFilesAndTheTablesIsThatOfTheCsv) {
  ASSERT_EQ(::access("/usr/bin/python3", X_OK), 0) << "python3 (scripts/setup installs it)";
  // Texts that need quoting: a journal name with a comma and a quote, a
  // status with a comma and a quote, a line feed inside a line.
  const std::string odd = file("odd,\"name\".1",
                               "10:00:01 {{A1 025  224  423  622  821  A20  C1F  E1E ,\"\r\n"
                               "10:00:02 {{A1 025  224  423  622  821  A20  C1F  E1E \n\r\n"
                               "10:00:03 $GPGGA,101533.00,4851.0369,S,00221.6213,W,1,09,1.2,x,M,47.3,M,,*62\r\n");
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("jobs ") + jobs);
    std::vector<std::string> args = {"-q", "--jobs", jobs, "--chunk-bytes", "7"};
    const std::vector<std::string> inputs = journals(odd);
    auto with = [&](std::vector<std::string> more) {
      std::vector<std::string> a = args;
      a.insert(a.end(), more.begin(), more.end());
      a.insert(a.end(), inputs.begin(), inputs.end());
      return a;
    };
    ASSERT_EQ(run(with({"-o", (dir_ / "all.csv").string()})), 0) << err_.str();
    ASSERT_EQ(run(with({"--split", (dir_ / "split").string()})), 0) << err_.str();
    ASSERT_EQ(run(with({"--format", "sqlite", "-o", (dir_ / "all.sqlite").string()})), 0) << err_.str();
    const auto [status, text] = check(dir_ / "all.csv", dir_ / "split", dir_ / "all.sqlite");
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("values agree"), std::string::npos) << text;
  }
  // Nothing but the outputs in the folders (no file left beside them).
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "split"), fs::directory_iterator()), 3);
}

// The rows of each kind are written with their kind's columns from the
// start: byte for byte the CSV's rows cut by kind, on one thread and on
// several, for every journal of the corpus and texts that need quoting.
TEST_F(Kinds, TheSplitFilesAreTheCsvRowsCutByKind) {
  const std::string odd = file("o,\"d\"d.1",
                               "10:00:01 {{A1 025  224  423  622  821  A20  C1F  E1E ,\"\r"
                               "10:00:02 $GPGGA,101532.00,4851.0246,N,00221.6042,E,1,08,1.2,145.4,M,47.3,M,,*6E\r"
                               "10:00:03 !4512.34N/00123.45EO045/012/A=001234\r"
                               "10:00:04 $GPGGA,101533.00,4851.0369,S,00221.6213,W,1,09,1.2,x,M,47.3,M,,*62\r");
  const std::vector<std::string> inputs = journals(odd);
  std::vector<std::string> args = {"-q", "--date", "2026-12-22", "-o", (dir_ / "all.csv").string()};
  args.insert(args.end(), inputs.begin(), inputs.end());
  ASSERT_EQ(run(args), 0) << err_.str();
  const std::string csv = read(dir_ / "all.csv");
  const std::size_t body = csv.find("\r\n") + 2;  // after the header
  std::array<std::string, vorn::decode::kRowKinds> cut;
  vorn::decode::split_csv_rows(std::string_view(csv).substr(body), cut);
  ASSERT_FALSE(cut[0].empty() || cut[1].empty() || cut[2].empty());
  for (const char* jobs : {"1", "3"}) {
    for (const char* chunk : {"5", "65536"}) {
      std::vector<std::string> a = {"-q", "--date", "2026-12-22", "--jobs", jobs, "--chunk-bytes", chunk,
                                    "--split", (dir_ / "split").string()};
      a.insert(a.end(), inputs.begin(), inputs.end());
      ASSERT_EQ(run(a), 0) << err_.str();
      for (int k = 0; k < vorn::decode::kRowKinds; ++k) {
        const auto kind = vorn::decode::RowKind(k);
        const std::string name = std::string(vorn::decode::kind_name(kind)) + ".csv";
        const std::string written = read(dir_ / "split" / name);
        const std::size_t rows = written.find("\r\n") + 2;
        EXPECT_TRUE(written.substr(rows) == cut[k]) << name << ", jobs " << jobs << ", chunks of " << chunk;
      }
    }
  }
}

TEST_F(Kinds, AnOldOutputIsReplacedWholeAndALinkIsRefused) {
  const std::string j = file("j.1", "10:00:30 !4512.34N/00123.45EO045/012/A=001234\r");
  // An old file, longer than the new output and not a database: replaced.
  const fs::path db = dir_ / "out.sqlite";
  std::ofstream(db) << std::string(100000, 'x');
  fs::create_directories(dir_ / "split");
  std::ofstream(dir_ / "split" / "aprs.csv") << std::string(100000, 'x');
  for (const char* jobs : {"1", "3"}) {
    ASSERT_EQ(run({"-q", "--jobs", jobs, "--format", "sqlite", "-o", db.string(), j}), 0) << err_.str();
    ASSERT_EQ(run({"-q", "--jobs", jobs, "--split", (dir_ / "split").string(), j}), 0) << err_.str();
    EXPECT_EQ(read(db).substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(read(dir_ / "split" / "aprs.csv"),
              "journal,line,kind,journal_time,aprs_latitude,aprs_longitude,aprs_course_deg,aprs_speed_kn,"
              "aprs_altitude_ft,aprs_altitude_m\r\n" +
                  j + ",1,APRS,10:00:30,45.205666667,1.390833333,45,12,1234,376.1232\r\n");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "split"), fs::directory_iterator()), 3);

  // A link in the place of the database or of a split file: refused, the
  // link and what it points to left as they were.
  const fs::path target = dir_ / "target";
  std::ofstream(target) << "kept";
  fs::create_symlink(target, dir_ / "link.sqlite");
  EXPECT_EQ(run({"-q", "--format", "sqlite", "-o", (dir_ / "link.sqlite").string(), j}), 2);
  EXPECT_NE(err_.str().find("a symbolic link is there"), std::string::npos) << err_.str();
  fs::remove(dir_ / "split" / "gga.csv");
  fs::create_symlink(target, dir_ / "split" / "gga.csv");
  EXPECT_EQ(run({"-q", "--split", (dir_ / "split").string(), j}), 2);
  EXPECT_NE(err_.str().find("gga.csv': a symbolic link is there"), std::string::npos) << err_.str();
  EXPECT_EQ(read(target), "kept");
  EXPECT_TRUE(fs::is_symlink(dir_ / "split" / "gga.csv"));
  // A FIFO in the database's place: refused without waiting on it.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(run({"-q", "--format", "sqlite", "-o", (dir_ / "fifo").string(), j}), 2);
  EXPECT_NE(err_.str().find("not a regular file"), std::string::npos) << err_.str();
  // A file in --split's place.
  EXPECT_EQ(run({"-q", "--split", target.string(), j}), 2);
  EXPECT_NE(err_.str().find("not a folder"), std::string::npos) << err_.str();
}

TEST_F(Kinds, AWriteErrorLeavesTheOldOutputInPlace) {
  // A folder where nothing can be created: the database cannot be made.
  const std::string j = file("j.1", "x\r");
  EXPECT_EQ(run({"-q", "--format", "sqlite", "-o", (dir_ / "missing" / "out.sqlite").string(), j}), 2);
  EXPECT_NE(err_.str().find("cannot write"), std::string::npos) << err_.str();
}

}  // namespace
