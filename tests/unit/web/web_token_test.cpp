/*
 * Covers the token from its making to its storage: make_token yields a fresh text, token_matches
 * compares a candidate with the expected one, and kept_token creates the token file or reads it
 * back. The storage tests work on real files in a temporary directory of their own, because
 * permission bits are part of what they check.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "web/web_settings.h"
#include "web/web_token.h"

namespace vorn::web {
namespace {

TEST(WebToken, MadeRandomLongAndUsable) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string t = make_token();
    EXPECT_EQ(t.size(), 2 * kTokenBytes);  // 160 bits
    EXPECT_TRUE(token_text_ok(t)) << t;
    seen.insert(t);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(WebToken, MatchesOnlyItself) {
  const std::string t = "0123456789abcdef0123456789abcdef01234567";
  EXPECT_TRUE(token_matches(t, t));
  // In turn: empty, first character missing, one character too many, first character changed, last
  // character changed from 7 to 8.
  for (const std::string& other : {std::string(), t.substr(1), t + "0", "1" + t.substr(1), t.substr(0, 39) + "8"})
    EXPECT_FALSE(token_matches(other, t)) << other;
  EXPECT_FALSE(token_matches("", ""));  // no token set matches nothing
}

class KeptToken : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char dir[] = "/tmp/vorn-token-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    dir_ = dir;
    path_ = dir_ + "/vorn-station-web.token";
  }
  // The file goes first, since rmdir removes only an empty directory.
  void TearDown() override {
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  // Permission bits only. The zeroed struct makes a failed stat give 0, which cannot pass for
  // 0600.
  mode_t mode() const {
    struct stat st {};
    stat(path_.c_str(), &st);
    return st.st_mode & 0777;
  }
  std::string dir_, path_;
};

TEST_F(KeptToken, MadeOnceWithModeOwnerOnlyThenRead) {
  std::string first, again, error;
  ASSERT_TRUE(kept_token(path_, first, error)) << error;
  EXPECT_EQ(mode(), 0600u);
  EXPECT_EQ(first.size(), 2 * kTokenBytes);
  ASSERT_TRUE(kept_token(path_, again, error)) << error;
  EXPECT_EQ(again, first);
}

TEST_F(KeptToken, AWiderModeIsClosedAndABadFileRefused) {
  {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // kept_token reads it.
    std::ofstream(path_) << "mon-jeton-a-moi\n";
  }
  // The mode is set explicitly because the one a new file gets depends on the umask.
  chmod(path_.c_str(), 0644);
  std::string t, error;
  ASSERT_TRUE(kept_token(path_, t, error)) << error;
  EXPECT_EQ(t, "mon-jeton-a-moi");
  EXPECT_EQ(mode(), 0600u);
  {
    // Opening truncates the file, so this text replaces the good token; its spaces make it
    // unusable.
    std::ofstream(path_) << "pas un jeton\n";
  }
  EXPECT_FALSE(kept_token(path_, t, error));
  EXPECT_NE(error.find(path_), std::string::npos);
}

}  // namespace
}  // namespace vorn::web
