#pragma once
// A test of vorn-decode's command line: a folder of its own for the files it
// reads, and the program run in the process with its outputs kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/vorn-decode/cli.h"

namespace vorn::testing {

class DecodeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vorn-decode-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  int run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return vorn::decode::run(args, out_, err_);
  }
  std::filesystem::path dir_;
  std::ostringstream out_, err_;
};

}  // namespace vorn::testing
