// Linked into every test program: pins what varies between machines before
// anything else runs (the locale, the time zone, Qt's platform), so that
// every test formats dates, times and numbers the same way everywhere.
#include <clocale>
#include <cstdlib>
#include <ctime>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TZ", "UTC", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("VORN_SOURCE_DIR", VORN_TEST_SOURCE_DIR, 0);
    // No test talks to the machine's own speech server, nor starts one (the
    // voice's test starts its own and names it): the voice of every station
    // made in a test fails to start at once.
    setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/vorn-tests/speechd.sock", 1);
    tzset();
    std::setlocale(LC_ALL, "C.UTF-8");
  }
};

const TestEnvironment pinned;

}  // namespace
