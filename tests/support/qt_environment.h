#pragma once
// One QApplication for a whole GoogleTest program of widget tests, on the
// offscreen platform with the C locale unless the environment says otherwise;
// or one made on first use for the tests of the station's window.
// A program registers it once, with its own name as argv[0]:
//   ::testing::AddGlobalTestEnvironment(new vorn::testing::QtEnvironment("test_x"));
#include <QApplication>
#include <QLocale>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vorn::testing {

class QtEnvironment : public ::testing::Environment {
 public:
  // `program_name` must outlive the environment (a string literal does).
  explicit QtEnvironment(char* program_name) : argv_{program_name, nullptr} {}

  void SetUp() override {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app_ = new QApplication(argc_, argv_);
    QLocale::setDefault(QLocale::c());
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  // QApplication keeps references to argc and argv: they live as long as it.
  int argc_ = 1;
  char* argv_[2];
  QApplication* app_ = nullptr;
};

// The QApplication of a test that runs the station's window in its own
// process, made on first use and kept to the end: argv[0] and the application
// name "vorn-station", as the program's own.
inline QApplication& station_application() {
  static int argc = 1;
  static char name[] = "vorn-station";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    auto* created = new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorn-station"));
    return created;
  }();
  return *a;
}

}  // namespace vorn::testing
