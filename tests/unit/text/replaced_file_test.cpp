// An output written beside its place and renamed over it: an old file is
// replaced whole, a link or a FIFO in its place is refused and left alone.
#include "text/replaced_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Read in binary, so the bytes compare exactly. A file that can't be opened gives an empty string,
// the same as an empty file.
std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The folder's name depends on the process only, so tests run in one process use the same path in
// turn. Removing it after each test keeps the counts of entries below right.
class ReplacedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorn-replaced-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ReplacedFileTest, ALongerOldFileIsReplacedWholeAndNothingIsLeftBeside) {
  const fs::path p = dir_ / "out.csv";
  std::ofstream(p) << "an old output, longer than the new one\n";
  {
    vcl::ReplacedFile f(p.string());
    f.write("new\n");
    // Read while f is still open: the written bytes must be in another file until the commit.
    EXPECT_EQ(contents(p), "an old output, longer than the new one\n") << "untouched until commit";
    f.commit();
  }
  EXPECT_EQ(contents(p), "new\n");
  // One entry, out.csv: the temporary has taken its name and is no longer there under its own.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ReplacedFileTest, WithoutACommitTheNewFileGoesAndTheOldStays) {
  const fs::path p = dir_ / "out.csv";
  std::ofstream(p) << "old";
  {
    vcl::ReplacedFile f(p.string());
    f.write("half");
  }
  // Leaving the scope without a commit runs only the destructor, which must discard "half" and its
  // file.
  EXPECT_EQ(contents(p), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A writer killed before its commit (kill -9) leaves its new file, named
// with its process id: the next writer of that file removes it, and its
// journal, but never what a running process writes or another file's.
TEST_F(ReplacedFileTest, TheTemporariesOfAKilledWriterAreRemovedByTheNext) {
  const fs::path p = dir_ / "out.db";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // SIGKILL runs no destructor, so the temporary stays on disk. It also keeps the child from going
  // on into the rest of the test.
  if (child == 0) {
    vcl::ReplacedFile f(p.string());
    f.write("half");
    std::ofstream(f.temporary_path() + "-journal") << "j";
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Once waited for, the child is gone for good; before that, its process id would still exist as
  // a zombie's.
  ASSERT_TRUE(WIFSIGNALED(status));
  // The parent process is one that is surely not the killed child. The other name does carry the
  // child's id but belongs to other.db, so each checks one half of the rule.
  const std::string running = p.string() + ".tmp-" + std::to_string(::getppid()) + "-abcdef";
  const std::string other = (dir_ / "other.db").string() + ".tmp-" + std::to_string(child) + "-abcdef";
  std::ofstream(running) << "a running writer's";
  std::ofstream(other) << "another file's";
  // The child's temporary, its -journal and the two files just made; out.db was never committed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4) << "left by the killed one";
  {
    vcl::ReplacedFile f(p.string());
    f.write("whole");
    f.commit();
  }
  std::vector<std::string> left;
  // A directory is listed in no set order, so both lists are sorted before they are compared.
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected{other, p.string(), running};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST_F(ReplacedFileTest, ALinkOrAFifoIsRefusedAndLeftAlone) {
  const fs::path target = dir_ / "target";
  std::ofstream(target) << "kept";
  const fs::path link = dir_ / "link";
  fs::create_symlink(target, link);
  // Caught by hand instead of with EXPECT_THROW, because the reason in why is checked too.
  try {
    vcl::ReplacedFile f(link.string());
    FAIL() << "a link was taken";
  } catch (const vcl::EFileRefused& e) {
    EXPECT_EQ(e.why, vcl::EFileRefused::Why::Link);
  }
  // Still a link, and the target unchanged: it was neither renamed over nor written through.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(contents(target), "kept");

  const fs::path fifo = dir_ / "fifo";
  // A plain open of a FIFO for writing would wait for a reader, and there is none here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  try {
    vcl::ReplacedFile f(fifo.string());
    FAIL() << "a FIFO was taken";
  } catch (const vcl::EFileRefused& e) {
    EXPECT_EQ(e.why, vcl::EFileRefused::Why::NotRegular);
  }
  try {
    vcl::ReplacedFile f(dir_.string());
    FAIL() << "a folder was taken";
  } catch (const vcl::EFileRefused& e) {
    EXPECT_EQ(e.why, vcl::EFileRefused::Why::NotRegular);
  }
  // The target, the link and the FIFO: none of the three refusals left a temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

}  // namespace
