/*
 * Sets up the surroundings of a window before it exists: one application for the whole process,
 * then a scratch directory, a settings path and a dialog script for each test. Tests put their
 * files in place and then call form(), directly or through receive() and replay(), which create
 * the window on first use. TearDown() undoes this with the window first.
 */
#include "station_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <fstream>
#include <sstream>

#include "platform/vcl/widgets/repaint.h"

namespace vorn::testing {

QApplication& app() {
  // QApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "vorn-station-test";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = [] {
    // Qt picks its platform while the application is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorn-station"));
    return a;
  }();
  return *instance;
}

void StationTest::SetUp() {
  app();
  dir = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(dir->isValid());
  previous_dir = QDir::currentPath();
  QDir::setCurrent(dir->path());
  qputenv("VORN_STATION_SETTINGS", (dir->path() + QStringLiteral("/vorn-station.ini")).toLocal8Bit());
  auto scripted = std::make_unique<vcl::ScriptedDialogs>();
  // A non-owning pointer, taken before the move hands the object over.
  dialogs = scripted.get();
  vcl::set_dialogs(std::move(scripted));
}

void StationTest::TearDown() {
  window.reset();
  vcl::set_dialogs(nullptr);
  QDir::setCurrent(previous_dir);
  dir.reset();
}

TForm1& StationTest::form() {
  if (!window) {
    // The copied shared_ptr lets every port the factory makes share the test's line.
    auto l = line;
    window = std::make_unique<TForm1>([l] { return std::make_unique<comport::MemoryBytePort>(l); });
  }
  return *window;
}

void StationTest::receive(std::string_view bytes) {
  form().CommPortDriverReceiveData(form().CommPortDriver, bytes.data(), static_cast<int>(bytes.size()));
}

void StationTest::pump(int ms) {
  QElapsedTimer t;
  t.start();
  // The body runs at least once, so pump(0) still handles waiting events.
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (t.elapsed() < ms);
  vcl::flush_all();
}

void StationTest::replay(const std::string& path) {
  // The answer must be queued before the click that asks for it.
  dialogs->file_answers.push_back({true, path});
  form().Button_start->Click();
}

}  // namespace vorn::testing
