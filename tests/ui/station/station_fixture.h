#pragma once
// A main window on Qt's offscreen platform, with scripted dialogs and an
// in-memory serial line, in a scratch working directory of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/TForm1.h"
#include "tests/support/memory_byte_port.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_files.h"

namespace vorn::testing {

QApplication& app();

class StationTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the window (after the test has put its files in place).
  TForm1& form();
  // Feeds bytes to the receive handler as one receive event.
  void receive(std::string_view bytes);
  // Runs the event loop for `ms` milliseconds.
  void pump(int ms = 0);
  // Replays a file as the "Rejoue" button does, answering its dialog.
  void replay(const std::string& path);

  std::shared_ptr<comport::MemoryLine> line = std::make_shared<comport::MemoryLine>();
  vcl::ScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<QTemporaryDir> dir;
  QString previous_dir;
  std::unique_ptr<TForm1> window;
};

}  // namespace vorn::testing
